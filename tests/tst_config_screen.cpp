// The configuration screen against the emulator, reached as a user reaches it: the main window
// loaded through the port choice, "Configure" clicked, the password typed.
#include "ConfigLayout.h"
#include "ConfigScreenFixture.h"
#include "FlexGrid.h"
#include "Form1.h"
#include "Form_unit_select.h"
#include "LiveScan.h"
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
// The level 3 password. login_data expects it to grant AccessLevel 3, and most cases log in with
// it.
const QString kLevel3 = QStringLiteral("3333");

// A main window on the emulator whose granted logins open the configuration screen.
struct ScreenFixture : MainWindowFixture {
    // The emulator arguments go to MainWindowFixture with false as its second argument, and the
    // controls are passed to connectWith. Form_unit_select is installed on the main window only
    // when that connection succeeds, which is why every case checks ready before it logs in.
    explicit ScreenFixture(const QStringList& emulatorArgs = {}, const QStringList& controls = {})
        : MainWindowFixture(emulatorArgs, false) {
        ready = connectWith(controls);
        if (ready)
            Form_unit_select::InstallOn(*form1());
    }

    // Clicks "Configure" and types the password, expecting the message that follows when one is
    // given; returns the screen when one opened.
    QPointer<Form_unit_select> login(const QString& password, const QString& message = {}) {
        // The expectations are queued before the click because the click itself raises the
        // password prompt. Cases call prompts.done() afterwards to see that each expectation was
        // met.
        prompts.expectInput(QStringLiteral("Please Enter password"), password);
        // An empty message means the login is expected to succeed, so no message box is queued.
        if (!message.isEmpty())
            prompts.expectMessage(message);
        QTest::mouseClick(form1()->Command_configure, Qt::LeftButton);
        // The screen is looked up among the top-level widgets after the click, so a refused login
        // yields a null pointer.
        return openScreen();
    }

    // Returns the first top-level Form_unit_select whose isOpen() is true. A screen that is closed
    // but not yet deleted does not count, which lets closedWhileWaiting check that nothing is left
    // open.
    static QPointer<Form_unit_select> openScreen() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* screen = qobject_cast<Form_unit_select*>(widget); screen && screen->isOpen())
                return screen;
        // Null when no screen is open, as after a wrong password or a silent meter.
        return nullptr;
    }

    // Lets the page guard of the last refresh run out.
    static void passPageGuard(Form_unit_select* screen) {
        // Waits up to 2000 ms for Timer_page_Update to stop. A refresh clicked while that timer
        // runs sends no requests, as refreshExchangesAndPageGuard shows, so cases that count a
        // refresh's requests call this first.
        waitUntil([&] { return !screen->Timer_page_Update.isActive(); }, 2000);
    }

    // Set once, in the constructor, from the result of connectWith.
    bool ready = false;
};

// Finds the QLineEdit child with that object name and returns its text, so table rows can name
// boxes as strings.
QString BoxText(Form_unit_select* screen, const char* name) {
    return screen->findChild<QLineEdit*>(QLatin1String(name))->text();
}

// True when every line of wanted appears in log in the same order, with any other lines allowed
// between them. Example: wanted {A, C} against log {A, B, C} advances at on A and on C and returns
// true. Against {C, A}, at only reaches 1, on A, and the result is false. An empty wanted list
// gives true.
bool IsSubsequence(const QStringList& wanted, const QStringList& log) {
    qsizetype at = 0;
    for (const QString& line : log)
        if (at < wanted.size() && line == wanted.at(at))
            ++at;
    return at == wanted.size();
}
} // namespace

// Each private slot is a Qt Test case. A slot ending in _data fills the row table for the case of
// the same name, which then runs once per row and reads the columns with QFETCH.
class TestConfigScreen : public QObject {
    Q_OBJECT
private slots:
    void login_data();
    void login();
    void loginOnSilentMeter();
    void levelReplyLost();
    void secondLoginKeepsOneScreen();
    void scanStaysOffWhileOpen_data();
    void scanStaysOffWhileOpen();
    void refreshExchangesAndPageGuard();
    void boxTexts_data();
    void boxTexts();
    void flowCodeWithoutListEntry();
    void modelRules_data();
    void modelRules();
    void gasCurveAtOpening_data();
    void gasCurveAtOpening();
    void openingWithoutGasCurveReply();
    void droppedReplyKeepsBoxAndList();
    void livePanel_data();
    void livePanel();
    void accessLevelOneHidesCalibrationBoxes();
    void closedWhileWaiting_data();
    void closedWhileWaiting();
    void printTellsWhereThePdfIs();
    void waitMessageBlinks();
    void configIndexList();
    void layoutKeepsDesignEdges_data();
    void layoutKeepsDesignEdges();
    void screenshots_data();
    void screenshots();
};

