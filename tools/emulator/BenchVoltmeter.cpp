#include "BenchVoltmeter.h"

#include <cerrno>
#include <unistd.h>

BenchVoltmeter::BenchVoltmeter(Source volts, bool paced, QObject* parent)
    : QObject(parent), m_volts(std::move(volts)), m_paced(paced) {}

bool BenchVoltmeter::open(QString* error) {
    if (!m_pty.open(error))
        return false;
    m_out = std::make_unique<OutputPacer>(m_pty.masterFd(), m_paced);
    m_notifier = std::make_unique<QSocketNotifier>(m_pty.masterFd(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &BenchVoltmeter::readAvailable);
    return true;
}

void BenchVoltmeter::readAvailable() {
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(m_pty.masterFd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (const LineFramer::Line& line : m_framer.feed(QByteArray(buffer, n))) {
            if (line.text.trimmed().toUpper() != "READ?")
                continue; // SYSTem:REMOTE, SYSTem:LOCal and the like need no answer
            const double volts = m_volts() + std::normal_distribution<double>(0.0, 0.00005)(m_rng);
            m_out->send(QString::asprintf("%+.8E\n", volts).toLatin1());
        }
    }
}
