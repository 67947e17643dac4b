// The RS485 window against the emulator, opened as a user opens it from the configuration screen:
// the exact requests the meter receives and the exact texts the window shows.
#include "Form1.h"
#include "Form_rs485.h"
#include "Form_unit_select.h"
#include "LinkHold.h"
#include "ScreenWindowsFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// The order in which the window reads on load. 124 is read before 123.
const QStringList kLoadRequests{"R 121", "R 122", "R 124", "R 123", "R 125", "R 039"};

struct Rs485Fixture : ScreenWindowsFixture {
    explicit Rs485Fixture(const QStringList& emulatorArgs = {},
                          EmulatorProcess::Pacing pacing = EmulatorProcess::Pacing::Fast)
        : ScreenWindowsFixture(emulatorArgs, 2, pacing) {}

    // "RS485" on the screen; the window once its load has ended.
    Form_rs485* open() {
        // Null when the awaited window did not appear or is not a Form_rs485.
        return qobject_cast<Form_rs485*>(clickAndAwait(screen->Command_rs485, "Form_rs485"));
    }
    // A user's choice of a list entry: the list moves to it and reports it chosen.
    static void choose(QComboBox* list, int position) {
        list->setCurrentIndex(position);
        // setCurrentIndex alone does not emit activated, because Qt emits it only for user
        // interaction. It is emitted here so the window reacts as it would to a click.
        emit list->activated(position);
    }
    bool clickAddress(Form_rs485* window) {
        QTest::mouseClick(window->Text_ID, Qt::LeftButton);
        // True once the window has no exchange left running after the click on the address box.
        return awaitIdle(window);
    }
    static void waitGuard(Form_rs485* window) {
        // Timer1 running marks the guard after the load. This waits up to 2000 ms for it to stop,
        // before writes are allowed.
        waitUntil([&] { return !window->Timer1.isActive(); }, 2000);
    }
};

// Reads the lists in the order baud, parity, data, stop, bus. A list with no current entry
// contributes its placeholder, such as "Baud=".
QStringList ListTexts(Form_rs485* w) {
    QStringList texts;
    for (QComboBox* list : {w->Combo_baud, w->Combo_parity, w->Combo_data, w->Combo_stop, w->Combo_bus_type})
        texts << (list->currentIndex() < 0 ? list->placeholderText() : list->currentText());
    return texts;
}

bool Gone(const QPointer<Form_rs485>& window) {
    return ScreenWindowsFixture::gone(window.data());
}
} // namespace

class TestRs485 : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { m_fixtures.clear(); }
    void load_data();
    void load();
    void loadAtLinePace();
    void slowLoadSendsNoSetRequest();
    void listWrites_data();
    void listWrites();
    void addressEdit_data();
    void addressEdit();
    void exitLowersHoldAndReopenReadsAfresh_data();
    void exitLowersHoldAndReopenReadsAfresh();
    void secondOpeningBringsForward();
    void screenClosedDuringLoad();
    void exitInsideAnExchange_data();
    void exitInsideAnExchange();
    void openedWhileAnExchangeWaits();
    void screenshot();

private:
    // The fixture of the next test, its live readings stopped so that the log holds only what the
    // window sends.
    Rs485Fixture& fixture() {
        // Every test gets the same fixture, built with no emulator arguments.
        Rs485Fixture& f = m_fixtures.get({});
        // Stopped again for each test, so the log holds only what the window sends.
        f.stopLiveReadings();
        return f;
    }

    SharedFixture<Rs485Fixture> m_fixtures;
};

void TestRs485::load_data() {
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("address");
    QTest::newRow("factory settings")
        << QStringList{"set 39 0012"} << kLoadRequests
        << QStringList{"Baud=9600", "Parity=none", "Data bit=8", "Stop bit=1", "Bus=Modbus"} << "Id=12";
    QTest::newRow("baud code 3") << QStringList{"set 121 3", "set 125 4"} << kLoadRequests
                                 << QStringList{"Baud=2400", "Parity=none", "Data bit=8", "Stop bit=1",
                                                "Bus=Devicenet"}
                                 << "Id=1";
    // With no reply to the first read the load stops there: one request is sent, every list shows
    // its placeholder and the address is empty.
    QTest::newRow("no reply to the first read")
        << QStringList{"drop 121"} << QStringList{"R 121"}
        << QStringList{"Baud=", "Parity bit=", "Data bit=", "Stop bit=", "Bus="} << "Id=";
    // A missing or unknown value leaves its list unchosen, never on a made-up first entry.
    QTest::newRow("later replies missing")
        << QStringList{"drop 124", "set 123 7", "drop 39"} << kLoadRequests
        << QStringList{"Baud=9600", "Parity=none", "Data bit=", "Stop bit=", "Bus=Modbus"} << "Id=";
}