// Two rows use valid passwords and the level each grants. The other two are refusals that must
// leave AccessLevel at 0; the cancelled prompt is modelled as an empty typed text.
void TestConfigScreen::login_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("level");
    QTest::newRow("level 3") << kLevel3 << 3;
    QTest::newRow("level 1") << kLevel1 << 1;
    QTest::newRow("wrong password") << "4711" << 0;
    QTest::newRow("cancelled prompt") << "" << 0;
}

void TestConfigScreen::login() {
    QFETCH(QString, password);
    QFETCH(int, level);
    ScreenFixture f;
    QVERIFY(f.ready);
    f.emulator.clearLog();
    // Level 0 rows expect the "Invalid Password" box, and the others expect no message at all.
    QPointer<Form_unit_select> screen = f.login(password, level == 0 ? "Invalid Password" : "");
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));

    // The password goes out as typed, also when the prompt was cancelled, then the level is read.
    const QStringList requests = f.requests();
    QVERIFY(requests.size() >= 2);
    // The first request carries the typed text verbatim, so a cancelled prompt sends "S 024 " with
    // nothing after it. The level read R 017 comes directly after.
    QCOMPARE(requests.mid(0, 2), (QStringList{"S 024 " + password, "R 017"}));
    QCOMPARE(f.module->AccessLevel, level);
    QCOMPARE(bool(screen), level != 0);
    // The scan stays off while the screen is open and runs again after a refusal.
    QCOMPARE(f.form1()->Timer3.isActive(), level == 0);
    if (screen) {
        QVERIFY(screen->isVisible());
        QCOMPARE(screen->windowTitle(), QString("KZ9 Configuration"));
        QCOMPARE(f.form1()->Command_configure->text(), QString("Configure"));
        // Timer1 is already running when login() returns the opened screen.
        QVERIFY(screen->Timer1.isActive());
    }
}

// With the emulator silent, the login shows "No response detected" with OK and Cancel buttons and
// opens no screen. The scan is running again afterwards.
void TestConfigScreen::loginOnSilentMeter() {
    ScreenFixture f;
    QVERIFY(f.ready);
    f.emulator.control("silent on");
    QVERIFY(!f.login(kLevel3, "No response detected"));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.prompts.history().last().buttons, Prompts::Buttons::OkCancel);
    QVERIFY(f.form1()->Timer3.isActive());
}

void TestConfigScreen::levelReplyLost() {
    ScreenFixture f;
    QVERIFY(f.ready);
    // The meter takes the password and grants level 3, but both replies to the level read are lost.
    QVERIFY(f.emulator.control("drop 17 2"));
    f.emulator.clearLog();
    QVERIFY(!f.login(kLevel3, "No response detected"));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.prompts.history().last().buttons, Prompts::Buttons::OkCancel);
    // No screen opens, and the level the meter may have granted is closed before the box shows.
    const QStringList requests = f.requests();
    // The two R 017 entries show the level read is tried a second time after the first lost reply.
    // The fourth request, S 24 ?, follows the second loss.
    QCOMPARE(requests.mid(0, 4), (QStringList{"S 024 " + kLevel3, "R 017", "R 017", "S 24 ?"}));
    // RefreshRequests().first() is where a refresh starts, so its absence shows the opening never
    // reached a refresh.
    QVERIFY(!requests.contains(RefreshRequests().first()));
    QCOMPARE(f.module->AccessLevel, 0);
    QCOMPARE(f.form1()->Command_configure->text(), QString("Configure"));
    QVERIFY(f.form1()->Timer3.isActive());
    // The meter agrees: its level is 0 (asked with the scan off, so that no pass comes between).
    f.form1()->Timer3.stop();
    QString reply;
    // Transact sends the raw request and fills reply. "R 17 0" confirms level 0 in the meter
    // itself, not only in AccessLevel.
    QVERIFY(f.module->Transact("R 017\r", reply));
    QCOMPARE(reply, QString("R 17 0"));
}

// Logging in while the screen is open hands back the same window. The second login sends only the
// password and the level read, adds no second Form_unit_select child, and leaves the scan stopped.
void TestConfigScreen::secondLoginKeepsOneScreen() {
    ScreenFixture f;
    QVERIFY(f.ready);
    QPointer<Form_unit_select> first = f.login(kLevel3);
    QVERIFY(first);
    f.emulator.clearLog();
    QPointer<Form_unit_select> second = f.login(kLevel3);
    QCOMPARE(second, first);
    // The count is of screens parented to the main window, so a duplicate opening would show as 2.
    QCOMPARE(f.form1()->findChildren<Form_unit_select*>().size(), 1);
    // The login's own exchanges only: no second opening.
    QCOMPARE(f.requests(), (QStringList{"S 024 " + kLevel3, "R 017"}));
    QCOMPARE(f.form1()->Command_configure->text(), QString("Configure"));
    QVERIFY(!f.form1()->Timer3.isActive());
}

