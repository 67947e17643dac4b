/*
 * Builds a main window on the emulator the way a user reaches it, and offers waits that keep the
 * event loop turning. The base fixture is made with the port left closed, so the port choice
 * window is what opens it. The hook set in the constructor must be in place before Begin() is
 * called. waitUntil polls a condition while dispatching events, and onceWhen acts from the shared
 * watcher timer.
 */
#include "MainWindowFixture.h"

#include "FlexGrid.h"
#include "Form1.h"
#include "Form_com_select.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>

MainWindowFixture::MainWindowFixture(const QStringList& emulatorArgs, bool load,
                                     EmulatorProcess::Pacing pacing)
    : LinkFixture(emulatorArgs, false, pacing) {
    // The hook turns the window's program end into the programEnded flag and gives its printer an
    // empty output file name.
    startup.setPrepareMainWindow([this](Form1& form1) {
        form1.setEndProgram([this] { programEnded = true; });
        form1.printer().setOutputFile(QString());
    });
    if (load)
        connectThroughPortChoice();
}

void MainWindowFixture::connectThroughPortChoice() {
    Form_com_select* select = startup.Begin();
    select->Combo_com_select->setCurrentIndex(kPort);
    QTest::mouseClick(select->Command_ok, Qt::LeftButton);
}

bool MainWindowFixture::connectWith(const QStringList& controls) {
    for (const QString& line : controls)
        emulator.control(line);
    connectThroughPortChoice();
    return form1() && waitForFirstPass();
}

bool MainWindowFixture::waitForFirstPass(int timeoutMs) {
    return waitUntil([this] { return form1() && form1()->Command_configure->isVisible(); }, timeoutMs);
}

bool MainWindowFixture::waitUntil(const std::function<bool()>& cond, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        // With a timeout of 0, cond is still tested once before false is returned.
        if (deadline.hasExpired())
            return false;
        // Each round dispatches up to 20 ms of events and then sleeps 1 ms, so the deadline is
        // checked at least that often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(1);
    }
    return true;
}

void MainWindowFixture::ClickCell(FlexGrid* grid, int line, int column) {
    const QModelIndex index = grid->model()->index(line, column);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

void MainWindowFixture::onceWhen(std::function<bool()> cond, std::function<void()> action) {
    // Drops the slot of any earlier onceWhen, so only the newest condition and action stay on the
    // watcher.
    watcher.disconnect();
    QObject::connect(&watcher, &QTimer::timeout, [this, cond = std::move(cond), action = std::move(action)] {
        if (!cond())
            return;
        // The watcher is stopped before the action runs, so the action cannot run a second time
        // from a later tick.
        watcher.stop();
        action();
    });
    watcher.start(5);
}
