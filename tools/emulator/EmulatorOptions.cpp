/*
 * Turns the emulator's command line into an EmulatorOptions value, and stops the process with exit
 * code 2 and the help text on any bad input. The fixed options are declared first, then one option
 * for each control command that takes arguments, then the random-fault options. After
 * QCommandLineParser::process the values are checked and copied. An option that depends on
 * another, such as --voltmeter-log or --fault-chance, is rejected when that other option is
 * missing. Control options are turned back into control lines, such as "drop 23 2", which are
 * applied before serving.
 */
#include "EmulatorOptions.h"

#include "ControlInterpreter.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Ends with a colon because parse appends ControlInterpreter::usage() straight after it, so the
// list of control commands follows this text.
const char* kDescription =
    "Emulates a KZ9 thermal mass flow meter on a pseudo-terminal for the service tool.\n"
    "The passwords 1111, 2222 and 3333 grant access levels 1, 2 and 3; an index the meter\n"
    "does not have is answered with the value 0, except that only the S model has calibration\n"
    "curves 2 and 3 and the curves' reference temperatures (128-210): the others stay silent.\n"
    "\n"
    "Standard output: the meter's device path on the first line (the voltmeter's on the second\n"
    "with --voltmeter), then \"ok\" or \"error: ...\" for each control line read from standard\n"
    "input. Control commands, one per line on standard input, or as options with two dashes\n"
    "(--drop \"23 2\", --zero-echo):\n";

// Prints the message and then the whole help text to standard error, and exits with status 2.
// Because it never returns, callers need no else branch after a failed check.
[[noreturn]] void Fail(QCommandLineParser& parser, const QString& message) {
    std::fprintf(stderr, "kz9-emulator: %s\n\n%s", qPrintable(message), qPrintable(parser.helpText()));
    std::exit(2);
}

} // namespace

