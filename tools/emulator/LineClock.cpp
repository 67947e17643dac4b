/*
 * Provides the line clock as nanoseconds on CLOCK_MONOTONIC, and a one-shot timer built on a Linux
 * timerfd. A QSocketNotifier watches the timer's descriptor, so timeout() is emitted through the
 * Qt event loop while the deadline is kept to the nanosecond.
 */
#include "LineClock.h"

#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {
timespec Timespec(qint64 ns) {
    // Splits nanoseconds into seconds and a remainder: 1,500,000,000 becomes {1, 500000000}.
    return {time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
}
} // namespace

qint64 LineClock::Now() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

LineTimer::LineTimer(QObject* parent)
    : QObject(parent), m_fd(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      m_notifier(m_fd, QSocketNotifier::Read) {
    connect(&m_notifier, &QSocketNotifier::activated, this, &LineTimer::fired);
}

LineTimer::~LineTimer() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void LineTimer::startAt(qint64 atNs) {
    // A zero time would disarm the timer rather than fire it.
    const itimerspec deadline{{0, 0}, Timespec(std::max<qint64>(atNs, 1))};
    ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &deadline, nullptr);
}

void LineTimer::stop() {
    const itimerspec disarmed{};
    ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &disarmed, nullptr);
}

void LineTimer::fired() {
    quint64 expirations = 0;
    // The read clears the readable state. Because the descriptor is non-blocking, the read fails
    // instead of waiting when nothing is pending.
    if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations)
        return; // disarmed or re-armed since it became readable
    emit timeout();
}
