// A full 4-20 mA output calibration (flow and temperature) against the emulator at 9600 baud with
// its bench voltmeter and test fixture, against its lower bound: 1.5 s for every voltmeter reading
// (1,000 ms settling, 500 ms for the answer) plus the line time of every exchange with the meter.
// Also the counts found against the exact counts of the fixture's output stages. Prints; exits
// non-zero when the run falls under its bound.
#include "BenchBound.h"
#include "ConfigScreenFixture.h"
#include "Form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <cstdio>

namespace {
constexpr double kReadingMs = 1000 + 500;

// The emulator's output stages as it starts: mA at count 0 and mA per count.
struct Stage {
    double offset;
    double gain;
    double exactCount(double milliamps) const { return (milliamps - offset) / gain; }
};
constexpr Stage kFlowStage{0.5, 0.005};
constexpr Stage kTempStage{0.4, 0.00505};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    BenchReport report;

    OpenScreenFixture f({"--voltmeter", "--set", "100 6"}, {}, true, EmulatorProcess::Pacing::Paced);
    if (!f.ready()) {
        report.fail(QStringLiteral("the configuration screen did not open"));
        return report.exitCode();
    }
    f.ports.setOverride(2, f.emulator.voltmeterPath());
    f.prompts.expectMessage(
        "Ajust 4-20 for flow, Connect Test Fixture to TS2 pin 1 thru 4 and connect voltmeter to Flow output. "
        "Make sure the voltmeter is connected on COM2 port and the test fixture is powered up");
    f.prompts.expectMessage("Check 4-20 temperature, Connect Test Fixture to TS2 pin 1 thru 4 and connect "
                            "voltmeter to Temperature output. Make sure the voltmeter is connected on COM2 "
                            "port and the test fixture is powered up");

    f.emulator.clearLog();
    QElapsedTimer clock;
    clock.start();
    f.screen->Command_420cal->click();
    const double elapsedMs = clock.nsecsElapsed() / 1e6;
    if (!f.prompts.done()) {
        report.fail(QStringLiteral("the calibration did not run as expected: ") + f.prompts.report());
        return report.exitCode();
    }

    const BenchBound::LineTime line = BenchBound::Settled(f.emulator);
    const QStringList requests = f.requests();
    const int readings = int(f.emulator.voltmeterCommands().count(QStringLiteral("READ?")));
    report.bound("output calibration, both outputs", elapsedMs, readings * kReadingMs + line.ms,
                 QStringLiteral("%1 readings, %2 exchanges").arg(readings).arg(line.requests));

    const struct {
        const char* name;
        int index;
        double exact;
    } points[] = {{"flow 4 mA count", 48, kFlowStage.exactCount(4)},
                  {"flow 20 mA count", 49, kFlowStage.exactCount(20)},
                  {"temperature 4 mA count", 50, kTempStage.exactCount(4)},
                  {"temperature 20 mA count", 51, kTempStage.exactCount(20)}};
    for (const auto& point : points)
        std::printf("%-34s found %5d   exact %8.2f   off by %5.2f counts\n", point.name,
                    LastSetValue(requests, point.index), point.exact,
                    LastSetValue(requests, point.index) - point.exact);
    return report.exitCode();
}
