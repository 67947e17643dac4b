// The built program as a technician starts it, kz9-service --port COM1=<pty> --connect, against the
// emulator at 9600 baud: the time from launch to its first request on the wire, its resident memory
// once start-up (the firmware, the unit codes, the whole parameter list) is over, its CPU time over
// a minute of scanning as a share of one core, from /proc, and the scan passes of that minute
// against their lower bound. --seconds N scans N seconds
// instead; --program PATH measures another build of the program. Prints; exits non-zero when the
// program does not start or scan, or when a pass falls under its bound.
#include "BenchBound.h"
#include "EmulatorProcess.h"
#include "LineClock.h"
#include "LineFloor.h"
#include "ProcessStatus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <optional>

#include <unistd.h>

namespace {
constexpr int kDefaultScanSeconds = 60;
constexpr double kCpuGoalPercent = 1.0;
constexpr int kStartupTimeoutMs = 60000;
// The unit codes are read at the end of the load and again at the end of the start-up list.
const QList<QByteArray> kUnitReads = {"R 022", "R 038", "R 036"};
// A pause longer than this between a reply and the next request parts two scan passes.
constexpr qint64 kBetweenPassesNs = 100 * LineClock::kMsNs;

// The CPU time of a process so far, every thread's run time summed from the scheduler's own count in
// nanoseconds (/proc/<pid>/task/<tid>/schedstat); /proc/<pid>/stat only counts whole 10 ms ticks.
double ProcessCpuMs(qint64 pid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return -1;
    qint64 runNs = 0;
    for (const QString& thread : threads) {
        QFile schedstat(tasks.filePath(thread + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly))
            runNs += schedstat.readAll().split(' ').first().toLongLong();
    }
    return runNs / 1e6;
}

double ResidentMb(qint64 pid) {
    const long kb = ProcessStatusKb(QString::number(pid), "VmRSS:");
    return kb < 0 ? -1 : kb / 1024.0;
}

using Events = QList<EmulatorProcess::LineEvent>;
using Find = std::function<std::optional<EmulatorProcess::LineEvent>(const Events&)>;

// Reads the emulator's timing log until find finds its event there, for up to timeoutMs.
std::optional<EmulatorProcess::LineEvent> WaitFor(const EmulatorProcess& emulator, int timeoutMs,
                                                  const Find& find) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (const auto event = find(emulator.timing()); event || deadline.hasExpired())
            return event;
        QThread::msleep(20);
    }
}