EmulatorOptions EmulatorOptions::parse(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription) + ControlInterpreter::usage());
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption model("model", "Meter variant: base, Vr, G, S or Vs (default base).", "VARIANT",
                                   "base");
    const QCommandLineOption fast(
        "fast", "No 9600 baud pacing: replies go out at once, and so do the voltmeter's readings.");
    const QCommandLineOption log("log", "Append every byte received to FILE, before any reply.", "FILE");
    const QCommandLineOption link("link", "Make PATH a symbolic link to the device.", "PATH");
    const QCommandLineOption modem("modem",
                                   "A modem in front of the meter: dial with ATDT, hang up with ATH.");
    const QCommandLineOption voltmeter(
        "voltmeter", "A bench voltmeter on a second pseudo-terminal, wired to the meter's 4-20 mA outputs "
                     "through the calibration test fixture (4 mA reads 1.0 V, 20 mA reads 5.0 V).");
    const QCommandLineOption voltmeterLog("voltmeter-log",
                                          "Append every byte the voltmeter receives to FILE.", "FILE");
    const QCommandLineOption voltmeterLink("voltmeter-link",
                                           "Make PATH a symbolic link to the voltmeter's device.", "PATH");
    parser.addOptions({model, fast, log, link, modem, voltmeter, voltmeterLog, voltmeterLink});

    // Pairs each generated option with its command word, so that the parsed values can be rebuilt
    // into control lines at the end.
    QList<std::pair<QCommandLineOption, QString>> controlOptions;
    for (const ControlInterpreter::CommandInfo& command : ControlInterpreter::commands()) {
        if (command.arguments.isEmpty())
            continue; // "clear" means nothing before the start
        // A flag command becomes an option without a value. Any other command takes a value named
        // by its arguments text, and the final loop uses an empty valueName() to tell the two
        // kinds apart.
        const QCommandLineOption option =
            command.flag ? QCommandLineOption(command.word, command.help)
                         : QCommandLineOption(command.word, command.help, command.arguments);
        parser.addOption(option);
        controlOptions.append({option, command.word});
    }
    const QCommandLineOption randomFaults(
        "random-faults",
        "Put faults on the line at random, drawn from SEED: lost replies, replies in pieces, noise bytes, "
        "NaN values, replies later than the tool's time-out and, with --link, a device that goes away "
        "for a moment now and then.",
        "SEED");
    const QCommandLineOption faultChance("fault-chance",
                                         "With --random-faults: the chance in percent of a fault on a "
                                         "reply (default 5).",
                                         "PERCENT", "5");
    const QCommandLineOption outageEvery("outage-every",
                                         "With --random-faults and --link: the mean number of seconds "
                                         "between two outages of the device, 0 for none (default 150).",
                                         "SECONDS", "150");
    const QCommandLineOption faultLog("fault-log",
                                      "With --random-faults: append a line to FILE for each fault.", "FILE");
    parser.addOptions({randomFaults, faultChance, outageEvery, faultLog});
    // process handles --help, --version and unknown options by itself and exits, so the code below
    // only sees a command line that parsed.
    parser.process(app);
    // The emulator takes no positional arguments, so the first one left over is reported.
    if (!parser.positionalArguments().isEmpty())
        Fail(parser, QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    EmulatorOptions options;
    // VariantFromName yields an empty optional for a name it does not know, which ends the run
    // here.
    const auto variant = VariantFromName(parser.value(model));
    if (!variant)
        Fail(parser, QStringLiteral("unknown model '%1'").arg(parser.value(model)));
    options.variant = *variant;
    // Pacing is on unless --fast is given.
    options.paced = !parser.isSet(fast);
    options.modem = parser.isSet(modem);
    options.voltmeter = parser.isSet(voltmeter);
    options.logPath = parser.value(log);
    options.voltmeterLogPath = parser.value(voltmeterLog);
    options.voltmeterLinkPath = parser.value(voltmeterLink);
    // The voltmeter's log and link options are only meaningful together with --voltmeter.
    if (!options.voltmeter && (parser.isSet(voltmeterLog) || parser.isSet(voltmeterLink)))
        Fail(parser, QStringLiteral("--voltmeter-log and --voltmeter-link need --voltmeter"));
    options.linkPath = parser.value(link);
    if (parser.isSet(randomFaults)) {
        bool ok = false;
        // toUInt accepts the whole unsigned 32-bit range and fails on negative or non-numeric
        // text, so the seed fits a quint32 exactly.
        options.randomSeed = parser.value(randomFaults).toUInt(&ok);
        if (!ok)
            Fail(parser, QStringLiteral("the seed is a whole number from 0 to 4294967295"));
        const double percent = parser.value(faultChance).toDouble(&ok);
        // Written as a negated range test so that a NaN, which fails both comparisons, is rejected
        // along with values outside 0 to 100.
        if (!ok || !(percent >= 0 && percent <= 100))
            Fail(parser, QStringLiteral("the fault chance is a percentage from 0 to 100"));
        // A percentage is stored as a fraction, so the default 5 becomes 0.05.
        options.faultChance = percent / 100;
        const int seconds = parser.value(outageEvery).toInt(&ok);
        // The upper bound keeps the millisecond product within an int: 86400 seconds becomes
        // 86,400,000 ms.
        if (!ok || seconds < 0 || seconds > 86400)
            Fail(parser, QStringLiteral("the outage interval is from 0 to 86400 seconds"));
        // The default of 150 seconds becomes 150000 ms. A value of 0 means no outages.
        options.outageMeanMs = seconds * 1000;
        options.faultLogPath = parser.value(faultLog);
    } else if (parser.isSet(faultChance) || parser.isSet(outageEvery) || parser.isSet(faultLog)) {
        Fail(parser, QStringLiteral("--fault-chance, --outage-every and --fault-log need --random-faults"));
    }
    for (const auto& [option, word] : controlOptions) {
        // A flag yields a single "word on" line, no matter how often it was given.
        if (option.valueName().isEmpty()) {
            if (parser.isSet(option))
                options.controlLines << word + QStringLiteral(" on");
        } else {
            // Value options may repeat, and each occurrence becomes its own line in command-line
            // order. For example, --drop "23 2" becomes "drop 23 2".
            for (const QString& value : parser.values(option))
                options.controlLines << word + u' ' + value;
        }
    }
    return options;
}
