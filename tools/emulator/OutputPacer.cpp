#include "OutputPacer.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

constexpr qint64 kTickMs = 2;

} // namespace

OutputPacer::OutputPacer(int fd, bool paced, QObject* parent) : QObject(parent), m_fd(fd), m_paced(paced) {
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &OutputPacer::pump);
}

void OutputPacer::send(const QByteArray& bytes, int gapMs) {
    if (bytes.isEmpty() && gapMs <= 0)
        return;
    m_queue.push_back({bytes, std::max(0, gapMs)});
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
        const qint64 now = m_clock.elapsed();
        if (head.startMs < 0)
            head.startMs = std::max(now, m_lineFreeMs) + head.gapMs;
        if (now < head.startMs) {
            m_timer.start(int(head.startMs - now));
            return;
        }
        // At 9600 baud the n-th character leaves the line about n ms after the chunk started.
        const qsizetype due =
            m_paced ? std::min<qsizetype>(head.bytes.size(), now - head.startMs + 1) : head.bytes.size();
        if (!writeSome(head, due)) {
            m_timer.start(int(kTickMs)); // the pty is full: try again shortly
            return;
        }
        if (head.written < head.bytes.size()) {
            m_timer.start(int(kTickMs));
            return;
        }
        m_lineFreeMs = m_clock.elapsed();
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