// activity picks what is done while the screen is open. A false scanBeforeLogin switches the scan
// off with Command1 before the login, so closing must then leave it off.
void TestConfigScreen::scanStaysOffWhileOpen_data() {
    QTest::addColumn<QString>("activity");
    QTest::addColumn<bool>("scanBeforeLogin");
    QTest::newRow("Display Parameters") << "display" << true;
    QTest::newRow("parameter change") << "change" << true;
    QTest::newRow("failed second login") << "login" << true;
    QTest::newRow("Scan enable/disable") << "switch" << true;
    QTest::newRow("scan switched off before the login") << "display" << false;
}

void TestConfigScreen::scanStaysOffWhileOpen() {
    QFETCH(QString, activity);
    QFETCH(bool, scanBeforeLogin);
    ScreenFixture f;
    QVERIFY(f.ready);
    Form1* form = f.form1();
    if (!scanBeforeLogin)
        QTest::mouseClick(form->Command1, Qt::LeftButton);
    QPointer<Form_unit_select> screen = f.login(kLevel3);
    QVERIFY(screen);
    // Counts passEnded signals that arrive while the screen is open. With the screen as the
    // context object, the lambda is disconnected once the screen is destroyed.
    int passesWhileOpen = 0;
    QObject::connect(&form->scan(), &LiveScan::passEnded, screen,
                     [&] { passesWhileOpen += screen && screen->isOpen() ? 1 : 0; });
    if (activity == "display") {
        QTest::mouseClick(form->Command_display, Qt::LeftButton);
    } else if (activity == "change") {
        f.prompts.expectInput("Enter Value", "12.5");
        // Clicking row 31, column 2 of MSFlexGrid2 raises the "Enter Value" prompt queued just
        // above, which is answered with 12.5.
        MainWindowFixture::ClickCell(form->MSFlexGrid2, 31, 2);
    } else if (activity == "login") {
        // The meter drops the access level to 0, which closes the screen at its next live tick.
        f.login("0000", "Invalid Password");
    } else {
        QTest::mouseClick(form->Command1, Qt::LeftButton);
    }
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // The scan timer must still be stopped whatever the activity, even when the activity itself
    // clicks the scan switch.
    QVERIFY(!form->Timer3.isActive());
    // No pass shares the link with the screen's live readings.
    QTest::qWait(1500);
    QCOMPARE(passesWhileOpen, 0);
    // The failed-login activity may already have closed and deleted the screen. In that case the
    // QPointer is null and Exit is not clicked.
    if (screen)
        QTest::mouseClick(screen->Command_exit, Qt::LeftButton);
    // Closed, the screen gives the scan back as it was before the login.
    QCOMPARE(form->Timer3.isActive(), scanBeforeLogin);
}

void TestConfigScreen::refreshExchangesAndPageGuard() {
    ScreenFixture f;
    QVERIFY(f.ready);
    QPointer<Form_unit_select> screen = f.login(kLevel3);
    QVERIFY(screen);
    f.passPageGuard(screen);

    f.emulator.clearLog();
    QTest::mouseClick(screen->Command_refresh, Qt::LeftButton);
    // A refresh sends exactly the RefreshRequests sequence, and LinkBusy is back to kFalse by the
    // time the click returns.
    QCOMPARE(f.requests(), RefreshRequests());
    QCOMPARE(f.module->LinkBusy, kFalse);

    // Asked again within 500 ms of the start: no exchange, and the live readings are not held.
    QVERIFY(screen->Timer_page_Update.isActive());
    f.emulator.clearLog();
    QTest::mouseClick(screen->Command_refresh, Qt::LeftButton);
    QCOMPARE(f.requests(), QStringList());
    QCOMPARE(f.module->LinkBusy, kFalse);
    // R 000 turning up within 3000 ms is the evidence that the live readings went on after the
    // guarded click.
    QVERIFY(f.waitUntil([&] { return f.requests().contains("R 000"); }, 3000));
}

