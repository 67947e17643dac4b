#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <vector>

// What befell a line on the link, or an event of the link itself.
enum class TrafficNote : quint8 {
    None,
    SecondAttempt, // a request sent again after its first attempt failed
    Discarded,     // characters thrown away: left over before a request, or behind a complete line
    NoReply,       // the reply time-out ran out
    EchoMismatch,  // a line came, but not the answer to the request
    Failed,        // both attempts failed
    Refused,       // a request the link does not send (malformed, too long, a control character)
    NotWritten,    // the port is not open, or the device has gone
    PortLost,
    PortRestored,
    Farewell,
    PortClosed,
};

// One line of the record. The text is stored with any password already masked.
struct TrafficEntry {
    enum class Kind : quint8 { Sent, Received, Event };

    qint64 atMs = 0; // wall clock, ms since the epoch
    Kind kind = Kind::Event;
    TrafficNote note = TrafficNote::None;
    qint16 index = -1;   // the index of the request concerned, -1 when none
    qint32 replyUs = -1; // the time from the request to this line, -1 when it answers none
    qint32 count = 1;    // the requests refused in a row for a closed port that this entry stands for
    QString text;
};

// Records what goes over the meter link: the bytes written, the lines received as the reception
// handler frames them, reply times and failures. It keeps the last kCapacity entries in a ring and
// formats nothing, so the link pays only for a copy of each line. Passwords are masked here, before
// anything is stored, so no window or file made from the record can show them. A closed or lost port
// refuses every request at once, a hundred a second from the live scan alone: such a run is one
// entry with a count, updated in place until something else is recorded, so that it never pushes
// the lines that led to it out of the ring.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kCapacity = 10000;
    static constexpr auto kMask = "****";

    explicit LinkRecorder(QObject* parent = nullptr);

    void sent(const QString& bytes, TrafficNote note = TrafficNote::None);
    void received(const QString& bytes, TrafficNote note = TrafficNote::None);
    // A failure of the request last sent, or of the request given (one that was never sent).
    void requestEvent(TrafficNote note, const QString& request = {});
    // An event of the link itself: the port lost or back, the farewell.
    void linkEvent(TrafficNote note);

    // Off, nothing is recorded (a benchmark's reference).
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool enabled() const { return m_enabled; }

    // Entries ever recorded; the ring holds the sequence numbers firstSequence() to total() - 1.
    qint64 total() const { return m_total; }
    qint64 firstSequence() const { return m_total - qint64(m_ring.size()); }
    const TrafficEntry& at(qint64 sequence) const { return m_ring[size_t(sequence % kCapacity)]; }

    // The line with the values of the password indexes (24 and 42) as stars, wherever a request or
    // reply for one of them stands in it. True in matched when such an index was named.
    static QString MaskSecrets(const QString& line, bool* matched = nullptr);
    // The index a request or reply names (letter, blanks, digits), -1 when it names none.
    static int LineIndex(const QString& line);

signals:
    // Something was recorded, or the newest entry's count went up. Windows coalesce these; nothing is
    // formatted here.
    void recorded();

private:
    void push(TrafficEntry::Kind kind, TrafficNote note, int index, QString text, qint32 replyUs = -1);

    std::vector<TrafficEntry> m_ring;
    qint64 m_total = 0;
    QElapsedTimer m_clock;
    qint64 m_sentNs = 0;
    bool m_awaiting = false;    // a request went out and no line has come since
    bool m_secretReply = false; // the last request names a password index: its reply carries it
    bool m_counting = false;    // the newest entry counts the requests a closed port refuses
    int m_lastIndex = -1;
    bool m_enabled = true;
};
