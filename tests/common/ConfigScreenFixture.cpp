#include "ConfigScreenFixture.h"

#include "Form1.h"
#include "Form_unit_select.h"
#include "LoadedWindow.h"
#include "RawExchange.h"

#include <QApplication>
#include <QTest>

#include <algorithm>

ConfigScreenFixture::ConfigScreenFixture(const QStringList& emulatorArgs, int accessLevel,
                                         EmulatorProcess::Pacing pacing)
    : MainWindowFixture(emulatorArgs, false, pacing) {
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

bool ConfigScreenFixture::reset(int accessLevel) {
    if (!ready())
        return false;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<LoadedWindow*>(widget))
            window->Exit();
    stopLiveReadings();
    const auto noWindows = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::none_of(windows.cbegin(), windows.cend(),
                            [](QWidget* window) { return qobject_cast<LoadedWindow*>(window); });
    };
    if (!waitUntil(noWindows, 2000))
        return false;
    emulator.control("clear");
    // The meter's factory settings, the curves and the RS485 codes among them.
    QString reply;
    RawExchange(*module, QStringLiteral("S 57 140\r"), reply);
    prompts = ScriptedPrompts();
    module->AccessLevel = accessLevel;
    screen->Timer1.start();
    emulator.clearLog();
    return ready();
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
    // The click acts from the event loop, where its window opens and loads; nothing opens later.
    QCoreApplication::processEvents();
    LoadedWindow* window = openWindow(name);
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

bool ConfigScreenFixture::gone(const QPointer<QObject>& object, int timeoutMs) {
    return waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !object;
        },
        timeoutMs);
}
