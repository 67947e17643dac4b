#pragma once

#include <QString>

#include <functional>

class Module1;
class QWidget;

// What the meter procedures need from the configuration screen they are started from.
// Form_unit_select implements it.
class ProcedureScreen {
public:
    virtual ~ProcedureScreen() = default;

    virtual Module1& module() = 0;
    // The screen's window; its controls carry their design names as objectName.
    virtual QWidget* window() = 0;
    // False once the screen has been closed; a procedure returning from a wait stops then.
    virtual bool isOpen() const = 0;

    virtual void UpdateCfgScreen() = 0;
    virtual void EnableWaitFlashMessage() = 0;
    virtual void DisableWaitFlashMessage() = 0;
    // The parameter indexes a configuration file holds, comma-separated; empty until the screen has
    // finished opening.
    virtual QString configIndexList() const = 0;

    // Milliseconds until the live readings' next tick; -1 when they are stopped.
    virtual int msToLiveReadings() const = 0;

    // Runs a procedure that waits: the screen, and everything it owns, stays in memory until the
    // procedure returns, even when the screen is closed meanwhile.
    virtual void runHeld(const std::function<void()>& procedure) = 0;
};
