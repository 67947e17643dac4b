#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Counts the requests in the meter's log as it grows, reading only what is new each time: the
// requests, the second attempts among them (a request sent again right after itself) and the set
// requests by index.
class RequestTally {
public:
    explicit RequestTally(QString logPath) : m_path(std::move(logPath)) {}

    void update();
    qint64 requests() const { return m_requests; }
    qint64 secondAttempts() const { return m_repeats; }
    const QMap<int, int>& setsByIndex() const { return m_sets; }
    // Whether the last request so far was a second attempt.
    bool lastWasRepeat() const { return m_lastWasRepeat; }

private:
    QString m_path;
    qint64 m_offset = 0;
    QByteArray m_partial;
    QByteArray m_last;
    qint64 m_requests = 0;
    qint64 m_repeats = 0;
    bool m_lastWasRepeat = false;
    QMap<int, int> m_sets;
};
