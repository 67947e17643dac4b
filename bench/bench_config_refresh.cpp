// The configuration screen's full refresh against the emulator at 9600 baud, as a ratio to its lower
// bound: every exchange's request and reply on the line, one after the other. Prints; never fails.
#include "Form1.h"
#include "Form_unit_select.h"
#include "MainWindowFixture.h"
#include "ParameterList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr double kCharMs = 10.0 / 9600 * 1000; // start, 8 data and stop bit a character
constexpr int kRuns = 5;

// Line time of one raw exchange: the request and its reply, each with its CR.
double ExchangeBoundMs(Module1& module, const QString& request) {
    QString reply;
    module.SendRequest(request + QLatin1Char('\r'));
    module.AwaitReply(reply);
    return (request.size() + 1 + reply.size() + 1) * kCharMs;
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);

    MainWindowFixture f({}, true, EmulatorProcess::Pacing::Paced);
    Form1& form = *f.form1();
    QSignalSpy listEnded(&form.parameterList(), &ParameterList::displayEnded);
    listEnded.wait(120000);
    form.Timer3.stop();
    Module1& module = *f.module;

    module.AccessLevel = 3;
    QPointer<Form_unit_select> screen = Form_unit_select::Open(form);
    if (!screen) {
        std::fprintf(stderr, "the configuration screen did not open\n");
        return 1;
    }
    // Only the refresh on the line.
    screen->Timer1.stop();
    const auto passGuard = [&] { f.waitUntil([&] { return !screen->Timer_page_Update.isActive(); }, 5000); };

    passGuard();
    f.emulator.clearLog();
    screen->Command_refresh->click();
    const QStringList requests = f.requests();
    double boundMs = 0;
    for (const QString& request : requests)
        boundMs += ExchangeBoundMs(module, request);

    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        passGuard();
        QElapsedTimer clock;
        clock.start();
        screen->Command_refresh->click();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf(
        "%-34s %8.1f ms   bound %8.1f ms   ratio %.2f   (%lld exchanges, median of %d, %.1f..%.1f ms)\n",
        "configuration refresh", median, boundMs, median / boundMs, static_cast<long long>(requests.size()),
        kRuns, times.front(), times.back());
    return 0;
}
