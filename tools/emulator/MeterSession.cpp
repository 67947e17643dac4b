/*
 * Reads the meter side of the pseudo-terminal, timestamps each framed request line with when it
 * would have fully arrived, and handles lines in order once they are due. A line passes through
 * the modem gate when one is configured, then through the fault plan to the model. Finally it goes
 * out through the pacer, possibly delayed, preceded by noise or split into pieces. The model acts
 * on a request even when a fault drops or replaces its reply.
 */
#include "MeterSession.h"

#include <QDebug>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

// The gap between the second and later pieces of a split reply; the first piece waits for the
// fault's delay instead.
constexpr int kPieceGapMs = 30;

} // namespace

MeterSession::MeterSession(int fd, MeterModel& model, FaultPlan& faults, const SessionOptions& options,
                           QObject* parent)
    : QObject(parent), m_fd(fd), m_model(model), m_faults(faults), m_options(options),
      m_notifier(fd, QSocketNotifier::Read), m_out(fd, options.paced) {
    m_clock.start();
    m_receiveTimer.setSingleShot(true);
    m_receiveTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_receiveTimer, &QTimer::timeout, this, &MeterSession::processDueLines);
    connect(&m_notifier, &QSocketNotifier::activated, this, &MeterSession::readAvailable);
}

// With no log path this succeeds without opening anything.
bool MeterSession::openLog(QString* error) {
    if (m_options.logPath.isEmpty())
        return true;
    m_log.setFileName(m_options.logPath);
    if (!m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *error = QStringLiteral("cannot open log %1: %2").arg(m_options.logPath, m_log.errorString());
        return false;
    }
    return true;
}

// Keeps reading until read gives no bytes or fails, retrying only on EINTR.
void MeterSession::readAvailable() {
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        const QByteArray bytes(buffer, n);
        // Logged before anything is answered, so a test that has the reply also finds the request.
        if (m_log.isOpen()) {
            m_log.write(bytes);
            m_log.flush();
        }
        const qint64 now = m_clock.elapsed();
        // Paced, a byte counts as one millisecond and a chunk cannot start before the previous one
        // has finished. For example, 8 bytes read at 100 ms while the line is busy until 104 start
        // at 104, and the next chunk starts at 112 or later.
        const qint64 start = std::max(now, m_receiveFreeMs);
        for (const LineFramer::Line& line : m_framer.feed(bytes))
            m_received.emplace_back(m_options.paced ? start + line.end : now, line.text);
        if (m_options.paced)
            m_receiveFreeMs = start + n;
        processDueLines();
    }
}

// Lines are handled strictly in arrival order. The first one not yet due arms the single-shot
// timer for its remaining wait, which calls this again.
void MeterSession::processDueLines() {
    while (!m_received.empty()) {
        const qint64 wait = m_received.front().first - m_clock.elapsed();
        if (wait > 0) {
            m_receiveTimer.start(int(wait));
            return;
        }
        const QByteArray line = m_received.front().second;
        m_received.pop_front();
        handleLine(line);
    }
}

// The modem's own answers go out first; the line reaches the meter only when the call is up.
void MeterSession::handleLine(const QByteArray& line) {
    if (m_options.modem) {
        const ModemGate::Outcome outcome = m_modem.handle(line);
        if (!outcome.event.isEmpty())
            qInfo().noquote() << outcome.event;
        if (outcome.dropPending)
            m_out.dropPending();
        for (const ModemGate::Output& output : outcome.outputs)
            m_out.send(output.bytes, output.gapMs);
        if (!outcome.toMeter)
            return;
    }
    answer(line);
}

// A silent fault returns before parsing, so the model never sees the request.
void MeterSession::answer(const QByteArray& line) {
    if (m_faults.silent())
        return;
    const auto request = MeterRequest::parse(line);
    if (!request || !m_model.answers(request->index))
        return;
    // The meter acts on the request even when its reply is lost on the way back.
    const QString value = m_model.answer(*request);
    const int index = request->index;
    if (m_faults.takeDrop(index))
        return;
    using Random = FaultPlan::RandomFault;
    const FaultPlan::RandomDraw random = m_faults.drawRandom(index);
    if (random.fault == Random::Drop)
        return;

    const bool nan = m_faults.nan(index) || random.fault == Random::Nan;
    const auto replacement = m_faults.reply(index);
    const QByteArray reply =
        replacement
            ? *replacement + '\r'
            : MeterModel::formatReply(*request, nan ? QStringLiteral("NaN") : value, m_faults.zeroEcho());
    int gap = m_faults.delayMs(index) + (random.fault == Random::Delay ? random.amount : 0);
    if (const QByteArray noise = m_faults.takeNoise() + random.noise; !noise.isEmpty()) {
        m_out.send(noise, gap);
        gap = 0;
    }
    const int wanted = random.fault == Random::Split ? random.amount : m_faults.pieces(index);
    // A reply of 10 bytes in 3 pieces starts them at 0, 3 and 6, giving lengths 3, 3 and 4. The
    // clamp keeps every piece at least one byte long.
    const qsizetype pieces = std::clamp<qsizetype>(wanted, 1, reply.size());
    for (qsizetype i = 0; i < pieces; ++i) {
        const qsizetype from = i * reply.size() / pieces;
        m_out.send(reply.mid(from, (i + 1) * reply.size() / pieces - from), gap);
        gap = kPieceGapMs;
    }
}
