#pragma once

#include <QString>

#include <optional>

class Prompts;

// The check of a number typed into an input box before it is written to the meter. The entry must
// begin with a number (a typo would otherwise go out as 0); where the prompt states a range, as
// "filter (0.01-1.0)" does, the number must lie within it, ends included.
namespace NumberEntry {

// The range a prompt states in brackets, low and high as the prompt writes them.
struct StatedRange {
    QString low;
    QString high;
};
std::optional<StatedRange> RangeIn(const QString& prompt);

// Why the entry is refused, as the message that says so; nothing when it may be sent.
std::optional<QString> Refusal(const QString& prompt, const QString& typed);

// True when the entry may be sent; otherwise a beep and the refusal in a message box.
bool Accept(Prompts& prompts, const QString& prompt, const QString& typed);

} // namespace NumberEntry
