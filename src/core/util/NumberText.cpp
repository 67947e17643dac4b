#include "NumberText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool IsExponentLetter(QChar c) {
    return c.toLower() == u'e' || c.toLower() == u'd';
}

// Reads the numeric prefix of a text into a plain "[-]digits[.digits][e[-]digits]" form; blanks
// inside the number are passed over. Returns an empty text when there is no digit before the
// first character that cannot belong to a number.
QString NumericPrefix(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text[i] == u' ')
            ++i;
    };
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n'))
        ++i;

    QString out;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            out += u'-';
        ++i;
    }
    bool anyDigit = false;
    bool seenPoint = false;
    for (skipBlanks(); i < n; skipBlanks()) {
        if (IsDigit(text[i])) {
            anyDigit = true;
        } else if (text[i] == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
        out += text[i++];
    }
    if (!anyDigit)
        return {};

    // The exponent counts only when at least one digit follows its letter and sign.
    if (i < n && IsExponentLetter(text[i])) {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        auto skipBlanksAt = [&] {
            while (j < n && text[j] == u' ')
                ++j;
        };
        skipBlanksAt();
        if (j < n && (text[j] == u'+' || text[j] == u'-')) {
            exponent += text[j++];
        }
        bool expDigit = false;
        for (skipBlanksAt(); j < n && IsDigit(text[j]); skipBlanksAt()) {
            exponent += text[j++];
            expDigit = true;
        }
        if (expDigit)
            out += exponent;
    }
    return out;
}

// The decimal digits of a finite magnitude rounded to 15 significant digits: value = 0.digits x 10^point.
struct Decimal {
    QString digits; // no leading or trailing zeros; empty for zero
    int point = 0;  // digits before the decimal point (may be negative or exceed digits.size())
};

Decimal ToDecimal(double magnitude) {
    Decimal d;
    if (magnitude == 0)
        return d;
    // "d.dddddddddddddde+XX": C-locale formatting, correctly rounded to 15 significant digits.
    const QString e = QString::number(magnitude, 'e', 14);
    const qsizetype ePos = e.indexOf(u'e');
    d.digits = e.left(ePos).remove(u'.');
    d.point = e.mid(ePos + 1).toInt() + 1;
    while (d.digits.endsWith(u'0'))
        d.digits.chop(1);
    return d;
}

QString NonFiniteText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
}

struct PatternShape {
    int minIntegerDigits = 0; // "0" places before the point
    int maxDecimals = 0;      // "0" and "#" places after the point
    int minDecimals = 0;      // up to the last "0" after the point
    bool hasPoint = false;
};

PatternShape ParsePattern(const QString& pattern) {
    PatternShape shape;
    const qsizetype pointAt = pattern.indexOf(u'.');
    shape.hasPoint = pointAt >= 0;
    const QString integerPart = shape.hasPoint ? pattern.left(pointAt) : pattern;
    const QString fractionPart = shape.hasPoint ? pattern.mid(pointAt + 1) : QString();
    shape.minIntegerDigits = int(integerPart.count(u'0'));
    for (QChar c : fractionPart) {
        if (c == u'0' || c == u'#')
            ++shape.maxDecimals;
        if (c == u'0')
            shape.minDecimals = shape.maxDecimals;
    }
    return shape;
}

// Rounds the digit strings half away from zero to the given number of decimals; returns true
// when the carry ran out of the integer part (the caller prepends a 1).
bool RoundDecimals(QString& integer, QString& fraction, int decimals) {
    if (fraction.size() <= decimals)
        return false;
    const bool up = fraction[decimals] >= u'5';
    fraction.truncate(decimals);
    if (!up)
        return false;
    for (qsizetype i = fraction.size() - 1; i >= 0; --i) {
        if (fraction[i] != u'9') {
            fraction[i] = QChar(fraction[i].unicode() + 1);
            return false;
        }
        fraction[i] = u'0';
    }
    for (qsizetype i = integer.size() - 1; i >= 0; --i) {
        if (integer[i] != u'9') {
            integer[i] = QChar(integer[i].unicode() + 1);
            return false;
        }
        integer[i] = u'0';
    }
    return true;
}

} // namespace

