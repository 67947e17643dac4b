/*
 * Keeps a configuration screen open across tests and drives the windows it opens. The constructor
 * and reset() set the access level and start the screen's Timer1. reset() first exits every window
 * the screen opened, stops the readings and waits for the deletions. Only then does it restore the
 * meter, the prompts and the log. clickInside uses onceWhen to click while an exchange waits on a
 * delayed reply. awaitIdle and gone wait through the event loop.
 */
#include "ScreenWindowsFixture.h"

#include "Form1.h"
#include "Form_unit_select.h"
#include "LinkHold.h"
#include "LoadedWindow.h"
#include "SetAndReadBack.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace {
// A window that the screen opens (the screen itself is one too, but stays).
bool IsScreenWindow(QWidget* widget) {
    return qobject_cast<LoadedWindow*>(widget) && !qobject_cast<Form_unit_select*>(widget);
}
} // namespace

ScreenWindowsFixture::ScreenWindowsFixture(const QStringList& emulatorArgs, int accessLevel,
                                           EmulatorProcess::Pacing pacing)
    : OpenScreenFixture(emulatorArgs, {}, false, pacing) {
    // A fixture whose screen did not open leaves the access level and timer as they were.
    if (!ready())
        return;
    module->AccessLevel = accessLevel;
    screen->Timer1.start();
}

bool ScreenWindowsFixture::reset(int accessLevel) {
    if (!ready())
        return false;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (IsScreenWindow(widget))
            qobject_cast<LoadedWindow*>(widget)->Exit();
    stopLiveReadings();
    const auto noWindows = [] {
        // Posted deferred deletes are sent on each check, so windows that Exit() let go are really
        // deleted before they are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::none_of(windows.cbegin(), windows.cend(), IsScreenWindow);
    };
    if (!waitUntil(noWindows, 2000))
        return false;
    emulator.control("clear");
    // The meter's factory settings, the curves and the RS485 codes among them.
    QString reply;
    module->Exchange(QStringLiteral("S 57 140\r"), reply);
    prompts = ScriptedPrompts();
    module->AccessLevel = accessLevel;
    screen->Timer1.start();
    // Cleared last, after the factory settings exchange, so the next test starts with an empty
    // log.
    emulator.clearLog();
    return ready();
}

void ScreenWindowsFixture::stopLiveReadings() {
    if (!screen)
        return;
    screen->Timer1.stop();
    // A tick that has begun ends first.
    waitUntil([this] { return !module->Timer1().isActive(); }, 1000);
    emulator.clearLog();
}

LoadedWindow* ScreenWindowsFixture::openWindow(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<LoadedWindow*>(widget);
        if (window && window->isOpen() && window->objectName() == name)
            return window;
    }
    return nullptr;
}

LoadedWindow* ScreenWindowsFixture::clickAndAwait(QWidget* button, const QString& name, int timeoutMs) {
    QTest::mouseClick(button, Qt::LeftButton);
    // The click acts from the event loop, where its window opens and loads; nothing opens later.
    QCoreApplication::processEvents();
    LoadedWindow* window = openWindow(name);
    // A window that opened but stayed busy past the timeout gives null, just as no window does.
    if (window && !awaitIdle(window, timeoutMs))
        return nullptr;
    return window;
}

bool ScreenWindowsFixture::clickInside(QWidget* activity, const QString& waitsOn, QWidget* button) {
    // A refresh within the page guard's time would send nothing.
    waitUntil([this] { return !screen->Timer_page_Update.isActive(); }, 2000);
    // waitsOn "R 030" gives the control line "delay 30 150": the digits after its first two
    // characters are parsed as a number.
    emulator.control(QStringLiteral("delay %1 150").arg(waitsOn.mid(2).toInt()));
    bool inside = false;
    // The action fires from a watcher tick once the log shows the request. With the reply late,
    // that tick comes while the exchange waits, and inside records whether an exchange was in
    // progress.
    onceWhen([this, waitsOn] { return requests().contains(waitsOn); },
             [this, button, &inside] {
                 inside = module->ExchangeInProgress();
                 QTest::mouseClick(button, Qt::LeftButton);
             });
    // The handler's exchanges run inside this click, so the watcher ticks inside it. Afterwards
    // the watcher is stopped and cleared whether or not it fired.
    QTest::mouseClick(activity, Qt::LeftButton);
    watcher.stop();
    watcher.disconnect();
    return inside;
}

void ScreenWindowsFixture::exitInsideAnExchange_data() {
    QTest::addColumn<bool>("parameterDisplay");
    QTest::newRow("the screen's refresh") << false;
    QTest::newRow("the main window's parameter display") << true;
}

void ScreenWindowsFixture::exitInsideAnExchange(LoadedWindow* window, QWidget* exit) {
    QFETCH(bool, parameterDisplay);
    // Held as a QPointer, so gone() sees null once the exit has deleted the window.
    const QPointer<QObject> watched(window);
    screen->Timer1.start();
    QPushButton* activity = parameterDisplay ? form1()->Command_display : screen->Command_refresh;
    QVERIFY(clickInside(activity, "R 030", exit));
    QVERIFY(gone(watched));
    QCOMPARE(module->LinkBusy, kFalse);
    QCOMPARE(LinkHold::Count(*module), 0);
    // The live readings take their turns again.
    emulator.clearLog();
    // Waits up to 3 s for a fresh "R 015" request in the emptied log.
    QVERIFY(waitUntil([this] { return requests().contains("R 015"); }, 3000));
}

bool ScreenWindowsFixture::awaitIdle(LoadedWindow* window, int timeoutMs) {
    const QPointer<LoadedWindow> watched(window);
    // A queued handler has not begun yet; let it start first.
    QCoreApplication::processEvents();
    // A window deleted during the wait counts as idle.
    return waitUntil([&] { return !watched || !watched->isBusy(); }, timeoutMs);
}

bool ScreenWindowsFixture::gone(const QPointer<QObject>& object, int timeoutMs) {
    return waitUntil(
        [&] {
            // Deferred deletes run only from the event loop; sending them here lets a deleteLater
            // take effect before the pointer is checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !object;
        },
        timeoutMs);
}
