#pragma once

#include <QString>

class Module1;

// Pieces shared by the scan and the parameter list: cutting the value out of a reply, the NaN
// question, and whether a text is a number as a whole.
namespace ValueText {

// The text from the reply's second blank to its end, blank included; empty when a blank is missing.
QString FromSecondBlank(const QString& reply);

// True when the text, blanks around it allowed, is one number and nothing else.
bool IsWholeNumberText(const QString& text);

// While NanDetectOff is false, a reply holding "NaN" asks whether to keep asking; Yes stops it for
// the rest of the run.
void CheckNan(Module1& module, const QString& reply, int meterIndex);

} // namespace ValueText
