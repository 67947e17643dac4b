#include "OutputPacer.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

constexpr qint64 kTurnNs = 2 * LineClock::kMsNs;
constexpr qint64 kFullRetryNs = 2 * LineClock::kMsNs;

} // namespace

OutputPacer::OutputPacer(int fd, bool paced, qint64 charNs, QObject* parent)
    : QObject(parent), m_fd(fd), m_paced(paced), m_charNs(charNs) {
    connect(&m_timer, &LineTimer::timeout, this, &OutputPacer::pump);
}

void OutputPacer::send(const QByteArray& bytes, int gapMs, qint64 fromNs) {
    if (bytes.isEmpty() && gapMs <= 0)
        return;
    m_queue.push_back({bytes, std::max(0, gapMs), fromNs});
    pump();
}

void OutputPacer::dropPending() {
    std::erase_if(m_queue, [](const Chunk& chunk) { return chunk.written == 0; });
    if (m_queue.empty())
        m_timer.stop();
}

void OutputPacer::pump() {
    while (!m_queue.empty()) {
        Chunk& head = m_queue.front();
        const qint64 now = LineClock::Now();
        if (head.startNs < 0)
            head.startNs = std::max(head.fromNs > 0 ? std::min(head.fromNs, now) : now, m_lineFreeNs) +
                           head.gapMs * LineClock::kMsNs;
        if (now < head.startNs) {
            m_timer.startAt(head.startNs + (m_paced && !head.bytes.isEmpty() ? m_charNs : 0));
            return;
        }
        // The n-th character is whole at the far end n character times after the chunk started.
        const qsizetype due = m_paced
                                  ? std::min<qsizetype>(head.bytes.size(), (now - head.startNs) / m_charNs)
                                  : head.bytes.size();
        if (!writeSome(head, due)) {
            m_timer.startAt(now + kFullRetryNs); // the pty is full: try again shortly
            return;
        }
        if (head.written < head.bytes.size()) {
            // A few characters a turn, as a serial driver hands them on, but the chunk's last one
            // exactly at its own time.
            const qint64 nextNs = head.startNs + (head.written + 1) * m_charNs;
            const qint64 lastNs = head.startNs + head.bytes.size() * m_charNs;
            m_timer.startAt(std::min(std::max(nextNs, now + kTurnNs), lastNs));
            return;
        }
        // Paced, the line is busy until the last character's time, however late this turn came.
        m_lineFreeNs = m_paced ? head.startNs + head.bytes.size() * m_charNs : now;
        if (m_sentHook)
            m_sentHook(LineClock::Now(), head.bytes);
        m_queue.pop_front();
    }
}

bool OutputPacer::writeSome(Chunk& chunk, qsizetype upTo) {
    while (chunk.written < upTo) {
        const ssize_t n =
            ::write(m_fd, chunk.bytes.constData() + chunk.written, size_t(upTo - chunk.written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                return false;
            chunk.written = chunk.bytes.size(); // nobody can receive it: drop the chunk
            return true;
        }
        chunk.written += n;
    }
    return true;
}
