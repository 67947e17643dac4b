#pragma once

class QTimer;

// A pause on a one-shot timer that keeps every window live: the timer is armed with ms and events
// are dispatched (sleeping in the OS while none come) until its tick has stopped it. A pause
// started on the same timer meanwhile restarts it, and both end when it fires.
void WaitOnTimer(QTimer& timer, int ms);