// The first request the emulator received, or the end of the n-th run of the given requests one
// right after the other.
std::optional<EmulatorProcess::LineEvent> NthRun(const Events& events, const QList<QByteArray>& run, int n) {
    qsizetype matched = 0;
    for (const EmulatorProcess::LineEvent& event : events) {
        if (!event.in)
            continue;
        if (run.isEmpty())
            return event;
        matched = event.text == run.at(matched) ? matched + 1 : event.text == run.first() ? 1 : 0;
        if (matched == run.size() && --n == 0)
            return event;
        if (matched == run.size())
            matched = 0;
    }
    return std::nullopt;
}
// The scan's passes in a stretch of the timing log, each from its first request going on the wire
// to its last reply, against the line time of its exchanges and the pause before each Transact but
// the first (that one comes before the span). A longer pause (kBetweenPassesNs) parts two passes;
// only whole passes of kVariables rows count.
QList<BenchReport::Run> ScanPasses(const Events& events) {
    constexpr int kVariables = 20;
    QList<BenchReport::Run> runs;
    Events pass;
    qint64 startNs = 0, lastOutNs = 0;
    const auto close = [&] {
        const BenchBound::LineTime line = BenchBound::Of(pass);
        if (line.requests == kVariables && line.replies == kVariables)
            runs.append(
                {(lastOutNs - startNs) / 1e6, line.ms + (line.requests - 1) * BenchBound::kTransactPauseMs});
        pass.clear();
    };
    for (const EmulatorProcess::LineEvent& event : events) {
        if (event.in) {
            const qint64 onWireNs = BenchBound::OnWireNs(event);
            if (pass.isEmpty() || onWireNs - lastOutNs > kBetweenPassesNs) {
                close();
                startNs = onWireNs;
            }
        } else {
            lastOutNs = event.atNs;
        }
        pass.append(event);
    }
    close();
    return runs;
}
// The requests of a stretch of the timing log for the plain reader: each pass starts when the
// tool's did, and within a pass each request follows the last reply after the 10 ms pause.
QList<LineFloor::Exchange> ReplayOf(const Events& events) {
    QList<LineFloor::Exchange> exchanges;
    qint64 firstOnWireNs = 0, lastOutNs = 0;
    for (const EmulatorProcess::LineEvent& event : events) {
        if (!event.in) {
            lastOutNs = event.atNs;
            continue;
        }
        const qint64 onWireNs = BenchBound::OnWireNs(event);
        if (exchanges.isEmpty())
            firstOnWireNs = onWireNs;
        const bool passStart = exchanges.isEmpty() || onWireNs - lastOutNs > kBetweenPassesNs;
        exchanges.append({passStart ? onWireNs - firstOnWireNs : 0, event.text});
    }
    return exchanges;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    BenchReport report;
    int scanSeconds = kDefaultScanSeconds;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--seconds")); at > 0 && at + 1 < args.size())
        scanSeconds = std::max(1, args.at(at + 1).toInt());
    QString program = QStringLiteral(KZ9_SERVICE_PATH);
    if (const qsizetype at = args.indexOf(QStringLiteral("--program")); at > 0 && at + 1 < args.size())
        program = args.at(at + 1);

    EmulatorProcess emulator({}, EmulatorProcess::Pacing::Paced);
    if (!emulator.isReady()) {
        report.fail(emulator.errorString());
        return report.exitCode();
    }
    // Settings and a service history of its own, so that the run neither reads nor changes the
    // user's; the technician's name, which a first start asks for, is known already.
    QTemporaryDir config;
    QFile settings(config.filePath(QStringLiteral("kz9-service.conf")));
    if (!settings.open(QIODevice::WriteOnly) || settings.write("[History]\nTechnician=bench\n") < 0) {
        report.fail(QStringLiteral("the settings could not be written: ") + settings.errorString());
        return report.exitCode();
    }
    settings.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), config.path());
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::ForwardedChannels);

    const qint64 launchNs = LineClock::Now();
    tool.start(program, {QStringLiteral("--port"), QStringLiteral("COM1=") + emulator.devicePath(),
                         QStringLiteral("--connect")});
    if (!tool.waitForStarted(10000)) {
        report.fail(QStringLiteral("kz9-service did not start: ") + tool.errorString());
        return report.exitCode();
    }
    const qint64 pid = tool.processId();

    const auto first =
        WaitFor(emulator, kStartupTimeoutMs, [](const Events& events) { return NthRun(events, {}, 1); });
    if (!first) {
        report.fail(QStringLiteral("kz9-service sent no request"));
        return report.exitCode();
    }
    const qint64 onWireNs = BenchBound::OnWireNs(*first);
    report.note(QStringLiteral("launch to first request on the wire"), (onWireNs - launchNs) / 1e6, "ms",
                QStringLiteral("\"%1\"").arg(QString::fromLatin1(first->text)));

    const auto startupEnd = WaitFor(emulator, kStartupTimeoutMs,
                                    [](const Events& events) { return NthRun(events, kUnitReads, 2); });
    if (!startupEnd) {
        report.fail(QStringLiteral("the start-up parameter list did not end"));
        return report.exitCode();
    }
    const double startupCpuMs = ProcessCpuMs(pid);
    report.note(QStringLiteral("start-up (launch to list read)"), (startupEnd->atNs - launchNs) / 1e6, "ms",
                QStringLiteral("tool CPU %1 ms").arg(startupCpuMs, 0, 'f', 0));
    QThread::msleep(1000);
    report.note(QStringLiteral("resident memory after start-up"), ResidentMb(pid), "MB");

    emulator.clearLog();
    const double cpuBefore = ProcessCpuMs(pid);
    const qint64 scanStartNs = LineClock::Now();
    QThread::sleep(scanSeconds);
    const double cpuAfter = ProcessCpuMs(pid);
    const double cpuMs = cpuAfter < 0 ? -1 : cpuAfter - cpuBefore;
    const double scannedMs = (LineClock::Now() - scanStartNs) / 1e6;
    const Events scanned = emulator.timing();
    const BenchBound::LineTime line = BenchBound::Of(scanned);
    const double passes = line.requests / 20.0;
    if (cpuMs < 0 || line.requests == 0) {
        report.fail(QStringLiteral("kz9-service stopped scanning"));
        return report.exitCode();
    }
    report.goal(QStringLiteral("tool CPU while scanning"), 100.0 * cpuMs / scannedMs, kCpuGoalPercent, "%",
                QStringLiteral("of a core: %1 ms over %2 s, %3 passes, %4 ms a pass")
                    .arg(cpuMs, 0, 'f', 0)
                    .arg(scannedMs / 1000, 0, 'f', 0)
                    .arg(passes, 0, 'f', 0)
                    .arg(cpuMs / passes, 0, 'f', 2));
    report.bound(QStringLiteral("scan pass of the running program"), ScanPasses(scanned),
                 QStringLiteral("first request on the wire to last reply"));
    report.note(QStringLiteral("resident memory after the scanning"), ResidentMb(pid), "MB");

    // Leaves as a desktop logout would, with its farewell.
    tool.terminate();
    if (!tool.waitForFinished(10000))
        tool.kill();

    // The same minute again, from a reader that does nothing else: what waking for each piece of
    // each reply costs by itself on this machine, and how near the bound any program comes here.
    const QList<LineFloor::Exchange> exchanges = ReplayOf(scanned);
    emulator.clearLog();
    QString error;
    const std::optional<LineFloor::Result> floor = LineFloor::Replay(emulator.devicePath(), exchanges, error);
    if (!floor || floor->replies != floor->exchanges) {
        report.fail(
            QStringLiteral("the plain reader's replay failed: %1")
                .arg(floor ? QStringLiteral("%1 of %2 replies").arg(floor->replies).arg(floor->exchanges)
                           : error));
        return report.exitCode();
    }
    const double floorPercent = 100.0 * floor->cpuMs / floor->wallMs;
    report.note(QStringLiteral("CPU of a plain reader of the same exchanges"), floorPercent, "%",
                QStringLiteral("of a core: %1 ms over %2 s, %3 wakes an exchange")
                    .arg(floor->cpuMs, 0, 'f', 0)
                    .arg(floor->wallMs / 1000, 0, 'f', 0)
                    .arg(double(floor->wakes) / floor->exchanges, 0, 'f', 1));
    report.bound(QStringLiteral("scan pass of the plain reader"), ScanPasses(emulator.timing()),
                 QStringLiteral("the same, with nothing else done"));
    report.note(QStringLiteral("tool CPU above the plain reader's"), 100.0 * cpuMs / scannedMs - floorPercent,
                "%", QStringLiteral("of a core"));
    return report.exitCode();
}