// Each row names emulator controls given to the fixture, the box to read and the text it must hold
// after a level 3 opening. Rows with no controls read the emulator's defaults.
void TestConfigScreen::boxTexts_data() {
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::newRow("flow unit") << QStringList{} << "Text_cutoff"
                               << "Cuttoff= .5 NM3/H";
    QTest::newRow("pressure unit") << QStringList{} << "Text_pressure"
                                   << "Ref Pressure =  1.01325 Bara";
    QTest::newRow("negative value") << QStringList{} << "Text_lotmplmt"
                                    << "Lo Temp Alarm=-10 Deg C";
    QTest::newRow("fixed suffix") << QStringList{} << "Text_density"
                                  << "Gas Density= 1.293 Kg/M2";
    // The box keeps ten characters of the value: 12.3456789 out of 12.3456789012345.
    QTest::newRow("columns 6 to 15") << QStringList{"set 37 12.3456789012345"} << "Text_ref_temp"
                                     << "Ref Temp= 12.3456789 Deg C";
    QTest::newRow("text") << QStringList{"set 34 AB 12"} << "Text_serial_nb"
                          << "Serial Nb=AB 12";
    // The five characters of abc12 show as five asterisks.
    QTest::newRow("password masked") << QStringList{"set 42 abc12"} << "Text_pswd"
                                     << "Password=*****";
    // Index 32 holds the pipe area. A diameter of sqrt(4 × 0.02 / π) ≈ 0.159577 gives the
    // 159.576912 mm shown.
    QTest::newRow("pipe in mm") << QStringList{"set 32 0.02"} << "Text_pipe_id"
                                << "Pipe Id=159.576912 mm";
    // With index 22 set to 0 the same box shows inches. sqrt(4 × 0.196349540625 / π) = 0.5, which
    // shows as 6. in.
    QTest::newRow("pipe in inches") << QStringList{"set 22 0", "set 32 0.196349540625"} << "Text_pipe_id"
                                    << "Pipe Id=6. in";
    QTest::newRow("area in square feet") << QStringList{"set 22 0", "set 32 0.196349540625"} << "Text_area"
                                         << "Pipe Area= .196349540625 Ft^2";
    // With the reply for index 30 dropped, the box shows 0 while the next box, Maxflo, still gets
    // its value.
    QTest::newRow("frequency read fails") << QStringList{"drop 30"} << "Text_maxfreq"
                                          << "Max Freq= 0 Hz";
    QTest::newRow("frequency after a failed read") << QStringList{"drop 30"} << "Text_maxflo"
                                                   << "Maxflo= 150 NM3/H";
    QTest::newRow("20 mA count") << QStringList{} << "Text_20maflocnt"
                                 << "20 ma Flo Cnt= 3900";
}

void TestConfigScreen::boxTexts() {
    QFETCH(QStringList, controls);
    QFETCH(QString, box);
    QFETCH(QString, text);
    // The controls go in through the fixture before the login, so the opening's refresh already
    // reads them.
    ScreenFixture f({}, controls);
    QVERIFY(f.ready);
    QPointer<Form_unit_select> screen = f.login(kLevel3);
    QVERIFY(screen);
    QCOMPARE(BoxText(screen, qPrintable(box)), text);
}

void TestConfigScreen::flowCodeWithoutListEntry() {
    // MSCFD has a label but no entry in the flow unit list.
    ScreenFixture f({}, {"set 22 19"});
    QVERIFY(f.ready);
    f.emulator.clearLog();
    QPointer<Form_unit_select> screen = f.login(kLevel3);
    QVERIFY(screen);
    // The unlisted code leaves the list at -1, the cutoff box still shows the MSCFD label, and no
    // S 22 write goes out that would change the meter's setting.
    QCOMPARE(screen->Combo_flo_unit->currentIndex(), -1);
    QCOMPARE(screen->Text_cutoff->text(), QString("Cuttoff= .5 MSCFD"));
    QVERIFY(!f.requests().join('\n').contains("S 22 "));
}

// --model picks the emulator's model. The last row also sets index 23 to a text holding both
// markers.
void TestConfigScreen::modelRules_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<bool>("zeroCheck");
    QTest::addColumn<bool>("twoCurves");
    QTest::newRow("base") << QStringList{} << QStringList{} << false << false;
    QTest::newRow("Vs") << QStringList{"--model", "Vs"} << QStringList{} << true << false;
    QTest::newRow("G") << QStringList{"--model", "G"} << QStringList{} << false << true;
    // Both markers: the zero check wins.
    QTest::newRow("Vs and G") << QStringList{"--model", "G"} << QStringList{"set 23 KZ9 Vs KZ9 G 4.12"}
                              << true << false;
}

void TestConfigScreen::modelRules() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, controls);
    QFETCH(bool, zeroCheck);
    QFETCH(bool, twoCurves);
    ScreenFixture f(arguments, controls);
    QVERIFY(f.ready);
    QPointer<Form_unit_select> screen = f.login(kLevel3);
    QVERIFY(screen);
    // The zero-check frame and its two buttons are visible only in rows expecting the zero check.
    QCOMPARE(screen->Frame_zero_check->isVisible(), zeroCheck);
    QCOMPARE(screen->Command_zero_set->isVisible(), zeroCheck);
    QCOMPARE(screen->Command_zero_verify->isVisible(), zeroCheck);
    QCOMPARE(screen->Combo_gas_curve_select->isVisible(), twoCurves);
    QCOMPARE(screen->Text_total2->isVisible(), twoCurves);
    // TwoCurveModel in the module follows the same rule as the curve list and the Total2 box.
    QCOMPARE(bool(f.module->TwoCurveModel), twoCurves);
    // The one-curve title carries trailing spaces, and the comparison is exact.
    QCOMPARE(screen->Frame6->title(), twoCurves ? QString("Flow (curve#1)") : QString("Flow          "));
}

