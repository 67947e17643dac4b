// kz9ctl as a script runs it, against the emulator at 9600 baud: "read 23" from launch to exit
// against the line time of its exchange plus 50 ms, and "save" of the configuration file's 93
// indexes from launch to exit against its line bound (each Transact's 10 ms pause and the line time
// of what it sent and received), each bound taken from the emulator's timing log of the same run.
// Each save is followed by a plain reader of the same requests, so that both see the machine alike:
// how near the line any program comes here now. --runs N repeats each N times. Prints; exits
// non-zero when kz9ctl fails or a save falls under its bound.
#include "BenchBound.h"
#include "EmulatorProcess.h"
#include "LineFloor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace {
constexpr int kDefaultRuns = 10;
constexpr double kReadAllowanceMs = 50;
constexpr double kSaveGoal = 1.02;
constexpr int kConfigIndexes = 93;

struct Timed {
    bool ok = false;
    double ms = 0; // launch to exit
    BenchBound::LineTime line;
    double startMs = 0; // launch to the first request on the wire
    double endMs = 0;   // the last reply's end to the exit
    double spanMs = 0;  // the first request on the wire to the last reply's end
    QList<LineFloor::Exchange> requests;
};

// One run of kz9ctl from launch to exit, with the emulator's log of it.
Timed RunOnce(EmulatorProcess& emulator, const QTemporaryDir& home, const QStringList& args) {
    emulator.clearLog();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    // The monotonic clock, as the emulator's timing log.
    QElapsedTimer clock;
    clock.start();
    const qint64 launchNs = clock.msecsSinceReference() * 1000000;
    process.start(QStringLiteral(KZ9CTL_PATH), QStringList{"--port", emulator.devicePath()} + args);
    const bool finished = process.waitForFinished(120000);
    const double ms = clock.nsecsElapsed() / 1e6;
    Timed timed{finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, ms,
                BenchBound::Settled(emulator)};
    if (!timed.ok)
        std::fprintf(stderr, "%s", process.readAllStandardError().constData());
    const QList<EmulatorProcess::LineEvent> events = emulator.timing();
    if (events.isEmpty())
        return timed;
    const qint64 firstOnWireNs = BenchBound::OnWireNs(events.first());
    timed.startMs = (firstOnWireNs - launchNs) / 1e6;
    timed.endMs = ms - (events.last().atNs - launchNs) / 1e6;
    timed.spanMs = (events.last().atNs - firstOnWireNs) / 1e6;
    for (const EmulatorProcess::LineEvent& event : events)
        if (event.in)
            timed.requests.append({0, event.text});
    return timed;
}

// A save's exchanges alone: the pauses between them and the line time, without the first pause.
double ExchangesBound(const BenchBound::LineTime& line) {
    return (kConfigIndexes - 1) * BenchBound::kTransactPauseMs + line.ms;
}

QString RatioText(double ms, double boundMs) {
    return QStringLiteral("ratio %1: %2 ms against %3 ms")
        .arg(ms / boundMs, 0, 'f', 3)
        .arg(ms, 0, 'f', 1)
        .arg(boundMs, 0, 'f', 1);
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--runs"));
    const int runs = at > 0 && at + 1 < args.size() ? std::max(1, args.at(at + 1).toInt()) : kDefaultRuns;

    BenchReport report;
    EmulatorProcess emulator({}, EmulatorProcess::Pacing::Paced);
    QTemporaryDir home;
    if (!emulator.isReady() || !home.isValid()) {
        report.fail(QStringLiteral("the emulator did not start: ") + emulator.errorString());
        return report.exitCode();
    }

    double readMs = 0, readBoundMs = 0, worst = 0, startMs = 0, endMs = 0;
    for (int i = 0; i < runs; ++i) {
        const Timed read = RunOnce(emulator, home, {"read", "23"});
        if (!read.ok || read.line.requests != 1) {
            report.fail(QStringLiteral("kz9ctl read 23 did not run as one exchange"));
            return report.exitCode();
        }
        const double boundMs = read.line.ms + kReadAllowanceMs;
        readMs += read.ms / runs;
        readBoundMs += boundMs / runs;
        worst = std::max(worst, read.ms / boundMs);
        startMs += read.startMs / runs;
        endMs += read.endMs / runs;
    }
    report.goal(QStringLiteral("kz9ctl read 23, launch to exit"), readMs / readBoundMs, 1.0, "",
                RatioText(readMs, readBoundMs) +
                    QStringLiteral(" (line + 50 ms), mean of %1, worst %2").arg(runs).arg(worst, 0, 'f', 3));
    report.note(QStringLiteral("  launch to the request on the wire"), startMs, "ms",
                QStringLiteral("the 10 ms pause included"));
    report.note(QStringLiteral("  the reply's end to the exit"), endMs, "ms");

    QList<BenchReport::Run> saves;
    double spanMs = 0, spanBoundMs = 0, floorMs = 0, floorBoundMs = 0;
    startMs = endMs = 0;
    const QString file = home.filePath(QStringLiteral("meter.cfg"));
    for (int i = 0; i < runs; ++i) {
        const Timed save = RunOnce(emulator, home, {"save", file});
        if (!save.ok || save.line.requests != kConfigIndexes) {
            report.fail(QStringLiteral("kz9ctl save did not run as %1 exchanges").arg(kConfigIndexes));
            return report.exitCode();
        }
        saves.append({save.ms, kConfigIndexes * BenchBound::kTransactPauseMs + save.line.ms});
        startMs += save.startMs / runs;
        endMs += save.endMs / runs;
        spanMs += save.spanMs / runs;
        spanBoundMs += ExchangesBound(save.line) / runs;

        emulator.clearLog();
        QString error;
        const std::optional<LineFloor::Result> floor =
            LineFloor::Replay(emulator.devicePath(), save.requests, error);
        if (!floor || floor->replies != floor->exchanges) {
            report.fail(QStringLiteral("the plain reader's replay failed: %1").arg(error));
            return report.exitCode();
        }
        floorMs += floor->wallMs / runs;
        floorBoundMs += ExchangesBound(BenchBound::Settled(emulator)) / runs;
    }
    report.bound(QStringLiteral("kz9ctl save (93 indexes), launch to exit"), saves);
    double saveMs = 0, saveBoundMs = 0;
    for (const BenchReport::Run& run : saves) {
        saveMs += run.ms;
        saveBoundMs += run.boundMs;
    }
    report.goal(QStringLiteral("kz9ctl save, ratio to its bound"), saveMs / saveBoundMs, kSaveGoal, "",
                RatioText(saveMs / runs, saveBoundMs / runs));
    report.note(QStringLiteral("  launch to the first request on the wire"), startMs, "ms",
                QStringLiteral("the 10 ms pause included"));
    report.note(QStringLiteral("  the last reply's end to the exit"), endMs, "ms");
    report.goal(QStringLiteral("  its exchanges alone"), spanMs / spanBoundMs, kSaveGoal, "",
                RatioText(spanMs, spanBoundMs));
    report.goal(QStringLiteral("  a plain reader's same exchanges"), floorMs / floorBoundMs, kSaveGoal, "",
                RatioText(floorMs, floorBoundMs));
    return report.exitCode();
}
