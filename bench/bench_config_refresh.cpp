// The configuration screen's full refresh against the emulator at 9600 baud, against its lower
// bound: every raw exchange's request and reply on the line, one after the other (the refresh
// prescribes no pause of its own). Prints; exits non-zero when a run falls under its bound.
#include "BenchBound.h"
#include "Form1.h"
#include "Form_unit_select.h"
#include "MainWindowFixture.h"
#include "ParameterList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>

namespace {
constexpr int kRuns = 5;
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    BenchReport report;

    MainWindowFixture f({}, true, EmulatorProcess::Pacing::Paced);
    Form1& form = *f.form1();
    QSignalSpy listEnded(&form.parameterList(), &ParameterList::displayEnded);
    listEnded.wait(120000);
    form.Timer3.stop();
    Module1& module = *f.module;

    module.AccessLevel = 3;
    QPointer<Form_unit_select> screen = Form_unit_select::Open(form);
    if (!screen) {
        report.fail(QStringLiteral("the configuration screen did not open"));
        return report.exitCode();
    }
    // Only the refresh on the line.
    screen->Timer1.stop();
    const auto passGuard = [&] { f.waitUntil([&] { return !screen->Timer_page_Update.isActive(); }, 5000); };

    QList<BenchReport::Run> runs;
    int exchanges = 0;
    for (int run = 0; run < kRuns; ++run) {
        passGuard();
        f.emulator.clearLog();
        QElapsedTimer clock;
        clock.start();
        screen->Command_refresh->click();
        const double ms = clock.nsecsElapsed() / 1e6;
        const BenchBound::LineTime line = BenchBound::Settled(f.emulator);
        exchanges = line.requests;
        runs.append({ms, line.ms});
    }
    report.bound("configuration refresh", runs, QStringLiteral("%1 exchanges").arg(exchanges));
    return report.exitCode();
}
