// The soak run: the real main window against the emulator with random faults on a 9600 baud line
// for a set time. Prints what it went through and a PASS or FAIL line; exit code 0 on PASS, 1 on
// FAIL, 2 for a bad command line, 3 for a hang (from the watchdog).
#include "SoakRun.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QRandomGenerator>

#include <cstdio>

namespace {

int Bad(const QString& message) {
    std::fprintf(stderr, "soak_driver: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Soak run of the KZ9 service tool against the emulator."));
    parser.addHelpOption();
    const QCommandLineOption seconds("seconds", "How long the schedule runs (default 3600).", "SECONDS",
                                     "3600");
    const QCommandLineOption seed("seed", "The seed of the faults and of the schedule (default: a new one).",
                                  "SEED");
    const QCommandLineOption chance(
        "fault-chance", "The chance in percent of a fault on a reply (default 5).", "PERCENT", "5");
    const QCommandLineOption outages("outage-every",
                                     "The mean seconds between two outages of the device, 0 for none "
                                     "(default 150).",
                                     "SECONDS", "150");
    const QCommandLineOption keepLogs(
        "keep-logs", "Copy the meter's request log and the fault log into DIR at the end.", "DIR");
    parser.addOptions({seconds, seed, chance, outages, keepLogs});
    parser.process(app);

    SoakSettings settings;
    bool ok = false;
    settings.seconds = parser.value(seconds).toInt(&ok);
    if (!ok || settings.seconds < 10)
        return Bad(QStringLiteral("--seconds takes a whole number of at least 10"));
    settings.seed =
        parser.isSet(seed) ? parser.value(seed).toUInt(&ok) : QRandomGenerator::global()->generate();
    if (!ok)
        return Bad(QStringLiteral("--seed takes a whole number from 0 to 4294967295"));
    settings.faultPercent = parser.value(chance).toDouble(&ok);
    if (!ok || !(settings.faultPercent >= 0 && settings.faultPercent <= 100))
        return Bad(QStringLiteral("--fault-chance takes a percentage from 0 to 100"));
    settings.outageEverySeconds = parser.value(outages).toInt(&ok);
    if (!ok || settings.outageEverySeconds < 0)
        return Bad(QStringLiteral("--outage-every takes a whole number of seconds"));

    settings.keepLogsIn = parser.value(keepLogs);

    SoakRun run(settings);
    return run.run() ? 0 : 1;
}
