#pragma once

#include "LineFramer.h"
#include "OutputPacer.h"
#include "PseudoTerminal.h"

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <random>

// The bench voltmeter of the output calibration on a second pseudo-terminal: it answers "READ?"
// with the voltage across the test fixture in the usual instrument form (+1.00012000E+00) and a
// line feed, and takes the remote/local commands silently.
class BenchVoltmeter : public QObject {
    Q_OBJECT
public:
    using Source = std::function<double()>;

    BenchVoltmeter(Source volts, bool paced, QObject* parent = nullptr);

    bool open(QString* error);
    QString devicePath() const { return m_pty.slavePath(); }

private:
    void readAvailable();

    Source m_volts;
    bool m_paced;
    PseudoTerminal m_pty;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<OutputPacer> m_out;
    LineFramer m_framer{'\n', '\r'};
    std::mt19937 m_rng{2718};
};