// curve is both the value set at index 211 and the list index expected. The rows differ in which
// flow indexes the refresh reads (228 and 229 for the second curve, 25 and 26 for the first) and
// in the 20 mA flow that results.
void TestConfigScreen::gasCurveAtOpening_data() {
    QTest::addColumn<int>("curve");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("flowIndexes");
    QTest::addColumn<QString>("flowAt20");
    QTest::newRow("curve 2") << 1 << "Flow (curve#2)" << QStringList{"R 228", "R 229"}
                             << "20 ma Flo= 120 NM3/H";
    QTest::newRow("curve 1") << 0 << "Flow (curve#1)" << QStringList{"R 025", "R 026"}
                             << "20 ma Flo= 150 NM3/H";
}

void TestConfigScreen::gasCurveAtOpening() {
    QFETCH(int, curve);
    QFETCH(QString, heading);
    QFETCH(QStringList, flowIndexes);
    QFETCH(QString, flowAt20);
    ScreenFixture f({"--model", "G"}, {QString("set 211 %1").arg(curve)});
    QVERIFY(f.ready);
    f.emulator.clearLog();
    QPointer<Form_unit_select> screen = f.login(kLevel3);
    QVERIFY(screen);

    // The opening reads the curve before the refresh; the refresh then reads the curve's indexes.
    const QStringList requests = f.requests();
    // The first two requests are the login's password and level read, and the third must be R 211.
    // More than three are needed so that the refresh part is not empty.
    QVERIFY(requests.size() > 3);
    QCOMPARE(requests.at(2), QString("R 211"));
    // RefreshRequests is built for the curve's two flow indexes. Other requests may come between
    // them, hence the subsequence check.
    QVERIFY(IsSubsequence(RefreshRequests(flowIndexes.at(0), flowIndexes.at(1)), requests.mid(3)));
    // The first index of the other curve's pair must not be read at all.
    const QString other = curve == 1 ? "R 025" : "R 228";
    QVERIFY(!requests.contains(other));
    QCOMPARE(f.module->ActiveGasCurve, curve);
    QCOMPARE(screen->Combo_gas_curve_select->currentIndex(), curve);
    QCOMPARE(screen->Frame6->title(), heading);
    QCOMPARE(screen->Text_20maFlo->text(), flowAt20);
}

void TestConfigScreen::openingWithoutGasCurveReply() {
    // No reply means no curve: the list must not move, or its event would select curve 1 in the meter.
    ScreenFixture f({"--model", "G"}, {"set 211 1"});
    QVERIFY(f.ready);
    f.emulator.control("drop 211 1");
    f.emulator.clearLog();
    QPointer<Form_unit_select> screen = f.login(kLevel3);
    QVERIFY(screen);
    QCOMPARE(f.requests().at(2), QString("R 211"));
    // -1 shows the list was never set, and the missing S 211 shows that no selection reached the
    // meter.
    QCOMPARE(screen->Combo_gas_curve_select->currentIndex(), -1);
    QVERIFY(!f.requests().join('\n').contains("S 211"));
}

void TestConfigScreen::droppedReplyKeepsBoxAndList() {
    ScreenFixture f;
    QVERIFY(f.ready);
    QPointer<Form_unit_select> screen = f.login(kLevel3);
    QVERIFY(screen);
    const QString cutoff = screen->Text_cutoff->text();
    const int line = screen->Combo_dsp1l1->currentIndex();
    // With the emulator defaults, the list starts at index 0.
    QCOMPARE(line, 0);

    // New values are set for indexes 29 and 52, but their next reply is dropped. The first refresh
    // must therefore keep the old box text and list index.
    f.emulator.control("set 29 7.5");
    f.emulator.control("set 52 4");
    f.emulator.control("drop 29 1");
    f.emulator.control("drop 52 1");
    f.passPageGuard(screen);
    f.emulator.clearLog();
    QTest::mouseClick(screen->Command_refresh, Qt::LeftButton);
    QCOMPARE(screen->Text_cutoff->text(), cutoff);
    QCOMPARE(screen->Combo_dsp1l1->currentIndex(), line);
    // No S 52 shows that the unchanged list wrote nothing back.
    QVERIFY(!f.requests().join('\n').contains("S 52 "));

    // Once the meter answers again the new values arrive; the moved list writes nothing back.
    f.passPageGuard(screen);
    f.emulator.clearLog();
    QTest::mouseClick(screen->Command_refresh, Qt::LeftButton);
    QCOMPARE(screen->Text_cutoff->text(), QString("Cuttoff= 7.5 NM3/H"));
    QCOMPARE(screen->Combo_dsp1l1->currentIndex(), 4);
    QVERIFY(!f.requests().join('\n').contains("S "));
}

