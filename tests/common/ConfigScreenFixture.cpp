/*
 * Helpers for tests of the configuration screen. RefreshRequests gives the expected read order,
 * and LastSetValue finds the latest set request for an index. OpenScreenFixture connects, opens
 * Form_unit_select at access level 2, stops its Timer1, waits for the page update timer to go
 * idle, keeps the requests made while opening and then clears the emulator log. reuse brings the
 * same screen back to that state between rows, and the choose and click helpers act on named child
 * widgets as a user would.
 */
#include "ConfigScreenFixture.h"

#include "Form1.h"
#include "SettingEdits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

QStringList RefreshRequests(const QString& flowAt20, const QString& flowAt4) {
    return {"R 052", "R 053", "R 054", "R 055",  "R 056", "R 029", "R 032", "R 035", "R 037",
            "R 040", "R 043", "R 044", "R 034",  "R 047", "R 126", "R 127", "R 113", "R 102",
            "R 103", "R 104", "R 105", flowAt20, flowAt4, "R 049", "R 048", "R 027", "R 028",
            "R 051", "R 050", "R 030", "R 044",  "R 114", "R 115", "R 109", "R 110", "R 111",
            "R 112", "R 042", "R 045", "R 046",  "R 058", "R 107", "R 108"};
}

int LastSetValue(const QStringList& requests, int index) {
    // The index is padded to three digits: 48 gives "S 048 ".
    const QString prefix = QStringLiteral("S %1 ").arg(index, 3, 10, QLatin1Char('0'));
    // The log is scanned from the end, so the latest set request wins; for "S 048  700" the text
    // after the prefix trims to 700.
    for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
        if (it->startsWith(prefix))
            return it->mid(prefix.size()).trimmed().toInt();
    }
    return -1;
}

OpenScreenFixture::OpenScreenFixture(const QStringList& emulatorArgs, const QStringList& controls,
                                     bool factory, EmulatorProcess::Pacing pacing,
                                     const std::function<void(OpenScreenFixture&)>& beforeConnect)
    : MainWindowFixture(emulatorArgs, false, pacing) {
    // Set before beforeConnect and the connection, so both run in the chosen mode.
    module->FactoryMode = factory;
    if (beforeConnect)
        beforeConnect(*this);
    // On failure screen stays null and ready() reports false.
    if (!connectWith(controls))
        return;
    module->AccessLevel = 2;
    screen = Form_unit_select::Open(*form1());
    if (!screen)
        return;
    // With Timer1 stopped, the only pending activity left is the page update timer, which is
    // awaited for up to 2 s; the null check ends the wait if the screen has closed.
    screen->Timer1.stop();
    waitUntil([this] { return !screen || !screen->Timer_page_Update.isActive(); }, 2000);
    // Captured before the log is cleared, so the requests made while opening stay available.
    openingRequests = requests();
    emulator.clearLog();
}

void OpenScreenFixture::reuse() {
    // A fresh ScriptedPrompts drops any expectations left from the previous row.
    prompts = ScriptedPrompts();
    emulator.control("clear");
    module->AccessLevel = 2;
    waitUntil([this] { return !screen || !screen->Timer_page_Update.isActive(); }, 2000);
    emulator.clearLog();
}

QLineEdit* OpenScreenFixture::box(const QString& name) const {
    return screen->findChild<QLineEdit*>(name);
}

QComboBox* OpenScreenFixture::list(const QString& name) const {
    return screen->findChild<QComboBox*>(name);
}

QCheckBox* OpenScreenFixture::check(const QString& name) const {
    return screen->findChild<QCheckBox*>(name);
}

QPushButton* OpenScreenFixture::button(const QString& name) const {
    return screen->findChild<QPushButton*>(name);
}

void OpenScreenFixture::choose(const QString& name, int position) {
    QComboBox* combo = list(name);
    combo->setCurrentIndex(position);
    // setCurrentIndex only signals a change, so activated is emitted directly to make a pick of
    // the entry already shown act too.
    emit combo->activated(position);
}

void OpenScreenFixture::choose(const QString& name, const QString& entry) {
    // An entry that is not found gives position -1, which clears the list's current entry.
    choose(name, list(name)->findText(entry));
}

bool OpenScreenFixture::click(const QString& name) {
    // The spy is made before the click so that an edit finishing at once is still caught; the
    // first argument of the first emission must be the box's name.
    QSignalSpy finished(screen->findChild<SettingEdits*>(), &SettingEdits::editFinished);
    QTest::mouseClick(box(name), Qt::LeftButton);
    return finished.wait(5000) && finished.first().first().toString() == name;
}
