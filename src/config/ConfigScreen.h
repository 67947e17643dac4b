#pragma once

#include "LoadedWindow.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class Module1;

// What the edit handlers and the selection lists of the configuration screen need from the screen
// itself. Form_unit_select implements it.
class ConfigScreen {
public:
    virtual ~ConfigScreen() = default;

    virtual Module1& module() = 0;
    // The screen's window; its controls carry their design names as objectName.
    virtual LoadedWindow* window() = 0;

    virtual void UpdateCfgScreen() = 0;
    virtual void ReadFrequencyOutput() = 0;
    // The pause on Timer_cal.
    virtual void CalPause(int ms) = 0;
    // The pause of the EE commands, on Timer_delay.
    virtual void DelayPause(int ms) = 0;
    // The two pauses of a voltmeter reading in the output calibration: the output's settling after
    // a count change (WaitMs, on the link's Timer_wait) and the voltmeter's answer time (a CalPause).
    virtual void SettlePause(int ms) = 0;
    virtual void VoltmeterPause(int ms) = 0;
    // The flashing "PLEASE WAIT".
    virtual void EnableWaitFlashMessage() = 0;
    virtual void DisableWaitFlashMessage() = 0;

    // The copy of the last value read or written for a numeric box, by the box's design name.
    virtual double lastValue(const QString& box) const = 0;
    virtual void setLastValue(const QString& box, double value) = 0;

    // False once the screen has been closed; code returning from a wait checks it before touching
    // any control.
    virtual bool isOpen() const = 0;
};

// Keeps the screen's window, and what it owns, for a scope: a close meanwhile only marks the screen
// closed, and the window goes when the last hold ends. The screen's own handlers hold it through
// their waits; a procedure that must still end soundly after a close (put the meter back, release
// an instrument on one of the screen's ports) holds it for its whole run.
class WindowHold {
public:
    explicit WindowHold(ConfigScreen& screen) : m_scope(*screen.window()) {}

private:
    LoadedWindow::HandlerScope m_scope;
};

// Whether a handler of the screen may go on after a wait: the handler object itself, the screen's
// window and the screen's open state all still stand. Everything used after a wait is held on the
// stack, since an event inside the wait can close the screen.
class ScreenAlive {
public:
    ScreenAlive(ConfigScreen& screen, QObject* handler)
        : m_screen(screen), m_handler(handler), m_window(screen.window()) {}
    bool operator()() const { return m_handler && m_window && m_screen.isOpen(); }

private:
    ConfigScreen& m_screen;
    QPointer<QObject> m_handler;
    QPointer<QWidget> m_window;
};
