/*
 * Checks a typed number before it goes to the meter. Refusal first requires the entry to hold a
 * number, then uses RangeIn to find a range stated in the prompt. Accept turns a refusal into a
 * beep and a message box.
 */
#include "NumberEntry.h"

#include "NumberText.h"
#include "Prompts.h"

#include <QRegularExpression>

namespace NumberEntry {

std::optional<StatedRange> RangeIn(const QString& prompt) {
    // Two plain numbers in brackets with a dash between them: "(0.01-1.0)", "(-40 - 100)".
    static const QRegularExpression pattern(
        QStringLiteral(R"(\(\s*(-?(?:\d+\.?\d*|\.\d+))\s*-\s*(-?(?:\d+\.?\d*|\.\d+))\s*\))"));
    const QRegularExpressionMatch match = pattern.match(prompt);
    if (!match.hasMatch())
        return std::nullopt;
    return StatedRange{match.captured(1), match.captured(2)};
}

std::optional<QString> Refusal(const QString& prompt, const QString& typed) {
    if (!HoldsNumber(typed))
        return QStringLiteral("Not a number. Nothing was sent to the meter.");
    if (const std::optional<StatedRange> range = RangeIn(prompt)) {
        const double value = LeadingNumber(typed);
        // Both ends are allowed: 1.0 passes "(0.01-1.0)" while 1.5 is refused.
        if (value < LeadingNumber(range->low) || value > LeadingNumber(range->high))
            return QStringLiteral(
                       "Out of range: the value must be from %1 to %2. Nothing was sent to the meter.")
                .arg(range->low, range->high);
    }
    return std::nullopt;
}

bool Accept(Prompts& prompts, const QString& prompt, const QString& typed) {
    const std::optional<QString> refusal = Refusal(prompt, typed);
    if (!refusal)
        return true;
    // The beep alone goes unnoticed on a PC without a speaker.
    prompts.Beep();
    prompts.MsgBox(*refusal, Prompts::Buttons::Ok);
    return false;
}

} // namespace NumberEntry
