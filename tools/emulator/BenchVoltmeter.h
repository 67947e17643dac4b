#pragma once

#include "FaultPlan.h"
#include "LineFramer.h"
#include "OutputPacer.h"
#include "PseudoTerminal.h"

#include <QFile>
#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <random>

// The bench voltmeter of the output calibration on a second pseudo-terminal: it answers "READ?"
// with the voltage across the test fixture, with a little noise, in the usual instrument form
// (+1.00012000E+00) and a line feed, after the time a measurement takes; the remote and local
// commands need no answer. Its faults (silence, scripted readings, the noise) come from the plan
// it shares with the meter.
class BenchVoltmeter : public QObject {
    Q_OBJECT
public:
    using Source = std::function<double()>;

    // The measurement's time before the answer leaves, on a paced line.
    static constexpr int kMeasureMs = 150;

    BenchVoltmeter(Source volts, FaultPlan& faults, bool paced, QObject* parent = nullptr);

    // Opens the pseudo-terminal, and the log of every byte received when logPath is not empty.
    bool open(const QString& logPath, QString* error);
    QString devicePath() const { return m_pty.slavePath(); }
    // A symbolic link to the device, removed again at the end.
    bool link(const QString& path, QString* error) { return m_pty.link(path, error); }

private:
    void readAvailable();
    void answer(const QByteArray& command);

    Source m_volts;
    FaultPlan& m_faults;
    bool m_paced;
    PseudoTerminal m_pty;
    QFile m_log;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<OutputPacer> m_out;
    LineFramer m_framer{'\n', '\r'};
    std::mt19937 m_rng{2718};
};
