#pragma once

#include "config/ConfigScreen.h"

#include <QObject>
#include <QPushButton>
#include <QWidget>

#include <functional>

// What the procedure families of the configuration screen share: each member is a button of the
// screen, and a family runs one member at a time. A click on any member while one of its family is
// still waiting for the meter does nothing.
class ProcedureFamily : public QObject {
public:
    explicit ProcedureFamily(ConfigScreen& screen) : QObject(screen.window()), m_screen(screen) {}

protected:
    // Connects the screen's button of that name to run; the button may be absent (other layouts).
    void connectButton(const char* name, std::function<void()> run);
    // Runs one member unless one of the family runs already.
    void runExclusive(const std::function<void()>& run);

    ConfigScreen& m_screen;

private:
    bool m_running = false;
};
