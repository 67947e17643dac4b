/*
 * Starts the emulator: parses options, opens the pseudo-terminal the tool talks to, builds the
 * meter model and its session, wires up the control interpreter, fault journal, optional device
 * outages and bench voltmeter, runs the startup control lines, prints the device paths, then
 * serves until a termination signal quits the event loop. Any setup failure returns 1 with a
 * message on standard error.
 */
#include "BenchVoltmeter.h"
#include "ControlInterpreter.h"
#include "DeviceOutages.h"
#include "EmulatorOptions.h"
#include "FaultJournal.h"
#include "FaultPlan.h"
#include "MeterModel.h"
#include "MeterSession.h"
#include "PseudoTerminal.h"
#include "StdinControl.h"
#include "TerminationSignals.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "kz9-emulator: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kz9-emulator"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KZ9_VERSION));
    const EmulatorOptions options = EmulatorOptions::parse(app);
    // Leaves through the destructors, so that the --link symlink is removed.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::requested, &app, &QCoreApplication::quit);

    QString error;
    auto pty = std::make_unique<PseudoTerminal>();
    if (!pty->open(&error))
        return Fail(error);
    if (!options.linkPath.isEmpty() && !pty->link(options.linkPath, &error))
        return Fail(error);

    MeterModel model(options.variant);
    FaultPlan faults;
    const SessionOptions sessionOptions{options.paced, options.modem, options.logPath};
    auto session = std::make_unique<MeterSession>(pty->masterFd(), model, faults, sessionOptions);
    if (!session->openLog(&error))
        return Fail(error);
    // Checks the session because an unplug leaves it null; raw bytes sent while unplugged go
    // nowhere.
    ControlInterpreter interpreter(model, faults, [&](const QByteArray& bytes) {
        if (session)
            session->sendRaw(bytes);
    });
    // A replug is a new pseudo-terminal at the same link path; the meter keeps its state.
    const ControlInterpreter::DeviceHook plug = [&](bool plugged) -> QString {
        if (!plugged) {
            // The session goes before the pseudo-terminal, since it works that pair's master
            // descriptor; dropping the pseudo-terminal also removes the link.
            session.reset();
            pty.reset();
            return {};
        }
        if (pty)
            return QStringLiteral("the device is plugged in");
        if (options.linkPath.isEmpty())
            return QStringLiteral("replug needs --link");
        auto fresh = std::make_unique<PseudoTerminal>();
        QString problem;
        // The fresh pair and session replace the old ones only when open, link and log all
        // succeed; otherwise the device stays unplugged and the problem is returned.
        if (!fresh->open(&problem) || !fresh->link(options.linkPath, &problem))
            return problem;
        auto freshSession = std::make_unique<MeterSession>(fresh->masterFd(), model, faults, sessionOptions);
        if (!freshSession->openLog(&problem))
            return problem;
        pty = std::move(fresh);
        session = std::move(freshSession);
        return {};
    };
    interpreter.setDeviceHook(plug);
    FaultJournal journal;
    if (!options.faultLogPath.isEmpty() && !journal.open(options.faultLogPath, &error))
        return Fail(error);
    if (options.randomSeed)
        faults.setRandom(*options.randomSeed, options.faultChance, &journal);
    // Its own stream of numbers, so that the faults on the replies come out the same with or without.
    std::unique_ptr<DeviceOutages> outages;
    // Outages need a seed and a link path, because coming back from an outage is a replug, which
    // needs --link.
    if (options.randomSeed && !options.linkPath.isEmpty() && options.outageMeanMs > 0)
        outages =
            std::make_unique<DeviceOutages>(plug, &journal, *options.randomSeed + 1, options.outageMeanMs);
    // A failing startup line ends the program before any device path is printed.
    for (const QString& line : options.controlLines) {
        if (const QString problem = interpreter.execute(line); !problem.isEmpty())
            return Fail(problem);
    }

    std::unique_ptr<BenchVoltmeter> voltmeter;
    if (options.voltmeter) {
        voltmeter =
            std::make_unique<BenchVoltmeter>([&model] { return model.outputVolts(); }, faults, options.paced);
        if (!voltmeter->open(options.voltmeterLogPath, &error))
            return Fail(error);
        if (!options.voltmeterLinkPath.isEmpty() && !voltmeter->link(options.voltmeterLinkPath, &error))
            return Fail(error);
    }

    // The first line on standard output is the slave path, then the voltmeter's, so a test can
    // read them before any control replies.
    PrintLine(pty->slavePath());
    if (voltmeter)
        PrintLine(voltmeter->devicePath());
    // Standard input is read only from here on, so every "ok" or "error" reply follows the printed
    // paths.
    StdinControl control(interpreter);
    return app.exec();
}
