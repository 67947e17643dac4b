#include "ConfigScreenFixture.h"

#include "Form1.h"
#include "Form_unit_select.h"
#include "LoadedWindow.h"

#include <QApplication>
#include <QTest>

ConfigScreenFixture::ConfigScreenFixture(const QStringList& emulatorArgs, int accessLevel)
    : MainWindowFixture(emulatorArgs, false) {
    if (!connectWith({}))
        return;
    module->AccessLevel = accessLevel;
    screen = Form_unit_select::Open(*form1());
    if (!screen)
        return;
    waitUntil([this] { return !screen || !screen->Timer_page_Update.isActive(); }, 2000);
    emulator.clearLog();
}

bool ConfigScreenFixture::ready() const {
    return screen && screen->isOpen();
}

void ConfigScreenFixture::stopLiveReadings() {
    if (!screen)
        return;
    screen->Timer1.stop();
    // A tick that has begun ends first.
    waitUntil([this] { return !module->Timer1().isActive(); }, 1000);
    emulator.clearLog();
}

LoadedWindow* ConfigScreenFixture::openWindow(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<LoadedWindow*>(widget);
        if (window && window->isOpen() && window->objectName() == name)
            return window;
    }
    return nullptr;
}

LoadedWindow* ConfigScreenFixture::clickAndAwait(QWidget* button, const QString& name, int timeoutMs) {
    QTest::mouseClick(button, Qt::LeftButton);
    LoadedWindow* window = nullptr;
    // The click acts from the event loop; its window then loads.
    waitUntil([&] { return (window = openWindow(name)) != nullptr; }, 1000);
    if (window && !awaitIdle(window, timeoutMs))
        return nullptr;
    return window;
}

bool ConfigScreenFixture::awaitIdle(LoadedWindow* window, int timeoutMs) {
    const QPointer<LoadedWindow> watched(window);
    // A queued handler has not begun yet; let it start first.
    QCoreApplication::processEvents();
    return waitUntil([&] { return !watched || !watched->isBusy(); }, timeoutMs);
}