// texts holds box=text pairs. section('=', 1) runs to the end of the entry, so the '=' inside the
// text stays part of it.
void TestConfigScreen::livePanel_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QStringList>("texts"); // box=text
    QTest::addColumn<int>("gasCurve");
    const QStringList shared = {"Text_csv=Csv= 1.5 V",           "Text_tsi=Tsi= 2.25 V",
                                "Text_res=Res= 108.5 Ohm",       "Text_vel=Vel= 9000 m/hr",
                                "Text_flo_eng=Flow= 12.5 NM3/H", "Text_total1=Total= 1234 NM3",
                                "Text_temp=Temp= 21.5 Deg C",    "Text_alarm=Alarm:No Alarm"};
    const QStringList failures = {"Text_csv=Csv=no response",      "Text_tsi=Tsi=no response",
                                  "Text_res=Res=no response",      "Text_vel=Vel=no response",
                                  "Text_flo_eng=Flow=no response", "Text_total1=Total=no response",
                                  "Text_temp=Temp=no response",    "Text_alarm=Alarm=no response"};
    // gasCurve is the ActiveGasCurve expected after the live ticks: 1 for the two-curve model
    // answering index 211 with 1, and 0 in both base rows and the silent two-curve row.
    QTest::newRow("base") << "base" << false << shared << 0;
    QTest::newRow("two curves") << "G" << false << shared + QStringList{"Text_total2=Total2= 1234 NM3"} << 1;
    QTest::newRow("silent base") << "base" << true << failures << 0;
    QTest::newRow("silent two curves")
        << "G" << true << failures + QStringList{"Text_total2=Total2=no response"} << 0;
}

void TestConfigScreen::livePanel() {
    QFETCH(QString, model);
    QFETCH(bool, silent);
    QFETCH(QStringList, texts);
    QFETCH(int, gasCurve);
    // Live values pinned so that the texts are known.
    ScreenFixture f({"--model", model},
                    {"set 15 1.5", "set 117 2.25", "set 120 108.5", "set 8 9000", "set 0 12.5", "set 20 1234",
                     "set 214 1234", "set 12 21.5", "set 211 1"});
    QVERIFY(f.ready);
    QPointer<Form_unit_select> screen = f.login(kLevel3);
    QVERIFY(screen);
    // Silence starts only after the opening, so the screen still opens and only the live readings
    // fail.
    if (silent)
        f.emulator.control("silent on");
    // The alarm is the last box a tick writes.
    const QString alarm = texts.filter("Text_alarm=").first().section('=', 1);
    // Once the alarm text matches, every other box of that tick has been written, so the loop
    // below can check them directly.
    QVERIFY(f.waitUntil([&] { return screen && screen->Text_alarm->text() == alarm; }, 15000));
    for (const QString& entry : texts)
        QCOMPARE(BoxText(screen, qPrintable(entry.section('=', 0, 0))), entry.section('=', 1));
    QCOMPARE(f.module->ActiveGasCurve, gasCurve);
}

void TestConfigScreen::accessLevelOneHidesCalibrationBoxes() {
    ScreenFixture f;
    QVERIFY(f.ready);
    QPointer<Form_unit_select> screen = f.login(kLevel1);
    QVERIFY(screen);
    // Text_Rx is still visible right after the opening and becomes hidden within 3000 ms, so the
    // hiding follows the opening rather than being part of it.
    QVERIFY(screen->Text_Rx->isVisible());
    QVERIFY(f.waitUntil([&] { return screen->Text_Rx->isHidden(); }, 3000));

    // Boxes hidden at every level are left out, so the comparison sees exactly what level 1 hides.
    // Both lists are sorted because the order from findChildren is not what is being checked.
    const QStringList hiddenByDesign = {"Text_total2", "Textfile", "Text_wait_msg"};
    QStringList hidden;
    for (const QLineEdit* box : screen->findChildren<QLineEdit*>())
        if (box->isHidden() && !hiddenByDesign.contains(box->objectName()))
            hidden << box->objectName();
    hidden.sort();
    QStringList calibration = {"Text_20maflocnt", "Text_4maflocnt", "Text_20matmpcnt", "Text_4matmpcnt",
                               "Text_adc_factor", "Text_tsi_ratio", "Text_R20",        "Text_Rx"};
    calibration.sort();
    QCOMPARE(hidden, calibration);
}

// starter is what the screen is doing when it closes. closer is how it closes: a wrong-password
// login that drops the level to 0, the Exit button, or close() as from the window frame.
void TestConfigScreen::closedWhileWaiting_data() {
    QTest::addColumn<QString>("starter");
    QTest::addColumn<QString>("closer");
    QTest::newRow("refresh, access level 0") << "refresh"
                                             << "level 0";
    QTest::newRow("refresh, Exit") << "refresh"
                                   << "exit";
    QTest::newRow("refresh, window frame") << "refresh"
                                           << "frame";
    QTest::newRow("edit, Exit") << "edit"
                                << "exit";
    QTest::newRow("edit, window frame") << "edit"
                                        << "frame";
    QTest::newRow("idle, Exit") << "idle"
                                << "exit";
}

