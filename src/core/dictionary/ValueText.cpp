/*
 * Small text helpers for meter replies: slicing the value out of a reply, testing that a text is a
 * single number, and asking once about replies holding NaN.
 */
#include "ValueText.h"

#include "Module1.h"
#include "NumberText.h"
#include "Prompts.h"

#include <QRegularExpression>

namespace ValueText {

QString FromSecondBlank(const QString& reply) {
    const int first = reply.indexOf(QLatin1Char(' '));
    if (first < 0)
        return {};
    const int second = reply.indexOf(QLatin1Char(' '), first + 1);
    if (second < 0)
        return {};
    // Example: in "R 012 3.5" the blanks sit at 1 and 5, so mid(5) returns " 3.5", leading blank
    // kept.
    return reply.mid(second);
}

bool IsWholeNumberText(const QString& text) {
    // D is accepted as an exponent letter as well as E.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([EeDd][+-]?\\d+)?\\s*$"));
    return number.match(text).hasMatch();
}

void CheckNan(Module1& module, const QString& reply, int meterIndex) {
    if (module.NanDetectOff || !reply.contains(QLatin1String("NaN")))
        return;
    const QString question = QStringLiteral("Invalid value detected (NaN), Index =") +
                             SignedNumberText(meterIndex) +
                             QStringLiteral("     Do you want to disable Nan Detect ?");
    if (module.prompts().MsgBox(question, Prompts::Buttons::YesNo) == Prompts::Answer::Yes)
        module.NanDetectOff = true;
}

} // namespace ValueText
