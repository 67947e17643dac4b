// The configuration screen against the emulator, reached as a user reaches it: the main window
// loaded through the port choice, "Configure" clicked, the password typed.
#include "Form1.h"
#include "Form_unit_select.h"
#include "MainWindowFixture.h"
#include "SerialPortControl.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// The emulator's passwords: level 1 is the user password at index 42.
const QString kLevel1 = QStringLiteral("1111");
const QString kLevel3 = QStringLiteral("3333");

// A main window on the emulator whose granted logins open the configuration screen.
struct ScreenFixture : MainWindowFixture {
    explicit ScreenFixture(const QStringList& emulatorArgs = {}, const QStringList& controls = {})
        : MainWindowFixture(emulatorArgs, false) {
        for (const QString& line : controls)
            emulator.control(line);
        connectThroughPortChoice();
        ready = form1() && waitForFirstPass();
        if (ready)
            Form_unit_select::InstallOn(*form1());
    }

    // Clicks "Configure" and types the password; returns the screen when one opened.
    QPointer<Form_unit_select> login(const QString& password) {
        prompts.expectInput(QStringLiteral("Please Enter password"), password);
        QTest::mouseClick(form1()->Command_configure, Qt::LeftButton);
        return openScreen();
    }

    static QPointer<Form_unit_select> openScreen() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* screen = qobject_cast<Form_unit_select*>(widget); screen && screen->isOpen())
                return screen;
        return nullptr;
    }

    // Lets the page guard of the last refresh run out.
    static void passPageGuard(Form_unit_select* screen) {
        waitUntil([&] { return !screen->Timer_page_Update.isActive(); }, 2000);
    }

    bool ready = false;
};

QString BoxText(Form_unit_select* screen, const char* name) {
    return screen->findChild<QLineEdit*>(QLatin1String(name))->text();
}

// The 43 exchanges of a full refresh in their order; flowAt20 and flowAt4 are the 4-20 mA flow
// indexes of the active curve.
QStringList RefreshRequests(const QString& flowAt20 = "R 025", const QString& flowAt4 = "R 026") {
    return {"R 052", "R 053", "R 054", "R 055",  "R 056", "R 029", "R 032", "R 035", "R 037",
            "R 040", "R 043", "R 044", "R 034",  "R 047", "R 126", "R 127", "R 113", "R 102",
            "R 103", "R 104", "R 105", flowAt20, flowAt4, "R 049", "R 048", "R 027", "R 028",
            "R 051", "R 050", "R 030", "R 044",  "R 114", "R 115", "R 109", "R 110", "R 111",
            "R 112", "R 042", "R 045", "R 046",  "R 058", "R 107", "R 108"};
}

bool IsSubsequence(const QStringList& wanted, const QStringList& log) {
    qsizetype at = 0;
    for (const QString& line : log)
        if (at < wanted.size() && line == wanted.at(at))
            ++at;
    return at == wanted.size();
}
} // namespace

class TestConfigScreen : public QObject {
    Q_OBJECT
private slots:
    void screenshots_data();
    void screenshots();
};

void TestConfigScreen::screenshots_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("file");
    QTest::newRow("base") << "base"
                          << "config-base.png";
    QTest::newRow("Vs") << "Vs"
                        << "config-vs.png";
    QTest::newRow("G") << "G"
                       << "config-g.png";
}

void TestConfigScreen::screenshots() {
    const QString folder = qEnvironmentVariable("KZ9_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("KZ9_SCREENSHOT_DIR is not set");
    QFETCH(QString, model);
    QFETCH(QString, file);
    ScreenFixture f({"--model", model});
    QVERIFY(f.ready);
    QPointer<Form_unit_select> screen = f.login(kLevel3);
    QVERIFY(screen);
    // One tick of the live readings fills the panel.
    QVERIFY(f.waitUntil([&] { return BoxText(screen, "Text_alarm").startsWith("Alarm:"); }, 5000));
    screen->raise();
    screen->activateWindow();
    QTest::qWait(300);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(screen->grab().save(QDir(folder).filePath(file)));
}

QTEST_MAIN(TestConfigScreen)
#include "tst_config_screen.moc"
