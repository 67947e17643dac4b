#include "DeadlineWake.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QWinEventNotifier>

#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {
// A waitable timer, high-resolution where the system has one (Windows 10 1803 and later).
class WaitableTimerWake final : public DeadlineWake {
public:
    static WaitableTimerWake* get() {
        static WaitableTimerWake wake;
        return wake.listening() ? &wake : nullptr;
    }

private:
    bool arm(const QDeadlineTimer& deadline) override {
        // Relative, in 100 ns steps rounded up: the wake never comes before the deadline.
        LARGE_INTEGER due;
        due.QuadPart = -qMax<qint64>(1, (deadline.remainingTimeNSecs() + 99) / 100);
        return SetWaitableTimer(m_timer, &due, 0, nullptr, nullptr, FALSE);
    }

    WaitableTimerWake()
        : m_timer(CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                         TIMER_ALL_ACCESS)) {
        if (!m_timer)
            m_timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    }
    ~WaitableTimerWake() {
        if (m_timer)
            CloseHandle(m_timer);
    }
    bool listening() {
        if (!m_notifier && m_timer && QCoreApplication::instance()) {
            // Owned by the application, so that it goes before the event dispatcher does.
            m_notifier = new QWinEventNotifier(m_timer, QCoreApplication::instance());
            QObject::connect(m_notifier, &QWinEventNotifier::activated, [this] { fired(); });
        }
        return !m_notifier.isNull();
    }

    HANDLE m_timer;
    QPointer<QWinEventNotifier> m_notifier;
};
} // namespace

DeadlineWake* DeadlineWake::instance() {
    return WaitableTimerWake::get();
}