void TestConfigScreen::closedWhileWaiting() {
    QFETCH(QString, starter);
    QFETCH(QString, closer);
    ScreenFixture f;
    QVERIFY(f.ready);
    QPointer<Form_unit_select> screen = f.login(kLevel3);
    QVERIFY(screen);
    f.passPageGuard(screen);
    // Every reply late, so that the handler is surely inside a wait when the close comes.
    f.emulator.control("delay * 150");
    f.emulator.clearLog();

    // screen is captured by value as a QPointer, so the lambda sees null if the window is already
    // gone when a timer fires it.
    const auto close = [&, screen] {
        if (!screen)
            return;
        if (closer == "level 0") {
            // A new login on the main window with a wrong password.
            f.prompts.expectInput("Please Enter password", "4711");
            f.prompts.expectMessage("Invalid Password");
            QTest::mouseClick(f.form1()->Command_configure, Qt::LeftButton);
        } else if (closer == "exit") {
            QTest::mouseClick(screen->Command_exit, Qt::LeftButton);
        } else {
            screen->close();
        }
    };
    // The window must outlive the handler that was waiting when it closed: the handler goes on
    // from its wait and only then finds the screen closed.
    bool refreshReturned = false;
    bool goneDuringRefresh = false;
    // A destroyed signal before refreshReturned is set would mean the window was deleted while the
    // refresh click was still running.
    connect(screen, &QObject::destroyed, [&] { goneDuringRefresh = !refreshReturned; });
    if (starter == "idle") {
        close();
    } else if (starter == "refresh") {
        // With every reply 150 ms late, a close 400 ms after the start lands in the middle of the
        // refresh.
        QTimer::singleShot(400, close);
        QTest::mouseClick(screen->Command_refresh, Qt::LeftButton);
        // mouseClick returns only when the refresh handler has returned, so this marks the end of
        // the handler.
        refreshReturned = true;
        QVERIFY(!goneDuringRefresh);
    } else {
        // Clicking the cutoff box raises the cutoff prompt. The close comes 200 ms after the
        // click, yet the typed 12.5 must still go out as S 029.
        f.prompts.expectInput("Enter Cutoff in selected flow unit", "12.5");
        QTimer::singleShot(200, close);
        QTest::mouseClick(screen->Text_cutoff, Qt::LeftButton);
    }
    // Here isOpen() going false is enough. Deletion is waited for separately below.
    QVERIFY(f.waitUntil([&] { return !screen || !screen->isOpen(); }, 5000));
    // A scan pass that the refused login restarted may still run inside the refresh's wait. The
    // window goes with deleteLater, which QTRY's wait delivers even outside an event loop.
    QTRY_VERIFY_WITH_TIMEOUT(!screen, 15000);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // Whatever the starter or closer, the scan runs again, the link is free and the button text is
    // back.
    QVERIFY(f.form1()->Timer3.isActive());
    QCOMPARE(f.module->LinkBusy, kFalse);
    QCOMPARE(f.form1()->Command_configure->text(), QString("Configure"));
    if (starter == "refresh")
        QVERIFY(!f.requests().contains("R 108")); // the refresh stopped with the screen
    if (starter == "edit")
        QVERIFY(f.requests().contains("S 029  12.5"));
    // No other open screen is left behind either.
    QVERIFY(!ScreenFixture::openScreen());
}

void TestConfigScreen::printTellsWhereThePdfIs() {
    ScreenFixture f;
    QVERIFY(f.ready);
    QPointer<Form_unit_select> screen = f.login(kLevel3);
    QVERIFY(screen);
    // QTemporaryDir removes the folder and the PDF when the case ends.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("config.pdf");
    // Pointing the printer at a file makes the print save a PDF there. The message must name that
    // exact path, and the file must not be empty.
    f.form1()->printer().setOutputFile(pdf);
    f.prompts.expectMessage("No printer is available. The window was saved as " + pdf);
    QTest::mouseClick(screen->Command_print, Qt::LeftButton);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QVERIFY(QFileInfo(pdf).size() > 0);
}

void TestConfigScreen::waitMessageBlinks() {
    ScreenFixture f;
    QVERIFY(f.ready);
    QPointer<Form_unit_select> screen = f.login(kLevel3);
    QVERIFY(screen);
    QVERIFY(screen->Text_wait_msg->isHidden());
    // EnableWaitFlashMessage shows PLEASE WAIT at once. Timer_msg_flash then hides it and shows it
    // again, each within 2000 ms. DisableWaitFlashMessage hides it and stops the timer.
    screen->EnableWaitFlashMessage();
    QVERIFY(screen->Text_wait_msg->isVisible());
    QCOMPARE(screen->Text_wait_msg->text(), QString("PLEASE WAIT"));
    QVERIFY(f.waitUntil([&] { return screen->Text_wait_msg->isHidden(); }, 2000));
    QVERIFY(f.waitUntil([&] { return screen->Text_wait_msg->isVisible(); }, 2000));
    screen->DisableWaitFlashMessage();
    QVERIFY(screen->Text_wait_msg->isHidden());
    QVERIFY(!screen->Timer_msg_flash.isActive());
}

