/*
 * Emulates a bench voltmeter on a pseudo-terminal. open prepares the optional byte log, the
 * terminal, a reply pacer and a read notifier, in that order, since the last two need the
 * terminal's master descriptor. Whenever the descriptor is readable, readAvailable drains it, logs
 * the raw bytes and hands each framed line to answer, which replies only to READ? with a value
 * from the shared FaultPlan or the voltage source.
 */
#include "BenchVoltmeter.h"

#include <cerrno>
#include <unistd.h>

BenchVoltmeter::BenchVoltmeter(Source volts, FaultPlan& faults, bool paced, QObject* parent)
    : QObject(parent), m_volts(std::move(volts)), m_faults(faults), m_paced(paced) {}

bool BenchVoltmeter::open(const QString& logPath, QString* error) {
    if (!logPath.isEmpty()) {
        m_log.setFileName(logPath);
        if (!m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            *error = QStringLiteral("cannot open log %1: %2").arg(logPath, m_log.errorString());
            return false;
        }
    }
    if (!m_pty.open(error))
        return false;
    m_out = std::make_unique<OutputPacer>(m_pty.masterFd(), m_paced, LineClock::kTwoStopCharNs);
    m_notifier = std::make_unique<QSocketNotifier>(m_pty.masterFd(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &BenchVoltmeter::readAvailable);
    return true;
}

void BenchVoltmeter::readAvailable() {
    char buffer[256];
    for (;;) {
        // Reads until the descriptor returns nothing or fails; only an interrupted read is
        // retried.
        const ssize_t n = ::read(m_pty.masterFd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        const QByteArray bytes(buffer, n);
        if (m_log.isOpen())
            m_log.write(bytes);
        for (const LineFramer::Line& line : m_framer.feed(bytes))
            answer(line.text);
    }
}

void BenchVoltmeter::answer(const QByteArray& command) {
    if (command.trimmed().toUpper() != "READ?")
        return; // SYSTem:REMOTE, SYSTem:LOCal and the like need no answer
    // The scripted reading is taken before the silence check, so it still goes out while the
    // voltmeter is silent.
    const std::optional<double> scripted = m_faults.takeReading();
    if (m_faults.voltmeterSilent() && !scripted)
        return;
    double volts = scripted.value_or(m_volts());
    if (!scripted && m_faults.readingNoise() > 0)
        volts += std::normal_distribution<double>(0.0, m_faults.readingNoise())(m_rng);
    // For 1.00012 volts this sends +1.00012000E+00 and a line feed, held back kMeasureMs on a
    // paced line.
    m_out->send(QString::asprintf("%+.8E\n", volts).toLatin1(), m_paced ? kMeasureMs : 0);
}
