/*
 * Skips rearming for an unchanged deadline and records it only once arming succeeds.
 */
#include "DeadlineWake.h"

#include <QDeadlineTimer>

void DeadlineWake::armAt(const QDeadlineTimer& deadline) {
    const qint64 atNs = deadline.deadlineNSecs();
    if (atNs != m_armedNs && arm(deadline))
        m_armedNs = atNs;
}
