/*
 * Arms a precise one-shot timer and dispatches events, sleeping while idle, until it has fired.
 */
#include "TimerWait.h"

#include <QCoreApplication>
#include <QTimer>

void WaitOnTimer(QTimer& timer, int ms) {
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(ms);
    while (timer.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
