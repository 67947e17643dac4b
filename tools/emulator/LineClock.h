#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <QtGlobal>

// The serial line's time: nanoseconds on the monotonic clock (the clock the tests and benchmarks
// read as well), the time a character takes at 9600 baud, and a one-shot timer that fires at a
// given moment of that clock. QTimer counts whole milliseconds, which is as long as a character;
// the line needs the character's own time or every request and reply comes out a little early or
// late.
namespace LineClock {
// Start, 8 data and stop bits at 9600 baud.
constexpr qint64 kCharNs = 10 * 1'000'000'000LL / 9600;
// The bench voltmeter's line has two stop bits.
constexpr qint64 kTwoStopCharNs = 11 * 1'000'000'000LL / 9600;
constexpr qint64 kMsNs = 1'000'000;

qint64 Now();
} // namespace LineClock

class LineTimer : public QObject {
    Q_OBJECT
public:
    explicit LineTimer(QObject* parent = nullptr);
    ~LineTimer() override;
    LineTimer(const LineTimer&) = delete;
    LineTimer& operator=(const LineTimer&) = delete;

    // Fires once at the moment atNs of the line clock, at once when that has passed; a new start
    // replaces the one pending.
    void startAt(qint64 atNs);
    void stop();

signals:
    void timeout();

private:
    void fired();

    int m_fd;
    QSocketNotifier m_notifier;
};
