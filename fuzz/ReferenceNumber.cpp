#include "ReferenceNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Reference {
namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Adds one to a string of decimal digits; "99" becomes "100".
std::string Incremented(std::string digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return digits;
        }
        *it = '0';
    }
    return '1' + digits;
}

std::string Stripped(std::string text, char zero, bool front) {
    if (front) {
        const size_t first = text.find_first_not_of(zero);
        return first == std::string::npos ? std::string() : text.substr(first);
    }
    const size_t last = text.find_last_not_of(zero);
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// The digits before and after the point of a decimal written out in full; no integer digit for a
// value below one.
std::pair<std::string, std::string> FixedForm(const Decimal& d) {
    if (d.point <= 0)
        return {std::string(), std::string(-d.point, '0') + d.digits};
    const std::string integer = (d.digits + std::string(d.point, '0')).substr(0, d.point);
    return {integer, d.digits.size() > size_t(d.point) ? d.digits.substr(d.point) : std::string()};
}

} // namespace

double LeadingNumber(const QString& text) {
    const std::u16string chars = text.toStdU16String();
    size_t i = 0;
    while (i < chars.size() && (chars[i] == u' ' || chars[i] == u'\t' || chars[i] == u'\n'))
        ++i;
    std::string number;
    if (i < chars.size() && (chars[i] == u'+' || chars[i] == u'-'))
        number += chars[i++] == u'-' ? "-" : "";
    bool digit = false;
    bool point = false;
    for (; i < chars.size(); ++i) {
        if (chars[i] == u' ')
            continue;
        if (IsDigit(chars[i])) {
            digit = true;
        } else if (chars[i] == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        number += char(chars[i]);
    }
    if (!digit)
        return 0;
    if (i < chars.size() && std::u16string_view(u"eEdD").find(chars[i]) != std::u16string_view::npos) {
        std::string exponent = "e";
        bool expDigit = false;
        bool signAllowed = true;
        for (size_t j = i + 1; j < chars.size(); ++j) {
            if (chars[j] == u' ')
                continue;
            if (signAllowed && (chars[j] == u'+' || chars[j] == u'-')) {
                exponent += char(chars[j]);
            } else if (IsDigit(chars[j])) {
                exponent += char(chars[j]);
                expDigit = true;
            } else {
                break;
            }
            signAllowed = false;
        }
        if (expDigit)
            number += exponent;
    }
    const double value = std::strtod(number.c_str(), nullptr);
    return std::isinf(value) ? 0 : value;
}

Decimal ToDecimal(double value) {
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0)
        return d;
    // glibc's printf writes the exact decimal digits of a double when given enough places (767 at
    // most), and rounds correctly otherwise. Only a value whose 16th digit is a 5 with nothing after
    // it is a tie; those are rounded by hand, half away from zero like the pattern rule.
    char text[1100];
    std::snprintf(text, sizeof text, "%.16e", std::fabs(value));
    const bool nearTie = text[16] == '5' && text[17] == '0';
    std::snprintf(text, sizeof text, nearTie ? "%.799e" : "%.14e", std::fabs(value));
    const std::string s(text);
    const size_t e = s.find('e');
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    d.point = std::atoi(s.c_str() + e + 1) + 1;
    if (digits.size() > 15) {
        const bool up = digits[15] >= '5';
        digits.resize(15);
        if (up)
            digits = Incremented(digits);
        if (digits.size() > 15) { // 999... became 1000...
            digits.resize(15);
            ++d.point;
        }
    }
    d.digits = Stripped(digits, '0', false);
    return d;
}

double ValueOf(const Decimal& d) {
    if (d.digits.empty())
        return 0;
    const std::string text = (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.point);
    return std::strtod(text.c_str(), nullptr);
}

QString SignedNumberText(double value) {
    if (value == 0)
        return QStringLiteral(" 0");
    const Decimal d = ToDecimal(value);
    std::string text = d.negative ? "-" : " ";
    const int exponent = d.point - 1;
    if (exponent >= 15 || exponent < -4) {
        text += d.digits.substr(0, 1);
        if (d.digits.size() > 1)
            text += "." + d.digits.substr(1);
        char tail[16];
        std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return QString::fromStdString(text + tail);
    }
    // Every digit written out in fixed form, then the zeros the rule leaves out are dropped.
    auto [integer, fraction] = FixedForm(d);
    text += Stripped(integer, '0', true);
    fraction = Stripped(fraction, '0', false);
    if (!fraction.empty())
        text += "." + fraction;
    return QString::fromStdString(text);
}

QString PatternText(double value, const QString& pattern) {
    const std::string p = pattern.toStdString();
    const size_t pointAt = p.find('.');
    const std::string before = p.substr(0, pointAt);
    const std::string after = pointAt == std::string::npos ? std::string() : p.substr(pointAt + 1);
    const size_t minInteger = std::count(before.begin(), before.end(), '0');
    const size_t maxDecimals = after.size();
    const size_t minDecimals = after.find_last_of('0') == std::string::npos ? 0 : after.find_last_of('0') + 1;

    // All digits of the 15-digit decimal as integer and fraction, the fraction at least one place
    // longer than the pattern keeps.
    const Decimal d = ToDecimal(value);
    auto [integer, fraction] = FixedForm(d);
    fraction.resize(std::max(fraction.size(), maxDecimals + 1), '0');

    // Half away from zero: one more in the last kept place when the first dropped digit is 5 or more.
    std::string kept = integer + fraction.substr(0, maxDecimals);
    if (fraction[maxDecimals] >= '5')
        kept = Incremented(kept.empty() ? std::string("0") : kept);
    kept = std::string(maxDecimals + 1, '0') + kept; // room for a leading integer digit
    integer = Stripped(kept.substr(0, kept.size() - maxDecimals), '0', true);
    fraction = kept.substr(kept.size() - maxDecimals);

    while (fraction.size() > minDecimals && fraction.back() == '0')
        fraction.pop_back();
    if (integer.size() < minInteger)
        integer = std::string(minInteger - integer.size(), '0') + integer;

    const bool nonZero = (integer + fraction).find_first_not_of('0') != std::string::npos;
    std::string text = d.negative && nonZero ? "-" : "";
    text += integer;
    if (pointAt != std::string::npos)
        text += "." + fraction;
    return QString::fromStdString(text);
}

} // namespace Reference
