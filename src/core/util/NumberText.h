#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The number at the start of a text: leading blanks, tabs and line feeds skipped, blanks inside the
// number ignored, an optional sign, digits, at most one "." (whatever the locale) and an optional
// exponent (E or D). A text without a number gives 0.
double LeadingNumber(const QString& text);

// True when the text, leading blanks aside, starts with a number rather than with nothing at all: a
// reply without a value, or an entry that is no number, must not be taken for a value of 0.
bool HoldsNumber(const QString& text);

// Whether two value texts are the same setting: the same text, or two whole texts that are numbers
// of equal value (the meter writes its own number of decimals: "1.5" and "1.500000").
bool SameValueText(const QString& first, const QString& second);
// The number a whole text stands for (blanks around it aside); none when the text is no number.
std::optional<double> WholeTextNumber(const QString& text);

// A number made whole, halves going to the even neighbour (2.5 -> 2, 3.5 -> 4).
qint64 WholeNumber(double value);

// The text of a number as written into requests, labels and cells: a blank before a value of zero
// or more, "." as decimal point, no zero before the point, at most 15 significant digits, and the
// exponent form for magnitudes of 1E15 and above or below 1E-4.
QString SignedNumberText(double value);

// The text of a number under a display pattern such as "0.##", "#.#####" or "000"; the decimal
// point is written as the separator of the current locale.
QString PatternText(double value, const QString& pattern);
