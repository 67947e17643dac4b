#pragma once

#include <QString>

#include <string>

// Slow, plainly written forms of the number text rules, for the fuzz targets to hold the real ones
// against. They work on the decimal digits and on std::strtod rather than on the tool's own code.
namespace Reference {

// The number at the start of a text, read character by character as the rule says: blanks, tabs
// and line feeds skipped first, blanks inside the number ignored, a sign, digits with at most one
// point, an exponent (E or D) only with a digit. No number, or one beyond the range of a double,
// gives 0.
double LeadingNumber(const QString& text);

// A finite number to 15 significant digits, ties away from zero: value = 0.digits x 10^point;
// digits empty for zero.
struct Decimal {
    bool negative = false;
    std::string digits; // no leading or trailing zeros
    int point = 0;
};
Decimal ToDecimal(double value);
// The number the decimal stands for, read back by std::strtod.
double ValueOf(const Decimal& decimal);

// The signed text of a finite number.
QString SignedNumberText(double value);
// The text of a finite number under a pattern of "0", "#" and at most one "."; "." as decimal point.
QString PatternText(double value, const QString& pattern);

} // namespace Reference
