#pragma once

#include "ConfigScreenFixture.h"

#include <QPointer>

#include <memory>

class LoadedWindow;

// The configuration screen opened at an access level with its live readings running, for tests of
// the windows it opens (the curve editor, the RS485 window).
struct ScreenWindowsFixture : OpenScreenFixture {
    explicit ScreenWindowsFixture(const QStringList& emulatorArgs = {}, int accessLevel = 2,
                                  EmulatorProcess::Pacing pacing = EmulatorProcess::Pacing::Fast);

    // Readies the fixture for the next test: the windows it opened closed, no faults, the meter's
    // factory settings, no prompts left, the access level given, the live readings running and an
    // empty log. False when its screen has closed; a new fixture is needed then.
    bool reset(int accessLevel = 2);
    // Stops the screen's live readings, so that the log holds only what a test causes.
    void stopLiveReadings();

    // The open window of that design name, if any.
    template <class W> static W* window(const QString& name) { return qobject_cast<W*>(openWindow(name)); }
    static LoadedWindow* openWindow(const QString& name);

    // Clicks a button of the screen (or a window) and returns the window named once it has opened
    // and its load has ended; null when none opened.
    LoadedWindow* clickAndAwait(QWidget* button, const QString& name, int timeoutMs = 10000);
    // Clicks activity (a button whose handler runs its exchanges inside the click: the screen's
    // "Refresh", the main window's "Display Parameters") and, while it waits for the meter's reply to
    // waitsOn (made 150 ms late), clicks button. True when that click came inside the exchange.
    bool clickInside(QWidget* activity, const QString& waitsOn, QWidget* button);
    // The two activities of exitInsideAnExchange(), as the rows of a test's table: the screen's
    // "Refresh" and the main window's "Display Parameters".
    static void exitInsideAnExchange_data();
    // Clicks exit on window while the activity of the test's row waits for an exchange, then checks
    // that the window has gone, the link is free and the live readings take their turns again.
    void exitInsideAnExchange(LoadedWindow* window, QWidget* exit);
    // Waits until the window has no handler running.
    static bool awaitIdle(LoadedWindow* window, int timeoutMs = 10000);
    // Waits until the object has been deleted, as the event loop deletes what was let go.
    static bool gone(const QPointer<QObject>& object, int timeoutMs = 2000);
};

// A fixture kept across the tests of a suite that leave nothing behind (see reset()): opening a
// screen on a freshly loaded main window takes seconds. Made anew for other emulator arguments or
// once its screen has closed.
template <class Fixture> class SharedFixture {
public:
    Fixture& get(const QStringList& emulatorArgs) {
        if (!m_fixture || m_args != emulatorArgs || !m_fixture->reset()) {
            m_fixture.reset();
            m_fixture = std::make_unique<Fixture>(emulatorArgs);
            m_args = emulatorArgs;
        }
        return *m_fixture;
    }
    void clear() { m_fixture.reset(); }

private:
    std::unique_ptr<Fixture> m_fixture;
    QStringList m_args;
};
