/*
 * Pauses by pumping events until the pause's own deadline passes or stop() turns true, re-arming
 * the shared timer whenever a nested pause has run it out.
 */
#include "TimerWait.h"

#include "DeadlineWake.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace {
// Whole milliseconds left, rounded up so that a re-armed timer never fires before the deadline.
int RemainingMs(const QDeadlineTimer& deadline) {
    const qint64 ns = deadline.remainingTimeNSecs();
    // Rounding up keeps the wait from ending early: 1.2 ms left gives (1,200,000 + 999,999) /
    // 1,000,000 = 2.
    return ns <= 0 ? 0 : int((ns + 999'999) / 1'000'000);
}
} // namespace

void WaitOnTimer(QTimer& timer, int ms, const std::function<bool()>& stop) {
    const QDeadlineTimer deadline(qMax(ms, 0), Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(qMax(ms, 0));
    DeadlineWake* const wake = DeadlineWake::instance();
    while (!deadline.hasExpired() && !(stop && stop())) {
        // A nested pause may have used up the timer, so it is re-armed for only the time this
        // pause has left.
        if (!timer.isActive())
            timer.start(RemainingMs(deadline));
        if (wake)
            wake->armAt(deadline);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    timer.stop();
}