void TestRs485::load() {
    QFETCH(QStringList, controls);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, texts);
    QFETCH(QString, address);
    Rs485Fixture& f = fixture();
    QVERIFY(f.ready());
    for (const QString& line : controls)
        QVERIFY(f.emulator.control(line));
    Form_rs485* window = f.open();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QString("Configure RS485"));
    QCOMPARE(f.requests(), requests);
    QCOMPARE(ListTexts(window), texts);
    QCOMPARE(window->Text_ID->text(), address);
    // Held from the opening until Exit, whatever the load found.
    QCOMPARE(f.module->LinkBusy, kTrue);
    // Opening the window raised no prompt, whatever the load found.
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
}

void TestRs485::loadAtLinePace() {
    // A busy machine can stretch a paced reply past the 200 ms time-out; run on demand.
    if (qEnvironmentVariableIsEmpty("KZ9_LINE_PACE"))
        QSKIP("KZ9_LINE_PACE is not set");
    // Paced replies follow line timing rather than the fast default.
    Rs485Fixture f({}, EmulatorProcess::Pacing::Paced);
    QVERIFY(f.ready());
    f.stopLiveReadings();
    Form_rs485* window = f.open();
    QVERIFY(window);
    QCOMPARE(f.requests(), kLoadRequests);
    QCOMPARE(ListTexts(window),
             (QStringList{"Baud=9600", "Parity=none", "Data bit=8", "Stop bit=1", "Bus=Modbus"}));
    QCOMPARE(window->Text_ID->text(), QString("Id=1"));
    // Waits out the guard first; a choice made inside the guard would send nothing.
    f.waitGuard(window);
    f.emulator.clearLog();
    Rs485Fixture::choose(window->Combo_stop, 1);
    QVERIFY(f.awaitIdle(window));
    // Choosing stop entry 1 writes " 1" to 124 and reads it back, and the list shows "Stop bit=2".
    QCOMPARE(f.requests(), (QStringList{"S 124  1", "R 124"}));
    QCOMPARE(window->Combo_stop->currentText(), QString("Stop bit=2"));
}

void TestRs485::slowLoadSendsNoSetRequest() {
    Rs485Fixture& f = fixture();
    QVERIFY(f.ready());
    // Four reads of 150 ms each: the load outlasts its 500 ms guard.
    for (const char* index : {"121", "122", "124", "123"})
        f.emulator.control(QStringLiteral("delay %1 150").arg(index));
    // A choice made while the load runs is not taken: the list goes back to the meter's value.
    QPointer<Form_rs485> window;
    // At R 124, the third read, the window exists but its load is still running. Baud entry 4 is
    // chosen at that point.
    f.onceWhen([&] { return f.requests().contains("R 124"); },
               [&] {
                   window = ScreenWindowsFixture::window<Form_rs485>("Form_rs485");
                   Rs485Fixture::choose(window->Combo_baud, 4);
               });
    QVERIFY(f.open());
    QVERIFY(window);
    // Gives the guard time to lapse before the log and the list are checked.
    QTest::qWait(100);
    QCOMPARE(f.requests(), kLoadRequests);
    // The baud choice made during the load was not written; the list shows the meter's value
    // again.
    QCOMPARE(window->Combo_baud->currentText(), QString("Baud=9600"));
    QVERIFY(!window->Timer1.isActive());
}

