#pragma once

#include "LinkFixture.h"
#include "Startup.h"

#include <QPointer>

class Form1;

// A main window loaded on the emulator as a user gets it: the port choice window with COM3, OK
// clicked, the load run to its end. "Exit" ends nothing but records that the program would end.
struct MainWindowFixture : LinkFixture {
    explicit MainWindowFixture(const QStringList& emulatorArgs = {}, bool load = true);

    // Opens the port choice window, picks COM3 and clicks OK; returns once the load has ended.
    void connectThroughPortChoice();
    // Waits (dispatching events) until the first scan pass has revealed "Configure".
    bool waitForFirstPass(int timeoutMs = 15000);
    // Waits until cond holds, dispatching events.
    static bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 10000);

    Form1* form1() const { return startup.mainWindow(); }

    Startup startup{*module};
    bool programEnded = false;
};
