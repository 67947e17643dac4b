/*
 * Turns optional curve values into the grid's cell texts and the temperature box text, and pulls
 * the value out of a meter reply; a value the meter did not give prints as dashes.
 */
#include "CurveTexts.h"

#include "NumberText.h"

QString CurveTexts::Cell(Column column, int point, std::optional<double> value, Moment moment) {
    const bool volt = column == Column::Volt;
    const QString head =
        QLatin1String(volt ? "Volt" : "Flow") + SignedNumberText(point) + QStringLiteral(" = ");
    if (!value)
        return head + QStringLiteral("-----");
    if (volt)
        return head + PatternText(*value, QStringLiteral("0.#####")) + QStringLiteral(" volt");
    // Flow shows at most one decimal after a load and up to three after an edit.
    const QString pattern = moment == Moment::Load ? QStringLiteral("0.#") : QStringLiteral("0.###");
    return head + PatternText(*value, pattern) + QStringLiteral(" m/hr");
}

QString CurveTexts::Temperature(std::optional<double> value, Moment moment) {
    if (!value)
        return QStringLiteral("-----");
    return SignedNumberText(*value) + (moment == Moment::Edit ? QStringLiteral(" C ") : QString());
}

std::optional<double> CurveTexts::ReplyValue(const QString& reply) {
    // A reply with no "." counts as no value; otherwise parsing skips the reply's first five
    // characters.
    if (!reply.contains(QLatin1Char('.')))
        return std::nullopt;
    return LeadingNumber(reply.mid(5));
}
