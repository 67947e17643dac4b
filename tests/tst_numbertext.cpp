/*
 * Data-driven Qt tests pin down how the program reads a number from the start of a text, rounds a
 * double to a whole number, and writes a double with a sign column or by a digit pattern. They
 * also pin down how it refuses a typed value against a range stated in brackets in a prompt. Each
 * test slot fetches one row from its _data slot, sets the default locale that row names, and
 * compares one call's result with the expected value. init and cleanup put the C locale back
 * around every row, so a German row cannot affect later rows.
 */
#include "NumberEntry.h"
#include "NumberText.h"

#include <QLocale>
#include <QTest>

#include <limits>

// Number texts must not depend on the process locale except where PatternText writes the decimal
// separator; every case names the default locale it runs under.
class TestNumberText : public QObject {
    Q_OBJECT

private:
    // Only "de" selects German (Germany); any other name, "C" included, gives the C locale, so a
    // misspelled name still runs under C.
    static QLocale LocaleNamed(const QString& name) {
        return name == QLatin1String("de") ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c();
    }

private slots:
    // Qt calls init before and cleanup after each data row, even after a failed QCOMPARE, so both
    // reset the locale that the slot itself may change.
    void init() { QLocale::setDefault(QLocale::c()); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Together the rows define the parse: blanks, tabs and line feeds may lead, spaces inside are
    // skipped, then a sign, digits, a point and an exponent letter are read, and anything
    // unparsable gives 0.
    void leadingNumber_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");

        QTest::newRow("integer") << "C"
                                 << "15" << 15.0;
        QTest::newRow("decimal") << "C"
                                 << "12.5" << 12.5;
        QTest::newRow("negative") << "C"
                                  << "-3" << -3.0;
        QTest::newRow("plus sign") << "C"
                                   << "+7" << 7.0;
        QTest::newRow("no leading zero") << "C"
                                         << ".5" << 0.5;
        // Sign, then .5, then exponent -2: 0.5 × 10^-2 = 0.005; the trailing x is ignored.
        QTest::newRow("sign, point, exponent, junk") << "C"
                                                     << "+.5e-2x" << 0.005;
        QTest::newRow("leading blanks") << "C"
                                        << "   42" << 42.0;
        QTest::newRow("tabs and line feeds before") << "C"
                                                    << "\t\n \t7.25" << 7.25;
        // Spaces inside the number are dropped, so 1 2 3 reads as 123; a tab is skipped only
        // before the number, as the next row shows.
        QTest::newRow("blanks inside") << "C"
                                       << "1 2 3" << 123.0;
        QTest::newRow("blanks around sign and point") << "C"
                                                      << "- 1 . 5" << -1.5;
        QTest::newRow("tab inside stops") << "C"
                                          << "1\t2" << 1.0;
        QTest::newRow("upper E exponent") << "C"
                                          << "1.5E3" << 1500.0;
        // D and d work as exponent letters like E: 2D2 is 200 and 25d-1 is 2.5.
        QTest::newRow("D exponent") << "C"
                                    << "2D2" << 200.0;
        QTest::newRow("lower d exponent") << "C"
                                          << "25d-1" << 2.5;
        // An exponent letter, with or without a sign, but with no digits is dropped and the
        // mantissa stands.
        QTest::newRow("exponent without digits") << "C"
                                                 << "1e" << 1.0;
        QTest::newRow("exponent sign without digits") << "C"
                                                      << "4E+" << 4.0;
        QTest::newRow("second point stops") << "C"
                                            << "1.2.3" << 1.2;
        QTest::newRow("comma stops") << "C"
                                     << "1,5" << 1.0;
        QTest::newRow("trailing CR") << "C"
                                     << "15\r" << 15.0;
        QTest::newRow("value then text") << "C"
                                         << "7.34 Deg C" << 7.34;
        // No named special values: NaN gives 0, and after 3 it just ends the number.
        QTest::newRow("number before NaN") << "C"
                                           << "3NaN" << 3.0;
        QTest::newRow("NaN") << "C"
                             << "NaN" << 0.0;
        QTest::newRow("letters") << "C"
                                 << "abc" << 0.0;
        QTest::newRow("empty") << "C"
                               << "" << 0.0;
        QTest::newRow("blanks only") << "C"
                                     << "   " << 0.0;
        QTest::newRow("lone sign") << "C"
                                   << "-" << 0.0;
        QTest::newRow("lone point") << "C"
                                    << "." << 0.0;
        // A second sign makes the whole text unreadable, so the result is 0 rather than 3 or -3.
        QTest::newRow("double sign") << "C"
                                     << "--3" << 0.0;
        QTest::newRow("exponent alone") << "C"
                                        << "E5" << 0.0;
        // A value outside the double range, too large or too small, gives 0, not infinity or a
        // denormal.
        QTest::newRow("too large for a double") << "C"
                                                << "1E999" << 0.0;
        QTest::newRow("below the smallest double") << "C"
                                                   << "1E-999" << 0.0;
        // Under German the point is still the decimal separator and the comma still ends the
        // number, so parsing ignores the locale.
        QTest::newRow("decimal comma locale, point") << "de"
                                                     << "12.5" << 12.5;
        QTest::newRow("decimal comma locale, comma") << "de"
                                                     << "12,5" << 12.0;
        QTest::newRow("decimal comma locale, exponent") << "de"
                                                        << "-2.5E-1" << -0.25;
    }
    void leadingNumber() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(double, expected);
        // Set per row; cleanup restores C afterwards.
        QLocale::setDefault(LocaleNamed(locale));
        QCOMPARE(LeadingNumber(text), expected);
    }

    // Halves go to the even neighbour (2.5 to 2, 3.5 to 4); values beyond qint64 clamp to its
    // limits; NaN gives 0.
    void wholeNumber_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("expected");

        QTest::newRow("0.5 to even 0") << 0.5 << qint64(0);
        QTest::newRow("1.5 to even 2") << 1.5 << qint64(2);
        QTest::newRow("2.5 to even 2") << 2.5 << qint64(2);
        QTest::newRow("3.5 to even 4") << 3.5 << qint64(4);
        QTest::newRow("-0.5 to even 0") << -0.5 << qint64(0);
        QTest::newRow("-2.5 to even -2") << -2.5 << qint64(-2);
        QTest::newRow("-3.5 to even -4") << -3.5 << qint64(-4);
        QTest::newRow("below half") << 2.4999 << qint64(2);
        // Only an exact half goes to even: 2.5001 is above the tie and rounds up to 3.
        QTest::newRow("above half") << 2.5001 << qint64(3);
        QTest::newRow("negative above half") << -2.6 << qint64(-3);
        QTest::newRow("whole") << 15.0 << qint64(15);
        QTest::newRow("too large") << 1e30 << std::numeric_limits<qint64>::max();
        QTest::newRow("too small") << -1e30 << std::numeric_limits<qint64>::min();
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    }
    void wholeNumber() {
        QFETCH(double, value);
        QFETCH(qint64, expected);
        QCOMPARE(WholeNumber(value), expected);
    }

    // A non-negative value gets a leading blank where a negative one gets a minus; a zero before
    // the point is dropped; at most 15 significant digits are written.
    void signedNumberText_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");

        QTest::newRow("zero") << "C" << 0.0 << " 0";
        // Negative zero is written like zero, with a blank rather than a minus.
        QTest::newRow("negative zero") << "C" << -0.0 << " 0";
        QTest::newRow("whole") << "C" << 20.0 << " 20";
        QTest::newRow("negative whole") << "C" << -3.0 << "-3";
        QTest::newRow("index") << "C" << 156.0 << " 156";
        QTest::newRow("one half") << "C" << 0.5 << " .5";
        QTest::newRow("minus one half") << "C" << -0.5 << "-.5";
        QTest::newRow("mean 0.25") << "C" << 0.25 << " .25";
        QTest::newRow("decimal") << "C" << 12.5 << " 12.5";
        QTest::newRow("negative decimal") << "C" << -1234.5678 << "-1234.5678";
        // The sum is stored as 0.30000000000000004; rounding to 15 significant digits leaves .3.
        QTest::newRow("0.1 + 0.2") << "C" << 0.1 + 0.2 << " .3";
        QTest::newRow("one third") << "C" << 1.0 / 3 << " .333333333333333";
        QTest::newRow("two thirds rounds") << "C" << 2.0 / 3 << " .666666666666667";
        QTest::newRow("15 digits") << "C" << 123456789012345.0 << " 123456789012345";
        // 0.0001 is still written in fixed form, while 1e-5 below switches to exponent form.
        QTest::newRow("smallest fixed") << "C" << 0.0001 << " .0001";
        QTest::newRow("fixed with leading zeros") << "C" << 0.000123 << " .000123";
        QTest::newRow("1E+15") << "C" << 1e15 << " 1E+15";
        // At 15 significant digits the value rounds to 1000000000000000, so the choice of exponent
        // form follows the rounding.
        QTest::newRow("rounds up to 1E+15") << "C" << 999999999999999.9 << " 1E+15";
        // The double holds the 16th digit's 5 exactly: a tie, which goes away from zero.
        QTest::newRow("tie at the 16th digit") << "C" << 35184372114010.25 << " 35184372114010.3";
        // The exponent is written with its sign and at least two digits.
        QTest::newRow("1E-05") << "C" << 1e-5 << " 1E-05";
        QTest::newRow("-1E-05") << "C" << -1e-5 << "-1E-05";
        QTest::newRow("exponent with decimals") << "C" << 1.5e-7 << " 1.5E-07";
        QTest::newRow("large exponent with decimals") << "C" << -2.25e20 << "-2.25E+20";
        // A three-digit exponent is written in full.
        QTest::newRow("three-digit exponent") << "C" << 1e100 << " 1E+100";
        // The German locale does not change this text: the separator stays a point.
        QTest::newRow("decimal comma locale") << "de" << 0.5 << " .5";
        QTest::newRow("decimal comma locale, decimal") << "de" << -12.5 << "-12.5";
    }
    void signedNumberText() {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QLocale::setDefault(LocaleNamed(locale));
        QCOMPARE(SignedNumberText(value), expected);
    }

    // A 0 forces a digit and a # allows one; decimals under # lose trailing zeros, those under 0
    // keep them; the point stays whenever the pattern has one.
    void patternText_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");

        QTest::newRow("20 keeps its point") << "C" << 20.0 << "0.#"
                                            << "20.";
        QTest::newRow("20 under 0.##") << "C" << 20.0 << "0.##"
                                       << "20.";
        QTest::newRow("7.34 to one decimal") << "C" << 7.34 << "0.#"
                                             << "7.3";
        QTest::newRow("three decimals show two") << "C" << 1.2345 << "0.##"
                                                 << "1.23";
        QTest::newRow("trailing zero dropped") << "C" << 2.50 << "0.###"
                                               << "2.5";
        QTest::newRow("four decimals") << "C" << 0.123456 << "0.####"
                                       << "0.1235";
        // Five decimals of 1.0000049 are all zero and get dropped, leaving "1.".
        QTest::newRow("five decimals") << "C" << 1.0000049 << "0.#####"
                                       << "1.";
        QTest::newRow("integer digit kept") << "C" << 0.25 << "0.##"
                                            << "0.25";
        QTest::newRow("zero") << "C" << 0.0 << "0.##"
                              << "0.";
        QTest::newRow("rounds up to whole") << "C" << 9.96 << "0.#"
                                            << "10.";
        // The carry from 99.999 adds an integer digit beyond the pattern's one.
        QTest::newRow("carry into new digit") << "C" << 99.999 << "0.##"
                                              << "100.";
        // The double nearest 1.005 lies just below it, yet the row expects 1.01, so the rounding
        // must treat the value as the decimal 1.005.
        QTest::newRow("decimal halves away from zero") << "C" << 1.005 << "0.##"
                                                       << "1.01";
        QTest::newRow("0.1 + 0.2") << "C" << 0.1 + 0.2 << "0.#####"
                                   << "0.3";
        QTest::newRow("negative") << "C" << -7.34 << "0.#"
                                  << "-7.3";
        // -0.04 rounds to 0 at one decimal, and the result carries no minus sign.
        QTest::newRow("negative rounding to zero has no sign") << "C" << -0.04 << "0.#"
                                                               << "0.";
        QTest::newRow("tiny") << "C" << 1e-7 << "0.####"
                              << "0.";
        QTest::newRow("large") << "C" << 1e20 << "0.#"
                               << "100000000000000000000.";
        QTest::newRow("verify 1.5 percent") << "C" << 1.5 << "0.00"
                                            << "1.50";
        QTest::newRow("verify zero") << "C" << 0.0 << "0.00"
                                     << "0.00";
        QTest::newRow("0.00 rounds") << "C" << -0.456 << "0.00"
                                     << "-0.46";
        // With # before the point, a zero integer part is left out entirely.
        QTest::newRow("no integer digit") << "C" << 0.5 << "#.#####"
                                          << ".5";
        QTest::newRow("whole under #.#####") << "C" << 3.0 << "#.#####"
                                             << "3.";
        QTest::newRow("pipe inches") << "C" << 2.0677777777 << "#.#####"
                                     << "2.06778";
        QTest::newRow("pipe millimetres") << "C" << 52.5216598 << "#.######"
                                          << "52.52166";
        // 000 pads to three digits and writes no point; longer numbers like 1234 are not cut.
        QTest::newRow("index padded") << "C" << 7.0 << "000"
                                      << "007";
        QTest::newRow("index three digits") << "C" << 120.0 << "000"
                                            << "120";
        QTest::newRow("index four digits") << "C" << 1234.0 << "000"
                                           << "1234";
        // 7.6 rounds to 8 before padding, giving 008.
        QTest::newRow("000 rounds") << "C" << 7.6 << "000"
                                    << "008";
        QTest::newRow("### no leading zeros") << "C" << 7.0 << "###"
                                              << "7";
        // With only # digits, zero leaves nothing at all: an empty string.
        QTest::newRow("### zero shows nothing") << "C" << 0.0 << "###"
                                                << "";
        // Only here does the locale matter: the pattern's point is written as the German decimal
        // comma.
        QTest::newRow("comma: 20 keeps its point") << "de" << 20.0 << "0.#"
                                                   << "20,";
        QTest::newRow("comma: one decimal") << "de" << 7.34 << "0.#"
                                            << "7,3";
        QTest::newRow("comma: two decimals") << "de" << 1.5 << "0.00"
                                             << "1,50";
        QTest::newRow("comma: no integer digit") << "de" << 0.5 << "#.#####"
                                                 << ",5";
        QTest::newRow("comma: index has no point") << "de" << 7.0 << "000"
                                                   << "007";
    }
    void patternText() {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QLocale::setDefault(LocaleNamed(locale));
        QCOMPARE(PatternText(value, pattern), expected);
    }

    // A typed number against the range its prompt states, whatever form the range takes there.
    void numberEntryRefusal_data() {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: the entry may be sent
        // The refusal quotes each end exactly as the prompt writes it, here "1.0", not as a parsed
        // number.
        const QString filter = "filter (0.01-1.0)";
        const QString outside =
            "Out of range: the value must be from %1 to %2. Nothing was sent to the meter.";
        QTest::newRow("inside") << filter << "0.5"
                                << "";
        // " 1.000" equals the upper end numerically, so ends are inclusive and compared as
        // numbers, not as text.
        QTest::newRow("an end, written otherwise") << filter << " 1.000"
                                                   << "";
        QTest::newRow("just above") << filter << "1.000001" << outside.arg("0.01", "1.0");
        // 1e-3 is 0.001, below the low end of 0.01.
        QTest::newRow("exponent form below") << filter << "1e-3" << outside.arg("0.01", "1.0");
        QTest::newRow("no number") << filter << "one"
                                   << "Not a number. Nothing was sent to the meter.";
        // The minus directly before 40 is a sign; the dash with blanks around it separates the two
        // ends.
        QTest::newRow("negative low end, blanks") << "Temperature (-40 - 100)"
                                                  << "-40"
                                                  << "";
        QTest::newRow("below a negative low end") << "Temperature (-40 - 100)"
                                                  << "-41" << outside.arg("-40", "100");
        // Without a bracketed range any number is accepted, even -1e9.
        QTest::newRow("no range stated") << "Enter Cutoff in selected flow unit"
                                         << "-1e9"
                                         << "";
        // The 4-20 is outside brackets, so it is no range and 99 passes.
        QTest::newRow("numbers not in brackets") << "Enter 4-20 ma value"
                                                 << "99"
                                                 << "";
    }
    void numberEntryRefusal() {
        QFETCH(QString, prompt);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        // value_or turns "no refusal" into an empty string to match the empty refusal column.
        QCOMPARE(NumberEntry::Refusal(prompt, typed).value_or(QString()), refusal);
    }
};

// A GUI-less main: only a QCoreApplication is created, since none of these calls needs widgets.
QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
