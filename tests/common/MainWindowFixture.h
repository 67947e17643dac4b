#pragma once

#include "LinkFixture.h"
#include "Startup.h"

#include <QPointer>
#include <QTimer>

class FlexGrid;
class Form1;

// A main window loaded on the emulator as a user gets it: the port choice window with COM3, OK
// clicked, the load run to its end. "Exit" ends nothing but records that the program would end.
struct MainWindowFixture : LinkFixture {
    explicit MainWindowFixture(const QStringList& emulatorArgs = {}, bool load = true,
                               EmulatorProcess::Pacing pacing = EmulatorProcess::Pacing::Fast);

    // Opens the port choice window, picks COM3 and clicks OK; returns once the load has ended.
    void connectThroughPortChoice();
    // Puts the emulator control lines in force, connects and waits for the first scan pass.
    bool connectWith(const QStringList& controls);
    // Waits (dispatching events) until the first scan pass has revealed "Configure".
    bool waitForFirstPass(int timeoutMs = 15000);
    // Waits until cond holds, dispatching events.
    static bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 10000);

    // Runs action once, from a timer tick, as soon as cond holds; ticks also come inside the
    // tool's own waits, so this acts in the middle of a running pass or display as a user would.
    void onceWhen(std::function<bool()> cond, std::function<void()> action);

    Form1* form1() const { return startup.mainWindow(); }
    // A mouse click on a cell of a grid, as the user makes it.
    static void ClickCell(FlexGrid* grid, int line, int column);

    Startup startup{*module};
    bool programEnded = false;
    QTimer watcher;
};
