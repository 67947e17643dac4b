// LeadingNumber, SignedNumberText and PatternText against the slow reference forms, and their round
// trips: the text of a number read back gives the number to 15 significant digits.
//
// Input: a first byte choosing the check, then its material (see LLVMFuzzerTestOneInput).
#include "FuzzCheck.h"
#include "NumberText.h"
#include "ReferenceNumber.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

const QStringList kPatternsInUse = {"0.#",     "0.##",     "0.###", "0.####", "0.#####",
                                    "#.#####", "#.######", "0.00",  "000",    "###"};

QString Hex(double value) {
    return QString::asprintf("%a (%.17g)", value, value);
}

// A pattern from one byte: below 128 one of the patterns in use, otherwise one made of the byte's
// bits: zeros and a "#" before the point, zeros then "#"s after it.
QString PatternOf(uint8_t b) {
    if (b < 128)
        return kPatternsInUse[b % kPatternsInUse.size()];
    QString pattern = (b & 4) ? QStringLiteral("#") : QString();
    pattern += QString(b & 3, QLatin1Char('0'));
    if (b & 8)
        pattern += QLatin1Char('.') + QString((b >> 4) & 3, QLatin1Char('0')) +
                   QString((b >> 5) & 3, QLatin1Char('#'));
    return pattern;
}

double DoubleOf(const uint8_t* data, size_t size) {
    uint8_t bytes[sizeof(double)] = {};
    std::memcpy(bytes, data, std::min(size, sizeof bytes));
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void CheckLeadingNumber(const QString& text) {
    const double got = LeadingNumber(text);
    const double want = Reference::LeadingNumber(text);
    FUZZ_EXPECT(got == want, Shown(text) + " gives " + Hex(got) + ", reference " + Hex(want));
}

void CheckSignedNumberText(double value) {
    const QString text = SignedNumberText(value);
    if (!std::isfinite(value)) {
        const QString want = std::isnan(value) ? "NaN" : value > 0 ? " Inf" : "-Inf";
        FUZZ_EXPECT(text == want, Hex(value) + " gives " + Shown(text));
        return;
    }
    const QString want = Reference::SignedNumberText(value);
    FUZZ_EXPECT(text == want, Hex(value) + " gives " + Shown(text) + ", reference " + Shown(want));
    // A number that rounds past the largest double has no text that reads back; LeadingNumber
    // reads such a text as no number.
    const double rounded = Reference::ValueOf(Reference::ToDecimal(value));
    const double back = LeadingNumber(text);
    FUZZ_EXPECT(std::isinf(rounded) ? back == 0 : back == rounded,
                Hex(value) + " as " + Shown(text) + " reads back as " + Hex(back));
}

void CheckPatternText(double value, const QString& pattern) {
    const QString text = PatternText(value, pattern);
    if (!std::isfinite(value)) {
        const QString want = std::isnan(value) ? "NaN" : value > 0 ? "Inf" : "-Inf";
        FUZZ_EXPECT(text == want, Hex(value) + " gives " + Shown(text));
        return;
    }
    const QString want = Reference::PatternText(value, pattern);
    FUZZ_EXPECT(text == want, Hex(value) + " under " + Shown(pattern) + " gives " + Shown(text) +
                                  ", reference " + Shown(want));
    const double back = LeadingNumber(text);
    const double wantBack = Reference::LeadingNumber(want);
    FUZZ_EXPECT(back == wantBack, Shown(text) + " reads back as " + Hex(back));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The decimal point of PatternText is the locale's; the reference writes ".".
    QLocale::setDefault(QLocale::c());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    const auto text = [&](size_t skip) {
        return restSize < skip
                   ? QString()
                   : QString::fromLatin1(reinterpret_cast<const char*>(rest + skip), restSize - skip);
    };
    switch (data[0] % 5) {
    case 0: // the text of a reply or an entry, one byte a character as the port gives it
        CheckLeadingNumber(text(0));
        break;
    case 1: // an entry typed in any script
        CheckLeadingNumber(QString::fromUtf8(reinterpret_cast<const char*>(rest), restSize));
        break;
    case 2: // any double, its eight bytes
        CheckSignedNumberText(DoubleOf(rest, restSize));
        break;
    case 3: // a pattern byte, then any double
        if (restSize > 0)
            CheckPatternText(DoubleOf(rest + 1, restSize - 1), PatternOf(rest[0]));
        break;
    case 4: { // a pattern byte, then a text whose number goes round both forms
        if (restSize == 0)
            break;
        const double value = LeadingNumber(text(1));
        CheckSignedNumberText(value);
        CheckPatternText(value, PatternOf(rest[0]));
        break;
    }
    }
    return 0;
}
