// Start-up and exit as a user drives them: the port choice, the modem, the version read, "Exit".
#include "FlexGrid.h"
#include "Form1.h"
#include "Form_com_select.h"
#include "MainWindowFixture.h"
#include "SerialPortControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Each slot builds its own MainWindowFixture, so no port, setting or window carries over from one
// test to the next. QtTest runs each _data slot first, then the slot of the same name once per
// row.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void rememberedPort_data();
    void rememberedPort();
    void choiceIsStoredAsNumber();
    void enterIsOk_data();
    void enterIsOk();
    void firmwareVersionCut_data();
    void firmwareVersionCut();
    void portThatCannotBeOpened();
    void noneRunsWithoutPort();
    void modemConnectsFromPieces();
    void modemCancelled();
    void cancelBeforeOkEndsDiallingAtOnce();
    void exitSendsFarewellThenClosesPort();
    void exitThroughModemHangsUp();
};

// The rows fix the fallback rules for the stored port. Nothing stored, or a number past the list's
// 16 entries, selects index 1. Text that is not a number selects index 0, the NONE entry.
void TestStartup::rememberedPort_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("selected");
    QTest::newRow("nothing remembered") << QString() << 1;
    QTest::newRow("COM7") << "7" << 7;
    QTest::newRow("NONE") << "0" << 0;
    QTest::newRow("out of range") << "42" << 1;
    QTest::newRow("not a number") << "abc" << 0;
}

void TestStartup::rememberedPort() {
    QFETCH(QString, stored);
    QFETCH(int, selected);
    MainWindowFixture f({}, false);
    // A null string means the key is never written, so the first row tests a missing setting
    // rather than an empty one.
    if (!stored.isNull())
        f.settings.SaveSetting("Comm Setting", "Port", stored);
    Form_com_select* select = f.startup.Begin();
    QCOMPARE(select->Combo_com_select->currentIndex(), selected);
    // Index and text are checked together: index 0 must read NONE and index n must read COMn, so
    // the COM7 row must show "COM7" at index 7.
    QCOMPARE(select->Combo_com_select->currentText(),
             selected == 0 ? QString("NONE") : QString("COM%1").arg(selected));
    QCOMPARE(select->windowTitle(), QString("Com Select"));
    QCOMPARE(select->Combo_com_select->count(), 16);
}

// Port 7 is pointed at the emulator's device so that OK really opens a port. The setting must then
// hold the bare number "7", the same form rememberedPort stores and reads back.
void TestStartup::choiceIsStoredAsNumber() {
    MainWindowFixture f({}, false);
    f.ports.setOverride(7, f.emulator.devicePath());
    Form_com_select* select = f.startup.Begin();
    select->Combo_com_select->setCurrentIndex(7);
    QTest::mouseClick(select->Command_ok, Qt::LeftButton);
    QCOMPARE(f.settings.GetSetting("Comm Setting", "Port"), QString("7"));
    QCOMPARE(f.module->ComPort, 7);
    QVERIFY(f.module->MSComm1().PortOpen());
    // The next start offers the same port.
    Form_com_select next(*f.module);
    next.Load();
    QCOMPARE(next.Combo_com_select->currentText(), QString("COM7"));
}

void TestStartup::enterIsOk_data() {
    QTest::addColumn<QString>("focus"); // the control with the keyboard focus
    QTest::addColumn<bool>("connects");
    QTest::newRow("port list") << "Combo_com_select" << true;
    QTest::newRow("modem box") << "Check_use_modem" << true;
    QTest::newRow("OK") << "Command_ok" << true;
    // A button with the focus takes Enter itself.
    QTest::newRow("Cancel") << "Command_Cancel" << false;
}

// Enter goes to whichever control holds the focus. Because Command_ok is the default button,
// Return from the list or the modem box presses OK.
void TestStartup::enterIsOk() {
    QFETCH(QString, focus);
    QFETCH(bool, connects);
    MainWindowFixture f({}, false);
    Form_com_select* select = f.startup.Begin();
    select->Combo_com_select->setCurrentIndex(LinkFixture::kPort);
    // Focus is only given within an active window, so the test waits for activation before moving
    // it. QTRY_COMPARE polls because the focus change arrives through the event loop.
    select->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(select));
    QWidget* focused = select->findChild<QWidget*>(focus);
    focused->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), focused);
    QVERIFY(select->Command_ok->isDefault());
    QTest::keyClick(focused, Qt::Key_Return);
    // With Cancel focused, Return presses Cancel itself: CmdCancel is set, no main form is made
    // and no request reaches the meter.
    if (!connects) {
        QCOMPARE(select->CmdCancel, kTrue);
        QVERIFY(!f.form1());
        QCOMPARE(f.requests(), QStringList());
        return;
    }
    QVERIFY(f.form1() && f.form1()->isVisible());
    QCOMPARE(f.module->ComPort, LinkFixture::kPort);
    QCOMPARE(f.module->UseModem, kFalse);
    // R 023 is the version read, the first request once the port is open.
    QCOMPARE(f.requests().first(), QString("R 023"));
}

