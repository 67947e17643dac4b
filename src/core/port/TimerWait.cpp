#include "TimerWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

namespace {
// Whole milliseconds left, rounded up so that a re-armed timer never fires before the deadline.
int RemainingMs(const QDeadlineTimer& deadline) {
    const qint64 ns = deadline.remainingTimeNSecs();
    return ns <= 0 ? 0 : int((ns + 999'999) / 1'000'000);
}

// Qt rounds each wait for a timer up to a whole millisecond from the moment the loop goes to sleep,
// so a pause whose first turn repaints a cell would end late by up to that millisecond, on every
// exchange. A timer file descriptor on the monotonic clock, which QDeadlineTimer also counts on,
// wakes the loop at the deadline itself. One serves every pause of the interface thread: a nested
// pause arms it for its own deadline and the outer one arms it again for its own on its next turn.
class DeadlineWake {
public:
    static DeadlineWake* instance() {
        static DeadlineWake wake;
        return wake.listening() ? &wake : nullptr;
    }

    void armAt(const QDeadlineTimer& deadline) {
        const qint64 atNs = deadline.deadlineNSecs();
        if (atNs == m_armedNs)
            return;
        itimerspec at{};
        at.it_value.tv_sec = atNs / 1'000'000'000;
        at.it_value.tv_nsec = atNs % 1'000'000'000;
        if (timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &at, nullptr) == 0)
            m_armedNs = atNs;
    }

private:
    DeadlineWake() : m_fd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}
    ~DeadlineWake() {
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
        if (::read(m_fd, &expirations, sizeof expirations) > 0)
            m_armedNs = -1;
    }

    int m_fd;
    QPointer<QSocketNotifier> m_notifier;
    qint64 m_armedNs = -1;
};
} // namespace

void WaitOnTimer(QTimer& timer, int ms, const std::function<bool()>& stop) {
    const QDeadlineTimer deadline(qMax(ms, 0), Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(qMax(ms, 0));
    DeadlineWake* const wake = DeadlineWake::instance();
    while (!deadline.hasExpired() && !(stop && stop())) {
        if (!timer.isActive())
            timer.start(RemainingMs(deadline));
        if (wake)
            wake->armAt(deadline);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    timer.stop();
}
