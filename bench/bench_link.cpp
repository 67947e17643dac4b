// Link figures against the emulator at 9600 baud: one exchange, a scan pass and the whole parameter
// list, each as a ratio to its lower bound (line time plus the prescribed pauses), and the CPU the
// tool spends while a silent meter keeps it waiting. Prints; never fails. The link's record is on as
// in the tool; --traffic also opens the traffic window, --no-record switches the record off.
#include "Form1.h"
#include "Form_traffic.h"
#include "LiveScan.h"
#include "MainWindowFixture.h"
#include "ParameterList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>

#include <sys/resource.h>

#include <cstdio>

namespace {
constexpr double kCharMs = 10.0 / 9600 * 1000; // start, 8 data and stop bit a character
constexpr double kTransactPauseMs = 10;        // taken when the link was not held

double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Lower bound of one Transact read of index: its pause, the request and the reply on the line.
double ReadBoundMs(Module1& module, int index) {
    QString reply;
    module.Transact(QStringLiteral("R %1\r").arg(index, 3, 10, QLatin1Char('0')), reply);
    return kTransactPauseMs + (6 + reply.size() + 1) * kCharMs;
}

template <class F> double TimeMs(F&& run) {
    QElapsedTimer clock;
    clock.start();
    run();
    return clock.nsecsElapsed() / 1e6;
}

void Report(const char* what, double ms, double boundMs) {
    std::printf("%-34s %8.1f ms   bound %8.1f ms   ratio %.2f\n", what, ms, boundMs, ms / boundMs);
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool traffic = arguments.contains(QStringLiteral("--traffic"));
    const bool record = !arguments.contains(QStringLiteral("--no-record"));
    std::printf("link record %s, traffic window %s\n", record ? "on" : "off", traffic ? "open" : "closed");

    {
        LinkFixture f({"--silent"});
        f.module->recorder().setEnabled(record);
        QString reply;
        const double cpu = CpuMs();
        const double waited = TimeMs([&] { f.module->Transact("R 023\r", reply); });
        std::printf("%-34s %8.1f ms   tool CPU %.2f ms\n", "Transact on a silent meter", waited,
                    CpuMs() - cpu);
    }

    MainWindowFixture f({}, false, EmulatorProcess::Pacing::Paced);
    f.module->recorder().setEnabled(record);
    f.connectThroughPortChoice();
    Form1& form = *f.form1();
    if (traffic)
        form.Command_traffic->click();
    QSignalSpy ended(&form.parameterList(), &ParameterList::displayEnded);
    ended.wait(120000);
    form.Timer3.stop();
    Module1& module = *f.module;

    double exchangeBound = ReadBoundMs(module, 23);
    QString reply;
    Report("one exchange (R 023)", TimeMs([&] { module.Transact("R 023\r", reply); }), exchangeBound);

    double passBound = 0;
    for (const VariableRow& row : form.variableTable()) {
        if (row.name == "END")
            break;
        passBound += ReadBoundMs(module, row.meterIndex);
    }
    Report("scan pass (20 variables)", TimeMs([&] { form.scan().RunPass(); }), passBound);

    // The list: 300 ms pause, every row, then the unit re-read with its 100 ms pause.
    double listBound = 300 + 100;
    const ParameterTable& table = form.parameterTable();
    for (int r = 0; table[r].name != "END"; ++r)
        listBound += ReadBoundMs(module, table[r].meterIndex);
    for (int index : {22, 38, 36})
        listBound += ReadBoundMs(module, index);
    Report("whole parameter list (137 rows)", TimeMs([&] { form.parameterList().DisplayParameters(); }),
           listBound);
    form.Timer3.stop();
    return 0;
}