// Each row gives the meter's reply to the version read, the FirmwareVersion kept and the last
// filled row of the parameter list. Example: "R 23 KZ9 Vs 4.12 B" keeps " KZ9 Vs 4.12 ", dropping
// the echo "R 23" and the final "B" but keeping the blanks. With the marker at the very end, "R 23
// v4 KZ9 Vs" keeps " v4 KZ9 V", losing that last character.
void TestStartup::firmwareVersionCut_data() {
    QTest::addColumn<QString>("meterReply");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("lastListed");
    QTest::addColumn<int>("lastLine");
    QTest::newRow("Vs marker inside") << "R 23 KZ9 Vs 4.12 B"
                                      << " KZ9 Vs 4.12 "
                                      << "ZRO lapsed time" << 148;
    QTest::newRow("marker at the last character") << "R 23 v4 KZ9 Vs"
                                                  << " v4 KZ9 V"
                                                  << "TotE (1crv)" << 138;
    QTest::newRow("Vr marker") << "R 23 KZ9 Vr 2.0 "
                               << " KZ9 Vr 2.0"
                               << "CRC" << 132;
    QTest::newRow("S marker") << "R 23 KZ9 S 3.1 A"
                              << " KZ9 S 3.1 "
                              << "Crc" << 134;
    QTest::newRow("G marker") << "R 23 KZ9 G 1.7 A"
                              << " KZ9 G 1.7 "
                              << "CRC" << 134;
    // A lower-case marker cuts the version the same way. Yet the list ends at row 138 with "TotE
    // (1crv)", as with the marker at the end and as when no version is read at all.
    QTest::newRow("marker in other case") << "R 23 kz9 vs 4.1 A"
                                          << " kz9 vs 4.1 "
                                          << "TotE (1crv)" << 138;
}

void TestStartup::firmwareVersionCut() {
    QFETCH(QString, meterReply);
    QFETCH(QString, version);
    QFETCH(QString, lastListed);
    QFETCH(int, lastLine);
    // --reply makes the emulator answer index 23 with the row's text, echo included.
    MainWindowFixture f({"--reply", "23 " + meterReply}, false);
    f.connectThroughPortChoice();
    QCOMPARE(f.requests().first(), QString("R 023"));
    QCOMPARE(f.module->FirmwareVersion, version);
    FlexGrid* grid = f.form1()->MSFlexGrid2;
    QCOMPARE(grid->TextMatrix(lastLine, 1), lastListed);
    // An empty next row shows the list stops exactly at lastLine, not merely that it reaches it.
    QCOMPARE(grid->TextMatrix(lastLine + 1, 1), QString());
    // The title carries no error part when the port opened, unlike in portThatCannotBeOpened.
    QCOMPARE(f.form1()->windowTitle(), "Form Entry, " + Form1::GetSoftwareVersion());
}

void TestStartup::portThatCannotBeOpened() {
    MainWindowFixture f({}, false);
    // The chosen port is pointed at a path that cannot exist, so opening fails while the choice
    // itself is valid.
    f.ports.setOverride(LinkFixture::kPort, "/nonexistent/ttyKZ9");
    Form_com_select* select = f.startup.Begin();
    select->Combo_com_select->setCurrentIndex(LinkFixture::kPort);
    QTest::mouseClick(select->Command_ok, Qt::LeftButton);
    QVERIFY(f.form1()->isVisible());
    QVERIFY(!f.module->MSComm1().PortOpen());
    // Said where the user looks once the port choice window has gone.
    const QString title = f.form1()->windowTitle();
    // COM3 in the message is LinkFixture::kPort, the index chosen above.
    QVERIFY2(title.startsWith("Form Entry, " + Form1::GetSoftwareVersion() + " - Could not open COM3: "),
             qPrintable(title));
    // The version read failed as against a silent meter, and the list keeps its base rows.
    QVERIFY(f.module->FirmwareVersion.isEmpty());
    QCOMPARE(f.form1()->MSFlexGrid2->TextMatrix(138, 1), QString("TotE (1crv)"));
    // An empty emulator log shows that no request left the program after the failed open.
    QVERIFY(f.emulator.log().isEmpty());
}

// Choosing NONE stores "0" and still shows the main window, with no port opened and so no version
// read.
void TestStartup::noneRunsWithoutPort() {
    MainWindowFixture f({}, false);
    Form_com_select* select = f.startup.Begin();
    select->Combo_com_select->setCurrentIndex(0);
    QTest::mouseClick(select->Command_ok, Qt::LeftButton);
    QCOMPARE(f.settings.GetSetting("Comm Setting", "Port"), QString("0"));
    QVERIFY(f.form1()->isVisible());
    QVERIFY(!f.module->MSComm1().PortOpen());
    QVERIFY(f.module->FirmwareVersion.isEmpty());
}