double LeadingNumber(const QString& text) {
    const QString prefix = NumericPrefix(text);
    if (prefix.isEmpty())
        return 0;
    bool ok = false;
    const double value = prefix.toDouble(&ok);
    // A magnitude beyond the range of a double has no usable value: read it as no number.
    if (!ok || !std::isfinite(value))
        return 0;
    return value;
}

bool HoldsNumber(const QString& text) {
    const QString value = text.trimmed();
    int at = 0;
    if (at < value.size() && (value.at(at) == QLatin1Char('-') || value.at(at) == QLatin1Char('+')))
        ++at;
    if (at < value.size() && value.at(at) == QLatin1Char('.'))
        ++at;
    return at < value.size() && value.at(at).isDigit();
}

qint64 WholeNumber(double value) {
    if (std::isnan(value))
        return 0;
    const double floor = std::floor(value);
    const double rest = value - floor;
    double whole = floor;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(floor, 2.0) != 0))
        whole = floor + 1;
    // Out-of-range doubles must not be converted directly (undefined behaviour).
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (whole >= limit)
        return std::numeric_limits<qint64>::max();
    if (whole < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(whole);
}

QString SignedNumberText(double value) {
    if (!std::isfinite(value))
        return value > 0 ? QStringLiteral(" Inf") : NonFiniteText(value);
    const Decimal d = ToDecimal(std::fabs(value));
    if (d.digits.isEmpty())
        return QStringLiteral(" 0");
    const QString sign = value < 0 ? QStringLiteral("-") : QStringLiteral(" ");

    const int exponent = d.point - 1;
    if (exponent >= 15 || exponent < -4) {
        QString mantissa = d.digits.left(1);
        if (d.digits.size() > 1)
            mantissa += u'.' + d.digits.mid(1);
        return sign + mantissa + u'E' + (exponent < 0 ? u'-' : u'+') +
               QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    }
    if (d.point <= 0)
        return sign + u'.' + QString(-d.point, u'0') + d.digits;
    if (d.point >= d.digits.size())
        return sign + d.digits + QString(d.point - d.digits.size(), u'0');
    return sign + d.digits.left(d.point) + u'.' + d.digits.mid(d.point);
}

QString PatternText(double value, const QString& pattern) {
    if (!std::isfinite(value))
        return NonFiniteText(value);
    const PatternShape shape = ParsePattern(pattern);
    const Decimal d = ToDecimal(std::fabs(value));

    QString integer, fraction;
    if (!d.digits.isEmpty()) {
        if (d.point <= 0) {
            fraction = QString(-d.point, u'0') + d.digits;
        } else {
            integer = d.digits.left(d.point).leftJustified(d.point, u'0');
            fraction = d.digits.mid(d.point);
        }
    }
    if (RoundDecimals(integer, fraction, shape.maxDecimals))
        integer.prepend(u'1');

    while (integer.startsWith(u'0'))
        integer.remove(0, 1);
    while (fraction.size() > shape.minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);
    fraction = fraction.leftJustified(shape.minDecimals, u'0');
    integer = integer.rightJustified(shape.minIntegerDigits, u'0');

    // A value that rounds to nothing shows no sign.
    auto nonZero = [](QChar c) { return c != u'0'; };
    const bool anyDigit = std::any_of(integer.begin(), integer.end(), nonZero) ||
                          std::any_of(fraction.begin(), fraction.end(), nonZero);
    QString text = value < 0 && anyDigit ? QStringLiteral("-") : QString();
    text += integer;
    if (shape.hasPoint)
        text += QLocale().decimalPoint() + fraction;
    return text;
}

bool SameValueText(const QString& first, const QString& second) {
    if (first == second)
        return true;
    const std::optional<double> a = WholeTextNumber(first);
    const std::optional<double> b = WholeTextNumber(second);
    return a && b && *a == *b;
}

std::optional<double> WholeTextNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}
