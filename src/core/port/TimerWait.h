#pragma once

#include <functional>

class QTimer;

// A pause on a one-shot timer that keeps every window live: the timer is armed with ms and events
// are dispatched (sleeping in the OS while none come) until the pause's own deadline. A pause
// nested inside (an event handler waiting on the same timer) may take the timer over; the outer
// pause then re-arms it for what is left of its own time, so it never ends early. The pause ends
// at once when stop() turns true (the program is ending, the window that waits has closed); the
// timer is disabled when it returns. A DeadlineWake (a timer file descriptor on Linux, a waitable
// timer on Windows) wakes the loop at the deadline itself, where the timer alone would wake it up
// to a millisecond later.
void WaitOnTimer(QTimer& timer, int ms, const std::function<bool()>& stop = {});