void TestStartup::modemConnectsFromPieces() {
    MainWindowFixture f({"--modem"}, false);
    // The expected prompt fixes its title, the typed number and its message. The default it
    // offered, "5550100", and the single beep are checked after the run.
    f.prompts.expectInput("Please Enter Phone Number", "5551234", QString("Enter Phone Number to dial"));
    Form_com_select* select = f.startup.Begin();
    QStringList shown;
    // Every text Text_info takes is collected, since each dialling message is replaced by the next
    // before the test can look.
    connect(select->Text_info, &QLineEdit::textChanged, [&](const QString& text) { shown << text; });
    select->Combo_com_select->setCurrentIndex(LinkFixture::kPort);
    select->Check_use_modem->setChecked(true);
    QTest::mouseClick(select->Command_ok, Qt::LeftButton);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.prompts.history().first().defaultText, QString("5550100"));
    QCOMPARE(f.prompts.beeps(), 1);
    QCOMPARE(shown.first(), QString("Dialing 5551234..."));
    QVERIFY(shown.at(1).contains("CONNECT"));
    // The log must begin with the dial and only then the version read, so no request went out
    // before dialling.
    QVERIFY2(f.emulator.log().startsWith("ATDT5551234\rR 023\r"), f.emulator.log().left(60).constData());
    QVERIFY(!f.module->FirmwareVersion.isEmpty());
}

void TestStartup::modemCancelled() {
    MainWindowFixture f({"--modem"}, false);
    Form_com_select* select = f.startup.Begin();
    // The answer function clicks nothing at once: it queues a Cancel click 100 ms later, so Cancel
    // lands while the modem is dialling. Tying the timer to the button drops it if the button is
    // gone.
    f.prompts.expectInput("Please Enter Phone Number", [select] {
        QTimer::singleShot(100, select->Command_Cancel,
                           [select] { QTest::mouseClick(select->Command_Cancel, Qt::LeftButton); });
        return QString("5551234");
    });
    select->Combo_com_select->setCurrentIndex(LinkFixture::kPort);
    select->Check_use_modem->setChecked(true);
    QTest::mouseClick(select->Command_ok, Qt::LeftButton);
    // No beep is expected when the dial is cancelled, unlike the connected case.
    QCOMPARE(f.prompts.beeps(), 0);
    // Start-up went on: the version read got nothing and the list keeps its base rows.
    QVERIFY(f.module->FirmwareVersion.isEmpty());
    QCOMPARE(f.form1()->MSFlexGrid2->TextMatrix(138, 1), QString("TotE (1crv)"));
    // The dial is aborted and the modem hung up, so the version read reaches no meter.
    QVERIFY2(f.emulator.log().startsWith("ATDT5551234\r\rATH\rR 023\rR 023\r"), f.emulator.log().left(60));
}

// Cancel is clicked before OK. The main form must then be visible as soon as OK's click returns,
// with the empty number dialled.
void TestStartup::cancelBeforeOkEndsDiallingAtOnce() {
    MainWindowFixture f({"--modem", "--silent"}, false);
    f.prompts.expectInput("Please Enter Phone Number", "");
    Form_com_select* select = f.startup.Begin();
    select->Combo_com_select->setCurrentIndex(LinkFixture::kPort);
    select->Check_use_modem->setChecked(true);
    QTest::mouseClick(select->Command_Cancel, Qt::LeftButton);
    QTest::mouseClick(select->Command_ok, Qt::LeftButton);
    QVERIFY(f.form1()->isVisible());
    // An empty number is dialled as it stands.
    QVERIFY(f.emulator.log().startsWith("ATDT\r"));
}

// The default fixture connects and runs fully; Command3 ends the program. The farewell "S 24 ?"
// must be the last thing the meter received, with the port closed after it.
void TestStartup::exitSendsFarewellThenClosesPort() {
    MainWindowFixture f;
    QVERIFY(f.waitForFirstPass());
    QTest::mouseClick(f.form1()->Command3, Qt::LeftButton);
    QVERIFY(f.programEnded);
    QVERIFY(!f.module->MSComm1().PortOpen());
    QVERIFY(f.emulator.log().endsWith("S 24 ?\r"));
}

void TestStartup::exitThroughModemHangsUp() {
    MainWindowFixture f({"--modem"}, false);
    f.prompts.expectInput("Please Enter Phone Number", "5551234");
    Form_com_select* select = f.startup.Begin();
    select->Combo_com_select->setCurrentIndex(LinkFixture::kPort);
    select->Check_use_modem->setChecked(true);
    QTest::mouseClick(select->Command_ok, Qt::LeftButton);
    // The first pass must finish over the modem before Exit is pressed; here the farewell is
    // followed by ATH.
    QVERIFY(f.waitForFirstPass());
    QTest::mouseClick(f.form1()->Command3, Qt::LeftButton);
    QVERIFY(f.programEnded);
    QVERIFY(!f.module->MSComm1().PortOpen());
    // The hang-up is written and the port closed at once; the meter sees it a moment later.
    QVERIFY(MainWindowFixture::waitUntil([&] { return f.emulator.log().endsWith("S 24 ?\rATH\r"); }));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