void TestRs485::listWrites_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("shown");
    QTest::newRow("bus Devicenet") << "Combo_bus_type" << 4 << "" << QStringList{"S 125  4", "R 125"}
                                   << "Bus=Devicenet";
    // Choosing the entry already shown still writes it and reads it back.
    QTest::newRow("entry already shown")
        << "Combo_baud" << 1 << "" << QStringList{"S 121  1", "R 121"} << "Baud=9600";
    // The read-back answers 1 instead of the 0 written, and the list follows the meter:
    // "Parity=even".
    QTest::newRow("meter keeps its own")
        << "Combo_parity" << 0 << "reply 122 R 122 1" << QStringList{"S 122  0", "R 122"} << "Parity=even";
    // Without a read-back the list is left unchosen rather than on the written entry.
    QTest::newRow("no read-back") << "Combo_data" << 0 << "drop 123" << QStringList{"S 123  0", "R 123"}
                                  << "Data bit=";
}

void TestRs485::listWrites() {
    QFETCH(QString, list);
    QFETCH(int, position);
    QFETCH(QString, control);
    QFETCH(QStringList, requests);
    QFETCH(QString, shown);
    Rs485Fixture& f = fixture();
    QVERIFY(f.ready());
    Form_rs485* window = f.open();
    QVERIFY(window);
    auto* combo = window->findChild<QComboBox*>(list);
    // Within the guard a choice sends nothing.
    f.emulator.clearLog();
    // Right after opening the guard is still running.
    QVERIFY(window->Timer1.isActive());
    const int before = combo->currentIndex();
    // Picks an entry other than the one the row writes later, wrapping at the end. For example,
    // position 0 gives 1.
    Rs485Fixture::choose(combo, (position + 1) % combo->count());
    QVERIFY(f.awaitIdle(window));
    QCOMPARE(f.requests(), QStringList());
    // The refused choice is undone, so the list keeps the value it showed before.
    QCOMPARE(combo->currentIndex(), before);

    f.waitGuard(window);
    if (!control.isEmpty())
        QVERIFY(f.emulator.control(control));
    Rs485Fixture::choose(combo, position);
    QVERIFY(f.awaitIdle(window));
    // Lets a late read-back land before the log is compared.
    QTest::qWait(50);
    QCOMPARE(f.requests(), requests);
    QCOMPARE(combo->currentIndex() < 0 ? combo->placeholderText() : combo->currentText(), shown);
}

void TestRs485::addressEdit_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QString>("refusal"); // the message after the beep
    // "07" is sent exactly as typed, leading zero kept, and read back as "ID=07".
    QTest::newRow("as typed") << "07"
                              << "" << QStringList{"S 039 07", "R 039"} << "ID=07" << 0 << QString();
    QTest::newRow("no read-back") << "12"
                                  << "drop 39 2" << QStringList{"S 039 12", "R 039"} << "ID=" << 0
                                  << QString();
    // An empty answer counts as a cancel: nothing is sent and the load's "Id=1" stays.
    QTest::newRow("cancelled") << ""
                               << "" << QStringList{} << "Id=1" << 0 << QString();
    QTest::newRow("not a number") << "x7"
                                  << "" << QStringList{} << "Id=1" << 1
                                  << "Not a number. Nothing was sent to the meter.";
    // A carriage return in the input causes one beep and no message, and nothing is sent.
    QTest::newRow("control character") << "7\r125 0"
                                       << "" << QStringList{} << "Id=1" << 1 << QString();
}

void TestRs485::addressEdit() {
    QFETCH(QString, typed);
    QFETCH(QString, control);
    QFETCH(QStringList, requests);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    QFETCH(QString, refusal);
    Rs485Fixture& f = fixture();
    QVERIFY(f.ready());
    Form_rs485* window = f.open();
    QVERIFY(window);
    f.emulator.clearLog();
    if (!control.isEmpty())
        QVERIFY(f.emulator.control(control));
    f.prompts.expectInput("Enter Meter address", typed, QString("Meter Address"));
    if (!refusal.isEmpty())
        f.prompts.expectMessage(refusal);
    QVERIFY(f.clickAddress(window));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.requests(), requests);
    QCOMPARE(window->Text_ID->text(), shown);
    QCOMPARE(f.prompts.beeps(), beeps);
}

void TestRs485::exitLowersHoldAndReopenReadsAfresh_data() {
    QTest::addColumn<bool>("byFrame");
    QTest::newRow("Exit") << false;
    QTest::newRow("window frame") << true;
}

