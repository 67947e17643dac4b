/*
 * Implements DeadlineWake on Linux with a monotonic timer descriptor that a socket notifier
 * watches. arm() sets the descriptor to the deadline as an absolute time, and reading it once it
 * turns readable reports fired(). The one instance is made on first use and handed out only once
 * its notifier exists.
 */
#include "DeadlineWake.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

namespace {
// A timer file descriptor on the monotonic clock, which QDeadlineTimer also counts on.
class TimerFdWake final : public DeadlineWake {
public:
    static TimerFdWake* get() {
        static TimerFdWake wake;
        // Null until an application object exists, or when the descriptor could not be made.
        return wake.listening() ? &wake : nullptr;
    }

private:
    bool arm(const QDeadlineTimer& deadline) override {
        const qint64 atNs = deadline.deadlineNSecs();
        itimerspec at{};
        at.it_value.tv_sec = atNs / 1'000'000'000;
        at.it_value.tv_nsec = atNs % 1'000'000'000;
        return timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &at, nullptr) == 0;
    }

    TimerFdWake() : m_fd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}
    ~TimerFdWake() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool listening() {
        if (!m_notifier && m_fd >= 0 && QCoreApplication::instance()) {
            // Owned by the application, so that it goes before the event dispatcher does.
            m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, QCoreApplication::instance());
            QObject::connect(m_notifier, &QSocketNotifier::activated, [this] { drain(); });
        }
        return !m_notifier.isNull();
    }
    void drain() {
        quint64 expirations = 0;
        // The read resets the expiration count, so the notifier stops reporting the descriptor as
        // readable.
        if (::read(m_fd, &expirations, sizeof expirations) > 0)
            fired();
    }

    int m_fd;
    QPointer<QSocketNotifier> m_notifier;
};
} // namespace

DeadlineWake* DeadlineWake::instance() {
    return TimerFdWake::get();
}
