#pragma once

#include "MainWindowFixture.h"

#include <QPointer>

class Form_unit_select;
class LoadedWindow;

// The configuration screen opened on a loaded main window at an access level, its opening done and
// the meter's log emptied, for tests of the windows it opens.
struct ConfigScreenFixture : MainWindowFixture {
    explicit ConfigScreenFixture(const QStringList& emulatorArgs = {}, int accessLevel = 2);

    bool ready() const;
    // Stops the screen's live readings, so that the log holds only what a test causes.
    void stopLiveReadings();

    // The open window of that design name, if any.
    template <class W> static W* window(const QString& name) { return qobject_cast<W*>(openWindow(name)); }
    static LoadedWindow* openWindow(const QString& name);

    // Clicks a button of the screen (or a window) and waits until the window named opens and its
    // load has ended; returns it, or null when none opened.
    LoadedWindow* clickAndAwait(QWidget* button, const QString& name, int timeoutMs = 10000);
    // Waits until the window has no handler running.
    static bool awaitIdle(LoadedWindow* window, int timeoutMs = 10000);

    QPointer<Form_unit_select> screen;
};