void TestConfigScreen::configIndexList() {
    ScreenFixture f;
    QVERIFY(f.ready);
    QPointer<Form_unit_select> screen = f.login(kLevel3);
    QVERIFY(screen);
    // The list skips indexes such as 23, 24, 41, 57, 59, 100, 101, 106 and 116 to 120.
    QCOMPARE(
        screen->ConfigIndexList,
        QString("22,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40,42,43,44,45,46,47,48,49,50,51,52,53,54,"
                "55,56,58,60,61,62,63,64,65,66,67,68,69,70,71,72,73,74,75,76,77,78,79,80,81,82,83,84,85,"
                "86,87,88,89,90,91,92,93,94,95,96,97,98,99,102,103,104,105,107,108,109,110,111,112,113,"
                "114,115,121,122,123,124,125,126,127"));
    // The count adds up as 1 + 16 + 15 + 1 + 40 + 4 + 9 + 7 = 93 over the runs 22, 25–40, 42–56,
    // 58, 60–99, 102–105, 107–115 and 121–127. It guards against a lost or repeated entry in the
    // string.
    QCOMPARE(screen->ConfigIndexList.split(',').size(), 93);
}

void TestConfigScreen::layoutKeepsDesignEdges_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");
    // Each row gives a control's design left, top and minimum width. A width of 0 means only the
    // edges are checked, since any width passes.
    const struct {
        const char* control;
        int left, top, width;
    } design[] = {
        {"Frame_unit_select", 120, 120, 2175},  {"Text_pipe_id", 120, 1560, 2175},
        {"Text_Rx", 120, 3840, 2175},           {"Text_pswd", 2640, 240, 2295},
        {"Text_lotmplmt", 2640, 2040, 2295},    {"Frame_temp_cal", 5160, 120, 3495},
        {"Frame_simulation", 8880, 120, 2055},  {"Text_csv", 4080, 2520, 0},
        {"Text_alarm", 4080, 3960, 0},          {"Combo_output_select", 6360, 2280, 1935},
        {"Text_total2", 6360, 3450, 1935},      {"Frame_ee_prom", 8880, 2400, 2055},
        {"Frame_display", 240, 4440, 2055},     {"Frame_420", 2760, 4320, 4215},
        {"Command_420cal", 2760, 6630, 0},      {"Frame_frequency", 7440, 4560, 2415},
        {"Frame_zero_check", 5880, 6720, 2415}, {"Text_wait_msg", 3720, 5040, 2055},
    };
    for (const auto& d : design)
        QTest::newRow(d.control) << d.control << d.left << d.top << d.width;
}

void TestConfigScreen::layoutKeepsDesignEdges() {
    QFETCH(QString, control);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    // ConfigLayout::Controls lists the ControlDesign entries, and the row's control is found by
    // name.
    const QList<ControlDesign> designs = ConfigLayout::Controls();
    const auto it = std::find_if(designs.begin(), designs.end(),
                                 [&](const ControlDesign& d) { return d.name == control; });
    QVERIFY(it != designs.end());
    // Left and top must match the design exactly; only the width may grow.
    QCOMPARE(it->left, left);
    QCOMPARE(it->top, top);
    // Widened only, never narrower than designed.
    QVERIFY2(it->width >= width, qPrintable(QString::number(it->width)));
}

// The factory row uses the Vs model and differs only in FactoryMode, which is set from the file
// name.
void TestConfigScreen::screenshots_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("file");
    QTest::newRow("base") << "base"
                          << "config-base.png";
    QTest::newRow("Vs") << "Vs"
                        << "config-vs.png";
    QTest::newRow("G") << "G"
                       << "config-g.png";
    QTest::newRow("Vs, factory mode") << "Vs"
                                      << "config-vs-factory.png";
}

void TestConfigScreen::screenshots() {
    // Without KZ9_SCREENSHOT_DIR every row is skipped, so ordinary runs write no files.
    const QString folder = qEnvironmentVariable("KZ9_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("KZ9_SCREENSHOT_DIR is not set");
    QFETCH(QString, model);
    QFETCH(QString, file);
    ScreenFixture f({"--model", model});
    QVERIFY(f.ready);
    // FactoryMode is set before the login so that the opening already sees it.
    f.module->FactoryMode = file.contains("factory");
    QPointer<Form_unit_select> screen = f.login(kLevel3);
    QVERIFY(screen);
    // One tick of the live readings fills the panel.
    QVERIFY(f.waitUntil([&] { return BoxText(screen, "Text_alarm").startsWith("Alarm:"); }, 5000));
    // Raising and activating the window, then waiting 300 ms, lets it paint on top before grab()
    // is called.
    screen->raise();
    screen->activateWindow();
    QTest::qWait(300);
    // mkpath creates the folder and any missing parents, and succeeds if they already exist.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(screen->grab().save(QDir(folder).filePath(file)));
}

// QTEST_MAIN supplies main, building the QApplication the widgets need and running every slot. The
// moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestConfigScreen)
#include "tst_config_screen.moc"
