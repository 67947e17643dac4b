#pragma once

#include "LineClock.h"

#include <QByteArray>
#include <QObject>

#include <deque>
#include <functional>

// Writes bytes to a file descriptor the way a 9600 baud line carries them: no character before its
// last bit would have arrived, a few at a time every 2 ms and a chunk's last one at its own time,
// one chunk after the other. A chunk can wait a
// while after the line falls idle (a slow meter, the gap between the pieces of a split reply).
// Unpaced, every due chunk is written at once.
class OutputPacer : public QObject {
    Q_OBJECT
public:
    // Told of every chunk once its last character is written, with the line clock's time then.
    using SentHook = std::function<void(qint64 atNs, const QByteArray& bytes)>;

    OutputPacer(int fd, bool paced, qint64 charNs = LineClock::kCharNs, QObject* parent = nullptr);

    void setSentHook(SentHook hook) { m_sentHook = std::move(hook); }
    // Queues bytes to go out gapMs after the previous chunk has been sent, or after fromNs (now when
    // 0): a reply's line starts when its request arrived, not when this program got round to it.
    void send(const QByteArray& bytes, int gapMs = 0, qint64 fromNs = 0);
    // Drops whatever has not started on the line yet.
    void dropPending();

private:
    struct Chunk {
        QByteArray bytes;
        int gapMs;
        qint64 fromNs;
        qint64 startNs = -1; // fixed when the chunk reaches the head of the queue
        qsizetype written = 0;
    };

    void pump();
    bool writeSome(Chunk& chunk, qsizetype upTo);

    int m_fd;
    bool m_paced;
    qint64 m_charNs;
    std::deque<Chunk> m_queue;
    LineTimer m_timer;
    qint64 m_lineFreeNs = 0;
    SentHook m_sentHook;
};
