#pragma once

#include <QtGlobal>

class QDeadlineTimer;

// Wakes the interface thread's event loop at a pause's deadline itself. Qt rounds each wait for a
// timer up to a whole millisecond from the moment the loop goes to sleep, so a pause whose first
// turn repaints a cell would end late by up to that millisecond, on every exchange. One serves every
// pause of the interface thread: a nested pause arms it for its own deadline and the outer one arms
// it again for its own on its next turn.
class DeadlineWake {
public:
    // The one of this process, or null where there is none (the pause's own timer then wakes the
    // loop alone).
    static DeadlineWake* instance();

    void armAt(const QDeadlineTimer& deadline);

protected:
    ~DeadlineWake() = default;
    // Sets the system's timer to go off at the deadline, never before it; false when it could not.
    virtual bool arm(const QDeadlineTimer& deadline) = 0;
    // The timer went off: the next armAt sets it again whatever it was set to.
    void fired() { m_armedNs = -1; }

private:
    qint64 m_armedNs = -1;
};
