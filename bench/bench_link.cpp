// Link figures against the emulator at 9600 baud: one exchange, a scan pass and the whole parameter
// list, each against its lower bound (line time both ways plus the pauses the design prescribes),
// a Transact on a silent meter against its two reply time-outs, and the tool's CPU time in each;
// the scan pass with the service history on against the same with it off, in turn.
// The link's record is on as in the tool; --traffic also opens the traffic window, --no-record
// switches the record off. Prints; exits non-zero when a figure falls under its bound.
#include "BenchBound.h"
#include "Form1.h"
#include "Form_traffic.h"
#include "History.h"
#include "LiveScan.h"
#include "MainWindowFixture.h"
#include "ParameterList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {
constexpr int kExchanges = 20;
constexpr int kPasses = 5;
constexpr int kHistoryPasses = 10;          // with the service history on, and as many off
constexpr double kHistoryShareGoal = 0.005; // of the pass's bound
constexpr double kListPauseMs = 300;        // after the scan is switched off
constexpr double kUnitReadPauseMs = 100;    // before the unit codes are read again

double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// One run of a flow made of Transacts: its time, its bound (the line time of what the emulator
// received and sent meanwhile, a pause for each Transact, and the flow's own pauses), and the CPU
// the tool spent on it.
struct Measured {
    BenchReport::Run run;
    double cpuMs;
    bool allAnswered;
};

template <class F> Measured Measure(LinkFixture& f, double pausesMs, F&& flow) {
    f.emulator.clearLog();
    const double cpu = CpuMs();
    QElapsedTimer clock;
    clock.start();
    flow();
    const double ms = clock.nsecsElapsed() / 1e6;
    const double cpuMs = CpuMs() - cpu;
    const BenchBound::LineTime line = BenchBound::Settled(f.emulator);
    const double boundMs = line.ms + line.requests * BenchBound::kTransactPauseMs + pausesMs;
    return {{ms, boundMs}, cpuMs, line.replies == line.requests};
}

QString CpuDetail(const QList<Measured>& runs) {
    double cpu = 0;
    bool answered = true;
    for (const Measured& m : runs) {
        cpu += m.cpuMs / runs.size();
        answered = answered && m.allAnswered;
    }
    return QStringLiteral("tool CPU %1 ms a run%2")
        .arg(cpu, 0, 'f', 2)
        .arg(answered ? QString() : QStringLiteral(", some requests went unanswered"));
}

// The ratio of the runs' mean to their mean bound.
struct Ratio {
    double ratio;
    double boundMs;
};
Ratio RatioOf(const QList<Measured>& measured) {
    double ms = 0, boundMs = 0;
    for (const Measured& m : measured) {
        ms += m.run.ms;
        boundMs += m.run.boundMs;
    }
    return {ms / boundMs, boundMs / measured.size()};
}

QList<BenchReport::Run> Runs(const QList<Measured>& measured) {
    QList<BenchReport::Run> runs;
    for (const Measured& m : measured)
        runs << m.run;
    return runs;
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    BenchReport report;
    const QStringList arguments = app.arguments();
    const bool traffic = arguments.contains(QStringLiteral("--traffic"));
    const bool record = !arguments.contains(QStringLiteral("--no-record"));
    std::printf("link record %s, traffic window %s\n", record ? "on" : "off", traffic ? "open" : "closed");

    {
        // Both attempts wait out their time-out; the requests cross the line meanwhile.
        LinkFixture f({"--silent"}, true, EmulatorProcess::Pacing::Paced);
        f.module->recorder().setEnabled(record);
        QString reply;
        const Measured m = Measure(f, 0, [&] { f.module->Transact("R 023\r", reply); });
        report.bound("Transact on a silent meter", m.run.ms,
                     BenchBound::kTransactPauseMs + 2 * BenchBound::kReplyTimeoutMs,
                     QStringLiteral("tool CPU %1 ms").arg(m.cpuMs, 0, 'f', 2));
    }

    MainWindowFixture f({}, false, EmulatorProcess::Pacing::Paced);
    f.module->recorder().setEnabled(record);
    f.connectThroughPortChoice();
    Form1& form = *f.form1();
    if (traffic)
        form.Command_traffic->click();
    QSignalSpy ended(&form.parameterList(), &ParameterList::displayEnded);
    if (!ended.wait(120000)) {
        report.fail(QStringLiteral("the start-up parameter list did not end"));
        return report.exitCode();
    }
    form.Timer3.stop();
    Module1& module = *f.module;

    // The pause before each Transact alone: what the event loop's timers add to it.
    QList<BenchReport::Run> pauses;
    for (int i = 0; i < kExchanges; ++i) {
        QElapsedTimer clock;
        clock.start();
        module.WaitMs(int(BenchBound::kTransactPauseMs));
        pauses.append({clock.nsecsElapsed() / 1e6, BenchBound::kTransactPauseMs});
    }
    report.bound("pause (WaitMs 10)", pauses);

    QList<Measured> exchanges;
    QString reply;
    for (int i = 0; i < kExchanges; ++i)
        exchanges << Measure(f, 0, [&] { module.Transact("R 023\r", reply); });
    report.bound("one exchange (R 023)", Runs(exchanges), CpuDetail(exchanges));

    QList<Measured> passes;
    for (int i = 0; i < kPasses; ++i)
        passes << Measure(f, 0, [&] { form.scan().RunPass(); });
    report.bound("scan pass (20 variables)", Runs(passes), CpuDetail(passes));

    // The same scan with the service history on and off, pass by pass in turn, so that both see the
    // machine alike: the history notes every value read.
    QTemporaryDir historyDir;
    History history(HistoryChoice{false, historyDir.filePath(QStringLiteral("history.sqlite"))});
    if (history.beginVisit({{QStringLiteral("KZ9-BENCH"), module.FirmwareVersion, {}},
                            QStringLiteral(KZ9_VERSION),
                            QStringLiteral("bench"),
                            QStringLiteral("bench")}) == 0) {
        report.fail(QStringLiteral("the history did not open: ") + history.notice());
        return report.exitCode();
    }
    QList<Measured> withHistory, without;
    for (int i = 0; i < kHistoryPasses; ++i) {
        module.setHistory(&history);
        withHistory << Measure(f, 0, [&] { form.scan().RunPass(); });
        module.setHistory(nullptr);
        without << Measure(f, 0, [&] { form.scan().RunPass(); });
    }
    report.bound("scan pass, history on", Runs(withHistory), CpuDetail(withHistory));
    report.bound("scan pass, history off", Runs(without), CpuDetail(without));
    const Ratio on = RatioOf(withHistory), off = RatioOf(without);
    report.goal("scan pass, history on above off", (on.ratio - off.ratio) * off.boundMs,
                kHistoryShareGoal * off.boundMs, "ms",
                QStringLiteral("ratio %1 against %2; goal: within %3 of the bound")
                    .arg(on.ratio, 0, 'f', 4)
                    .arg(off.ratio, 0, 'f', 4)
                    .arg(kHistoryShareGoal));

    // As an activity of the window, so that no scan tick cuts into the unit re-read at its end.
    const Measured list = Measure(f, kListPauseMs + kUnitReadPauseMs, [&] {
        form.RunActivity([&] { form.parameterList().DisplayParameters(); });
    });
    form.Timer3.stop();
    report.bound("whole parameter list (137 rows)", Runs({list}), CpuDetail({list}));
    return report.exitCode();
}
