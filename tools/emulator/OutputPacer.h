#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>

// Writes bytes to a file descriptor the way a 9600 baud line carries them: about one character
// per millisecond, one chunk after the other. A chunk can wait a while after the line falls idle
// (a slow meter, the gap between the pieces of a split reply). Unpaced, every due chunk is
// written at once.
class OutputPacer : public QObject {
    Q_OBJECT
public:
    OutputPacer(int fd, bool paced, QObject* parent = nullptr);

    // Queues bytes to go out gapMs after the previous chunk has been sent (or after now).
    void send(const QByteArray& bytes, int gapMs = 0);
    // Drops whatever has not started on the line yet.
    void dropPending();

private:
    struct Chunk {
        QByteArray bytes;
        int gapMs;
        qint64 startMs = -1; // fixed when the chunk reaches the head of the queue
        qsizetype written = 0;
    };

    void pump();
    bool writeSome(Chunk& chunk, qsizetype upTo);

    int m_fd;
    bool m_paced;
    std::deque<Chunk> m_queue;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_lineFreeMs = 0;
};