void TestRs485::exitLowersHoldAndReopenReadsAfresh() {
    QFETCH(bool, byFrame);
    Rs485Fixture& f = fixture();
    QVERIFY(f.ready());
    QPointer<Form_rs485> window = f.open();
    QVERIFY(window);
    if (byFrame)
        QVERIFY(window->close());
    else
        QTest::mouseClick(window->Command_exit, Qt::LeftButton);
    // Both ways of closing destroy the window and release the link it held since opening.
    QVERIFY(Gone(window));
    QCOMPARE(f.module->LinkBusy, kFalse);

    // Changing the baud while the window is closed shows that a reopening reads the meter again:
    // code 0 shows "Baud=19200".
    QVERIFY(f.emulator.control("set 121 0"));
    f.emulator.clearLog();
    window = f.open();
    QVERIFY(window);
    QCOMPARE(f.requests(), kLoadRequests);
    QCOMPARE(window->Combo_baud->currentText(), QString("Baud=19200"));
}

void TestRs485::secondOpeningBringsForward() {
    Rs485Fixture& f = fixture();
    QVERIFY(f.ready());
    Form_rs485* window = f.open();
    QVERIFY(window);
    f.emulator.clearLog();
    // A second opening returns the same window, sends nothing and adds no second link hold.
    QCOMPARE(f.open(), window);
    QCOMPARE(f.requests(), QStringList());
    QCOMPARE(f.form1()->findChildren<Form_rs485*>().size(), 1);
    QCOMPARE(LinkHold::Count(*f.module), 1);
}

void TestRs485::screenClosedDuringLoad() {
    Rs485Fixture& f = fixture();
    QVERIFY(f.ready());
    // The delay on 123 keeps the load inside an exchange while the screen exits.
    f.emulator.control("delay 123 150");
    // Closes the whole configuration screen, not the RS485 window, once R 123 is out.
    f.onceWhen([&] { return f.requests().contains("R 123"); }, [&] { f.screen->Exit(); });
    QTest::mouseClick(f.screen->Command_rs485, Qt::LeftButton);
    // Waits until the delayed read has been logged.
    QVERIFY(f.waitUntil([&] { return f.requests().contains("R 123"); }, 5000));
    QVERIFY(ScreenWindowsFixture::gone(f.form1()->findChild<Form_rs485*>()));
    QCOMPARE(f.module->LinkBusy, kFalse);
    QCOMPARE(LinkHold::Count(*f.module), 0);
    // The load stopped after the exit, before its bus read, and left no hold behind.
    QVERIFY(!f.requests().contains("R 125"));
}

void TestRs485::exitInsideAnExchange_data() {
    // Reuses the fixture's shared rows, so every window runs the same cases.
    ScreenWindowsFixture::exitInsideAnExchange_data();
}

void TestRs485::exitInsideAnExchange() {
    Rs485Fixture& f = fixture();
    QVERIFY(f.ready());
    Form_rs485* window = f.open();
    QVERIFY(window);
    f.exitInsideAnExchange(window, window->Command_exit);
}

void TestRs485::openedWhileAnExchangeWaits() {
    Rs485Fixture& f = fixture();
    QVERIFY(f.ready());
    f.stopLiveReadings();
    // The RS485 click lands while the refresh is inside its exchange, once R 052 has been logged.
    QVERIFY(f.clickInside(f.screen->Command_refresh, "R 052", f.screen->Command_rs485));
    Form_rs485* window = ScreenWindowsFixture::window<Form_rs485>("Form_rs485");
    QVERIFY(window && ScreenWindowsFixture::awaitIdle(window));
    // The refresh runs to its end before the window's first read.
    QCOMPARE(f.requests(), RefreshRequests() + kLoadRequests);
    // The window still loads the meter's values after waiting behind the refresh.
    QCOMPARE(window->Combo_baud->currentText(), QString("Baud=9600"));
}

void TestRs485::screenshot() {
    const QString folder = qEnvironmentVariable("KZ9_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("KZ9_SCREENSHOT_DIR is not set");
    Rs485Fixture& f = fixture();
    QVERIFY(f.ready());
    Form_rs485* window = f.open();
    QVERIFY(window);
    // Gives the window time to paint before it is grabbed.
    QTest::qWait(300);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(window->grab().save(QDir(folder).filePath("rs485.png")));
}

QTEST_MAIN(TestRs485)
#include "tst_rs485.moc"
