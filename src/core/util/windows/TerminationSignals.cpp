#include "TerminationSignals.h"

#include <windows.h>

#include <mutex>

namespace {

std::mutex g_mutex;
TerminationSignals* g_instance = nullptr; // guarded by g_mutex

// How long a closed console, a logoff or a shutdown waits here for the farewell, which ends the
// process itself; the system ends it when this returns.
constexpr DWORD kFarewellMs = 10'000;

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    {
        const std::lock_guard lock(g_mutex);
        if (!g_instance)
            return FALSE;
        TerminationSignals* const instance = g_instance;
        QMetaObject::invokeMethod(
            instance, [instance] { emit instance->requested(); }, Qt::QueuedConnection);
    }
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(kFarewellMs);
    return TRUE;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    {
        const std::lock_guard lock(g_mutex);
        g_instance = this;
    }
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

TerminationSignals::~TerminationSignals() {
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    const std::lock_guard lock(g_mutex);
    g_instance = nullptr;
}
