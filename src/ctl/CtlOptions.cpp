/*
 * Turns the command-line words into Options. Value options fill a text field or are checked as a
 * period or a count, switches set a flag, and any other word becomes the command (the first such
 * word) or an operand. Parse stops at the first Failure, whose code is the exit status. Say prints
 * a failure on standard error and hands back that code, and Print writes one line to standard
 * output and flushes it at once.
 */
#include "CtlOptions.h"

#include "ValueText.h"

#include <QMap>

#include <cmath>
#include <cstdio>

namespace Kz9Ctl {

namespace {
// The options that take a value, and where it goes.
const QMap<QString, QString Options::*> kTextOptions = {
    {QStringLiteral("--port"), &Options::port},
    {QStringLiteral("--modem"), &Options::modem},
    {QStringLiteral("--password-file"), &Options::passwordFile},
    {QStringLiteral("--history"), &Options::historyPath},
    {QStringLiteral("-o"), &Options::output},
    {QStringLiteral("--output"), &Options::output},
};

// Switches take no value; a switch given twice simply stays set.
const QMap<QString, bool Options::*> kSwitches = {
    {QStringLiteral("--no-history"), &Options::noHistory},
    {QStringLiteral("--login"), &Options::login},
    {QStringLiteral("--json"), &Options::json},
    {QStringLiteral("--trace"), &Options::trace},
    {QStringLiteral("--all"), &Options::all},
    {QStringLiteral("--only-different"), &Options::onlyDifferent},
};

// The sample timer counts whole milliseconds in an int.
constexpr double kLongestPeriodS = 2147483.647;

// Example: "0.25" gives 250 ms. "0.0004" rounds to 0 ms and fails the 1 ms floor. "2147483.648" is
// past the longest period, since 2147483.647 s times 1000 is the largest int.
std::optional<Failure> ParsePeriod(const QString& text, Options& options) {
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // toDouble takes "nan" and "inf" too.
    if (!ok || !(seconds > 0) || !std::isfinite(seconds))
        return Failure{BadInput, QStringLiteral("--period %1 is not a number of seconds above 0").arg(text)};
    const double ms = std::round(seconds * 1000);
    if (ms < 1 || seconds > kLongestPeriodS)
        return Failure{BadInput, QStringLiteral("--period %1 is outside 0.001 to %2 seconds")
                                     .arg(text, QString::number(kLongestPeriodS, 'f', 3))};
    options.periodMs = int(ms);
    return std::nullopt;
}

std::optional<Failure> ParseCount(const QString& text, Options& options) {
    bool ok = false;
    // toLongLong refuses fractions, so "2.5" fails just as "0" and negatives do. A failed
    // conversion leaves count at 0, and the Failure is returned with it.
    options.count = text.toLongLong(&ok);
    if (!ok || options.count < 1)
        return Failure{BadInput, QStringLiteral("--count %1 is not a whole number above 0").arg(text)};
    return std::nullopt;
}
} // namespace

std::optional<Failure> Parse(const QStringList& args, Options& options) {
    bool optionsEnded = false;
    // The first operand word becomes the command; every later one is an operand of it.
    const auto takeOperand = [&options](const QString& arg) {
        if (options.command.isEmpty())
            options.command = arg;
        else
            options.operands << arg;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // After "--" every word is an operand, a value that starts with "-" included.
        if (optionsEnded) {
            takeOperand(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // A missing value is checked once for every value option, so each gets the same message
        // and ++i never passes the end of the list.
        const bool takesValue =
            kTextOptions.contains(arg) || arg == QLatin1String("--period") || arg == QLatin1String("--count");
        if (takesValue && i + 1 >= args.size())
            return Failure{BadInput, QStringLiteral("%1 needs a value").arg(arg)};
        if (kTextOptions.contains(arg)) {
            // A repeated option overwrites the earlier value; "-o" and "--output" share one field,
            // so the last of them wins.
            options.*kTextOptions.value(arg) = args.at(++i);
        } else if (arg == QLatin1String("--period")) {
            if (auto failure = ParsePeriod(args.at(++i), options))
                return failure;
        } else if (arg == QLatin1String("--count")) {
            if (auto failure = ParseCount(args.at(++i), options))
                return failure;
        } else if (kSwitches.contains(arg)) {
            options.*kSwitches.value(arg) = true;
        } else if (arg == QLatin1String("--password")) {
            return Failure{BadInput, QStringLiteral("a password is never taken from the command line: set "
                                                    "KZ9_PASSWORD or give --password-file FILE")};
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1 && !ValueText::IsWholeNumberText(arg)) {
            // A word starting with "-" that is no number is an unknown option; a negative value to
            // write is an operand.
            return Failure{BadInput, QStringLiteral("unknown option %1").arg(arg)};
        } else {
            takeOperand(arg);
        }
    }
    // This is checked after the loop, so the order of the two options does not matter.
    if (options.noHistory && !options.historyPath.isEmpty())
        return Failure{BadInput, QStringLiteral("--history and --no-history exclude each other")};
    return std::nullopt;
}

int Say(const Failure& failure) {
    std::fprintf(stderr, "kz9ctl: %s\n", qPrintable(failure.message));
    return failure.code;
}

Failure Interruption() {
    return {Interrupted, QStringLiteral("interrupted")};
}

bool Print(const QString& line) {
    // The whole line and its newline go in one write, followed by a flush. A short write or a
    // failed flush gives false, and the caller stops printing.
    const QByteArray bytes = line.toUtf8() + '\n';
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

} // namespace Kz9Ctl
