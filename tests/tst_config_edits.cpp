// The configuration screen's edit boxes and selection lists, driven as a user drives them on the
// real screen against the emulator: the exact requests the meter receives and the exact texts the
// boxes show.
#include "ConfigScreenFixture.h"
#include "Form1.h"
#include "Form_unit_select.h"
#include "SettingEdits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Expected text of the confirmation shown before a critical value can be edited; the scripted
// prompts compare against it, so it must match the screen character for character.
const QString kCriticalConfirm =
    "This is a critical calibration data.  Are you sure you want to do change it?";
// Shown with an Ok button only when the access level is 1 or lower, and criticalMemberGate then
// expects no input box to follow it.
const QString kAccessRefusal = "This critical data Need Access level 2 to change";

// The three reads logged after a unit list write, between the write and the refresh requests, in
// listWrites and unitListFollowsMeter.
const QStringList kUnitReads{"R 022", "R 038", "R 036"};

// Each refusal text comes after exactly one beep, and nothingSentWithoutEntry checks that the
// emulator logged no request.
const QString kNotANumber = "Not a number. Nothing was sent to the meter.";
// The filter prompt states 0.01-1.0. commonFlow accepts both ends of that range, while 0.009,
// 1.0001 and -0.5 each get this text.
const QString kFilterRange =
    "Out of range: the value must be from 0.01 to 1.0. Nothing was sent to the meter.";

// Applies a locale for one test and restores the previous one.
class LocaleScope {
public:
    // m_before is built from the default locale before this body runs, so it holds the locale that
    // was in force. The destructor can then restore it even when a QFETCH or QCOMPARE leaves the
    // test function early.
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_before); }

private:
    // Default constructed, so it copies the default locale as it was when the scope opened.
    QLocale m_before;
};

} // namespace

// Each slot opens a configuration screen against the emulator and scripts the answers a user would
// give. It then compares the requests the emulator logged with the texts the boxes and lists show.
class TestConfigEdits : public QObject {
    Q_OBJECT
private slots:
    // Releases the shared screen once, after the last test function has run.
    void cleanupTestCase() { m_rowScreen.reset(); }

    void commonFlow_data();
    void commonFlow();
    void passwordStaysMasked();
    void criticalMemberGate_data();
    void criticalMemberGate();
    void nothingSentWithoutEntry_data();
    void nothingSentWithoutEntry();
    void controlCharacterNeverReachesLine_data();
    void controlCharacterNeverReachesLine();
    void pipeSize_data();
    void pipeSize();
    void twentyMilliampFlowSetsMaxFlow_data();
    void twentyMilliampFlowSetsMaxFlow();
    void twentyMilliampFlowWithoutValue_data();
    void twentyMilliampFlowWithoutValue();
    void frequencyMemberRewritesGroup_data();
    void frequencyMemberRewritesGroup();
    void keyOnFocusedBoxOpensPrompt_data();
    void keyOnFocusedBoxOpensPrompt();
    void screenClosedWhileEditWaits();
    void secondClickWhileEditRunsIsIgnored();

    void openingWritesNothing_data();
    void openingWritesNothing();
    void wheelLeavesListsAlone();
    void rechoosingShownEntrySends();
    void unitListFollowsMeter_data();
    void unitListFollowsMeter();
    void listWrites_data();
    void listWrites();
    void gasCurveList();
    void screenClosedDuringListEvent_data();
    void screenClosedDuringListEvent();
    void simulationSwitch_data();
    void simulationSwitch();

private:
    // A screen shared by the rows of one test function whose rows leave nothing behind that the
    // next row depends on: opening a screen on a freshly loaded main window takes seconds.
    OpenScreenFixture& rowScreen() { return m_rowScreen.get(); }

    // Used by the functions that call rowScreen(). The others build their own OpenScreenFixture,
    // for example to pass emulator arguments or because their screen is closed during the test.
    RowFixture<OpenScreenFixture> m_rowScreen;
};

// Each row gives the box clicked, whether the critical confirmation comes first, and the prompt
// and title expected. It also gives what the user types, the requests the emulator must log and
// the box text afterwards.
void TestConfigEdits::commonFlow_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("critical");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("boxText");
    // The emulator starts with flow unit NM3/H, Deg C and Bara.
    QTest::newRow("number of zero or more after a second blank")
        << "Text_cutoff" << false << "Enter Cutoff in selected flow unit" << QString() << "12.5"
        << QStringList{"S 029  12.5", "R 029"} << "Cutoff= 12.5 NM3/H";
    // The minus sign takes the place of the second blank. Compare "S 029 -3" here with "S 029
    // 12.5" in the row above.
    QTest::newRow("negative number right after the prefix")
        << "Text_cutoff" << false << "Enter Cutoff in selected flow unit" << QString() << "-3"
        << QStringList{"S 029 -3", "R 029"} << "Cutoff=-3 NM3/H";
    // The ends of the range the prompt states are inside it.
    QTest::newRow("titled prompt, low end of its range")
        << "Text_filter" << false << "filter (0.01-1.0)"
        << "Flow dampening"
        << "0.01" << QStringList{"S 040  .01", "R 040"} << "Filter= .01";
    // 1.0 goes out as "1" and 0.01 as ".01", without leading or trailing zeros, and the box shows
    // the same form.
    QTest::newRow("high end of the range") << "Text_filter" << false << "filter (0.01-1.0)"
                                           << "Flow dampening"
                                           << "1.0" << QStringList{"S 040  1", "R 040"} << "Filter= 1";
    // The unit text after the value is fixed for this box; no unit list supplies it.
    QTest::newRow("fixed suffix") << "Text_density" << false << "Enter Gas Density" << QString() << "0.75"
                                  << QStringList{"S 043  .75", "R 043"} << "Gas Density= .75 Kg/m2";
    // "SN 12345678-X" is sent whole, but the box shows only its first ten characters, "SN
    // 1234567". No read follows the set.
    QTest::newRow("set reply, text cut to ten characters")
        << "Text_serial_nb" << false << "Enter Serial Number" << QString() << "SN 12345678-X"
        << QStringList{"S 034 SN 12345678-X"} << "Serial Nb=SN 1234567";
    // No read follows this set either, and the value is shown with the flow unit NM3/H, as for the
    // cut-off.
    QTest::newRow("set reply, flow unit") << "Text_loflolmt" << false << "Enter Lo Flow Alarm" << QString()
                                          << "2.5" << QStringList{"S 103  2.5"} << "Lo Flo Alarm= 2.5 NM3/H";
    // The read for this box is logged with a blank after its code, "R 027 ", and the row expects
    // exactly that text.
    QTest::newRow("read back with its trailing blank")
        << "Text_20matmp" << false << "Enter 20 ma value for temperature" << QString() << "90"
        << QStringList{"S 027  90", "R 027 "} << "20 ma Temp= 90 Deg C";
    // " 12 .5" is sent with its blanks untouched, while the box shows the value with six decimals,
    // "12.500000".
    QTest::newRow("text sent as typed, blanks included")
        << "Text_flosim" << false << "Enter Flow simulation value:"
        << "Flow Simulation"
        << " 12 .5" << QStringList{"S 045  12 .5", "R 045"} << "Flo=12.500000";
    // A critical row answers the confirmation with Ok before the input box opens. The unit comes
    // from the emulator's starting pressure unit, Bara.
    QTest::newRow("critical, pressure unit")
        << "Text_pressure" << true << "Enter reference pressure" << QString() << "1.2"
        << QStringList{"S 035  1.2", "R 035"} << "Pressure ref= 1.2 Bara";
    // Combines both cases: a confirmation first, then a set with no read after it.
    QTest::newRow("critical, set reply") << "Text_lores" << true << "Enter Low resistance point" << QString()
                                         << "99.5" << QStringList{"S 110  99.5"} << "Lo Res= 99.5 Ohm";
    // A typed "1.5" is shown in the box with ten decimals, "1.5000000000".
    QTest::newRow("critical, ten regional decimals")
        << "Text_adc_factor" << true << "Enter ADC Factor" << QString() << "1.5"
        << QStringList{"S 047  1.5", "R 047"} << "AdcF=1.5000000000";
}

// One click per row: the prompts are answered as scripted, then the logged requests and the box
// text are compared with the row.
void TestConfigEdits::commonFlow() {
    QFETCH(QString, box);
    QFETCH(bool, critical);
    QFETCH(QString, prompt);
    QFETCH(QString, title);
    QFETCH(QString, typed);
    QFETCH(QStringList, requests);
    QFETCH(QString, boxText);
    OpenScreenFixture& f = rowScreen();
    QVERIFY(f.ready());
    // Scripted before the click, because the confirmation is answered while the click is handled.
    if (critical)
        f.prompts.expectMessage(kCriticalConfirm, Prompts::Answer::Ok);
    // Starts at kTrue, so the check at the end passes only if the answer callback ran and saw the
    // link free while the input box was up.
    Flag16 busyWhileTyping = kTrue;
    f.prompts.expectInput(
        prompt,
        [&] {
            // Read at the moment the input box is answered, before the typed text is handed back
            // to the screen.
            busyWhileTyping = f.module->LinkBusy;
            return typed;
        },
        title);
    QVERIFY(f.click(box));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.requests(), requests);
    QCOMPARE(f.box(box)->text(), boxText);
    // The live readings are held while the meter is talked to, not while the user types.
    QCOMPARE(busyWhileTyping, kFalse);
    // Once the exchange with the meter is over, the link flag must be back to kFalse.
    QCOMPARE(f.module->LinkBusy, kFalse);
}

// Uses its own screen. The typed password, blanks included, is sent as typed, but the box never
// shows it.
void TestConfigEdits::passwordStaysMasked() {
    OpenScreenFixture f;
    QVERIFY(f.ready());
    f.prompts.expectInput("Enter new password:", "a b c", QString("Password setting"));
    QVERIFY(f.click("Text_pswd"));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // history() records each prompt shown. The last one is the password input box, and it must
    // have been masked.
    QVERIFY(f.prompts.history().last().masked);
    QCOMPARE(f.requests(), (QStringList{"S 042 a b c", "R 042"}));
    // The box shows asterisks in place of the password that was sent.
    QCOMPARE(f.box("Text_pswd")->text(), QString("Password=*****"));
}

// Levels 0 and 1 are turned away before any confirmation. Level 2 is asked to confirm and cancels.
void TestConfigEdits::criticalMemberGate_data() {
    QTest::addColumn<int>("level");
    QTest::newRow("level 1 refused") << 1;
    QTest::newRow("level 0 refused") << 0;
    QTest::newRow("level 2, confirmation cancelled") << 2;
}

void TestConfigEdits::criticalMemberGate() {
    QFETCH(int, level);
    OpenScreenFixture& f = rowScreen();
    QVERIFY(f.ready());
    // Set directly on the module behind the shared screen. Every row sets its own level, so no row
    // depends on the level left by the one before it.
    f.module->AccessLevel = level;
    // Same boundary as the gate under test: 1 and below get the refusal, anything higher gets the
    // confirmation.
    if (level <= 1)
        f.prompts.expectMessage(kAccessRefusal, Prompts::Answer::Ok);
    else
        f.prompts.expectMessage(kCriticalConfirm, Prompts::Answer::Cancel);
    // Taken before the click to show that neither a refusal nor a cancellation changes the box.
    const QString before = f.box("Text_hitmp")->text();
    QVERIFY(f.click("Text_hitmp"));
    // No input box was shown: the scripted prompts fail on any prompt they did not expect.
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // The refusal offers Ok only, and the confirmation offers Ok and Cancel. first() is the single
    // message each row scripts.
    QCOMPARE(f.prompts.history().first().buttons,
             level <= 1 ? Prompts::Buttons::Ok : Prompts::Buttons::OkCancel);
    QVERIFY(f.requests().isEmpty());
    QCOMPARE(f.box("Text_hitmp")->text(), before);
}

// Each row stops an edit at a different point: a cancelled confirmation, an empty answer, or an
// answer refused with a beep. No row may reach the meter.
void TestConfigEdits::nothingSentWithoutEntry_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // the message that refuses the entry, after a beep
    // Shown before the pipe id input box. The row where it is cancelled expects no input box at
    // all, which is why its prompt is empty.
    const QString pipeConfirm = "Changing the pipe id will affect the flow calaculation.  OK to proceed?";
    // An empty string switches off the matching step in nothingSentWithoutEntry, so no
    // confirmation, no input or no refusal is scripted for that row.
    QTest::newRow("empty entry") << "Text_cutoff" << QString() << true << "Enter Cutoff in selected flow unit"
                                 << QString() << QString();
    QTest::newRow("pipe id confirmation cancelled")
        << "Text_pipe_id" << pipeConfirm << false << QString() << QString() << QString();
    QTest::newRow("pipe id, empty entry")
        << "Text_pipe_id" << pipeConfirm << true << "Enter Pipe Id in mm" << QString() << QString();
    // A numeric entry that does not start with a number is refused, never sent as 0.
    QTest::newRow("no number") << "Text_cutoff" << QString() << true << "Enter Cutoff in selected flow unit"
                               << "abc" << kNotANumber;
    QTest::newRow("blanks, then no number") << "Text_filter" << QString() << true << "filter (0.01-1.0)"
                                            << "  x.5" << kNotANumber;
    QTest::newRow("critical value, typo")
        << "Text_adc_factor" << kCriticalConfirm << true << "Enter ADC Factor"
        << "abc" << kNotANumber;
    QTest::newRow("pipe id, no number") << "Text_pipe_id" << pipeConfirm << true << "Enter Pipe Id in mm"
                                        << "one inch" << kNotANumber;
    // Where the prompt states a range, a number outside it is refused as well.
    QTest::newRow("below the stated range") << "Text_filter" << QString() << true << "filter (0.01-1.0)"
                                            << "0.009" << kFilterRange;
    QTest::newRow("above the stated range") << "Text_filter" << QString() << true << "filter (0.01-1.0)"
                                            << "1.0001" << kFilterRange;
    QTest::newRow("negative, below the range") << "Text_filter" << QString() << true << "filter (0.01-1.0)"
                                               << "-0.5" << kFilterRange;
}

// Besides the clicked box, every row checks the pipe id box and the link flag after the edit has
// stopped.
void TestConfigEdits::nothingSentWithoutEntry() {
    QFETCH(QString, box);
    QFETCH(QString, confirmation);
    QFETCH(bool, confirmed);
    QFETCH(QString, prompt);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    OpenScreenFixture& f = rowScreen();
    QVERIFY(f.ready());
    // Only the steps a row names are scripted, so any other prompt makes prompts.done() fail.
    if (!confirmation.isEmpty())
        f.prompts.expectMessage(confirmation, confirmed ? Prompts::Answer::Ok : Prompts::Answer::Cancel);
    if (!prompt.isEmpty())
        f.prompts.expectInput(prompt, typed);
    if (!refusal.isEmpty())
        f.prompts.expectMessage(refusal);
    const QString before = f.box(box)->text();
    // Read for every row. When Text_pipe_id is itself the clicked box, it is compared twice.
    const QString pipeIdBefore = f.box("Text_pipe_id")->text();
    QVERIFY(f.click(box));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QVERIFY(f.requests().isEmpty());
    QCOMPARE(f.box(box)->text(), before);
    QCOMPARE(f.box("Text_pipe_id")->text(), pipeIdBefore);
    // Exactly one beep for a refused entry, and none for an empty entry or a cancelled
    // confirmation.
    QCOMPARE(f.prompts.beeps(), refusal.isEmpty() ? 0 : 1);
    QCOMPARE(f.module->LinkBusy, kFalse);
}

// Each typed text holds a carriage return, a line feed or a tab, and the first two carry a second
// command after it.
void TestConfigEdits::controlCharacterNeverReachesLine_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("carriage return and a second command") << "1\rS 024 2222";
    QTest::newRow("line feed") << "1\nR 023";
    QTest::newRow("tab") << "a\tb";
}

// The serial number box takes free text. A control character must get the whole entry refused, so
// not even the part before it is logged.
void TestConfigEdits::controlCharacterNeverReachesLine() {
    QFETCH(QString, typed);
    OpenScreenFixture& f = rowScreen();
    QVERIFY(f.ready());
    f.prompts.expectInput("Enter Serial Number", typed);
    const QString before = f.box("Text_serial_nb")->text();
    QVERIFY(f.click("Text_serial_nb"));
    QVERIFY(f.requests().isEmpty());
    // Refused with a beep; the box does not pretend the value was taken.
    QCOMPARE(f.box("Text_serial_nb")->text(), before);
    QCOMPARE(f.prompts.beeps(), 1);
    QCOMPARE(f.module->LinkBusy, kFalse);
}

// Covers both pipe boxes under two flow unit codes, each in the C and the German locale. Either
// edit sends the pipe area and rewrites both boxes.
void TestConfigEdits::pipeSize_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("flowUnit");
    QTest::addColumn<int>("tempUnit");
    QTest::addColumn<bool>("decimalComma");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("areaText");
    QTest::addColumn<QString>("pipeIdText");
    const QString id = "Text_pipe_id";
    const QString area = "Text_area";
    // The meter keeps six decimals of the ten it is sent.
    QTest::newRow("diameter in mm") << id << 2 << 1 << false << "Enter Pipe Id in mm"
                                    << "50"
                                    << "S 032 0.0019634954"
                                    << "Pipe area=0.00196300 M^2"
                                    << "Pipe Id=50 mm";
    // A 50 mm diameter gives an area of pi x 0.05^2 / 4 = 0.0019634954 M^2, which is sent with ten
    // decimals. The meter keeps 0.001963, and the box shows it with eight decimals. With a decimal
    // comma the request still uses a point; only the box follows the locale.
    QTest::newRow("diameter in mm, decimal comma") << id << 2 << 1 << true << "Enter Pipe Id in mm"
                                                   << "50"
                                                   << "S 032 0.0019634954"
                                                   << "Pipe area=0,00196300 M^2"
                                                   << "Pipe Id=50 mm";
    // 6 in is half a foot, so the area is pi x 0.5^2 / 4 = 0.1963495406 Ft^2. Read back as
    // 0.19635, it is shown as 0.19635000. With flow unit code 0 the prompt asks for inches.
    QTest::newRow("diameter in inches") << id << 0 << 0 << false << "Enter Pipe Id in in"
                                        << "6"
                                        << "S 032 0.1963495406"
                                        << "Pipe area=0.19635000 Ft^2"
                                        << "Pipe Id=6 in";
    QTest::newRow("diameter in inches, decimal comma") << id << 0 << 0 << true << "Enter Pipe Id in in"
                                                       << "6"
                                                       << "S 032 0.1963495406"
                                                       << "Pipe area=0,19635000 Ft^2"
                                                       << "Pipe Id=6 in";
    // The area follows the flow unit's area unit, as the refresh labels it, not the temperature unit.
    QTest::newRow("area in M^2 with Deg F") << area << 2 << 0 << false << "Enter Pipe Area in M^2"
                                            << "0.02"
                                            << "S 032 0.0200000000"
                                            << "Pipe area=0.0200000000 M^2"
                                            << "Pipe ID= 159.576912251745 mm";
    // A typed area is sent with ten decimals and the pipe id is worked back from it: sqrt(4 x 0.02
    // / pi) = 0.159577 m, shown as 159.576912251745 mm.
    QTest::newRow("area in M^2, decimal comma") << area << 2 << 1 << true << "Enter Pipe Area in M^2"
                                                << "0.02"
                                                << "S 032 0.0200000000"
                                                << "Pipe area=0,0200000000 M^2"
                                                << "Pipe ID= 159.576912251745 mm";
    // sqrt(4 x 0.19635 / pi) = 0.5000006 ft, which is 6.00000701872889 in. Flow unit code 7 gives
    // Ft^2 even with temperature code 1, which is Deg C.
    QTest::newRow("area in Ft^2 with Deg C") << area << 7 << 1 << false << "Enter Pipe Area in Ft^2"
                                             << "0.19635"
                                             << "S 032 0.1963500000"
                                             << "Pipe area=0.1963500000 Ft^2"
                                             << "Pipe ID= 6.00000701872889 in";
}

// Each row gets a fresh screen, because the emulator must start with that row's flow and
// temperature units.
void TestConfigEdits::pipeSize() {
    QFETCH(QString, box);
    QFETCH(int, flowUnit);
    QFETCH(int, tempUnit);
    QFETCH(bool, decimalComma);
    QFETCH(QString, prompt);
    QFETCH(QString, typed);
    QFETCH(QString, request);
    QFETCH(QString, areaText);
    QFETCH(QString, pipeIdText);
    // Set before the fixture, so the screen opens and fills its boxes under the row's locale. The
    // fixture is destroyed first, and only then is the previous locale restored.
    const LocaleScope locale(decimalComma ? QLocale(QLocale::German) : QLocale::c());
    // The control lines set the emulator's flow and temperature unit codes before the screen reads
    // them.
    OpenScreenFixture f({}, {QString("set 22 %1").arg(flowUnit), QString("set 38 %1").arg(tempUnit)});
    QVERIFY(f.ready());
    // The word in the confirmation depends on the clicked box: "area" for Text_area and "id" for
    // Text_pipe_id.
    f.prompts.expectMessage(QString("Changing the pipe %1 will affect the flow calaculation.  OK to proceed?")
                                .arg(box == "Text_area" ? "area" : "id"),
                            Prompts::Answer::Ok);
    f.prompts.expectInput(prompt, typed);
    QVERIFY(f.click(box));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // Whichever box was typed in, only the area is written and read back, and both boxes are
    // derived from it.
    QCOMPARE(f.requests(), (QStringList{request, "R 032"}));
    QCOMPARE(f.box("Text_area")->text(), areaText);
    QCOMPARE(f.box("Text_pipe_id")->text(), pipeIdText);
}

// Typing the 20 mA flow value also writes the same number as maximum flow. The 4 mA box then uses
// the request code of the same curve.
void TestConfigEdits::twentyMilliampFlowSetsMaxFlow_data() {
    QTest::addColumn<QStringList>("emulatorArgs");
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("at4mA");
    // Emulator arguments for the two-curve model. Curve 2 is then selected with the control line
    // "set 211 1".
    const QStringList twoCurves{"--model", "G"};
    // at4mA is the code the 4 mA edit must use: 026 on curve 1 and 229 on curve 2.
    QTest::newRow("one-curve meter") << QStringList() << QStringList() << "180"
                                     << QStringList{"S 025  180", "R 025", "S 044  180", "R 044"} << " 180"
                                     << "026";
    // The meter keeps six decimals; the maximum flow gets what it kept.
    QTest::newRow("value as read back")
        << QStringList() << QStringList() << "123.4567891"
        << QStringList{"S 025  123.4567891", "R 025", "S 044  123.456789", "R 044"} << " 123.456789"
        << "026";
    // In the row above, 123.4567891 is sent as typed, but 123.456789, the value read back, is what
    // goes out as maximum flow.
    QTest::newRow("two-curve meter, curve 1")
        << twoCurves << QStringList() << "180" << QStringList{"S 025  180", "R 025", "S 044  180", "R 044"}
        << " 180"
        << "026";
    // On curve 2 the 20 mA requests move to 228, while the maximum flow requests stay at 044.
    QTest::newRow("two-curve meter, curve 2")
        << twoCurves << QStringList{"set 211 1"} << "180"
        << QStringList{"S 228  180", "R 228", "S 044  180", "R 044"} << " 180"
        << "229";
}

void TestConfigEdits::twentyMilliampFlowSetsMaxFlow() {
    QFETCH(QStringList, emulatorArgs);
    QFETCH(QStringList, controls);
    QFETCH(QString, typed);
    QFETCH(QStringList, requests);
    QFETCH(QString, value);
    QFETCH(QString, at4mA);
    // Each row gets a fresh screen, because the emulator model and the selected curve differ
    // between rows.
    OpenScreenFixture f(emulatorArgs, controls);
    QVERIFY(f.ready());
    f.prompts.expectInput("Enter 20 ma value for flow", typed);
    QVERIFY(f.click("Text_20maFlo"));
    QCOMPARE(f.requests(), requests);
    QCOMPARE(f.box("Text_20maFlo")->text(), "20 ma Flo=" + value + " NM3/H");
    // Both boxes show the same read-back value, leading blank included, in the emulator's flow
    // unit.
    QCOMPARE(f.box("Text_maxflo")->text(), "Max Flow=" + value + " NM3/H");

    // The 4 mA value follows the same curve.
    f.emulator.clearLog();
    // The log was cleared just before, so only the 4 mA exchange is compared.
    f.prompts.expectInput("Enter 4 ma value for flow", "2");
    QVERIFY(f.click("Text_4maFlo"));
    QCOMPARE(f.requests(), (QStringList{"S " + at4mA + "  2", "R " + at4mA}));
    QCOMPARE(f.box("Text_4maFlo")->text(), QString("4 ma Flo= 2 NM3/H"));
}

// The 20 mA write goes out but its read-back fails, in one of two ways set up as emulator faults.
void TestConfigEdits::twentyMilliampFlowWithoutValue_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("boxText");
    // The emulator drops the reply, and the box shows "No response".
    QTest::newRow("no reply") << "drop 25"
                              << "20 ma Flo=No response";
    // The reply carries no number and the box shows 0, yet the maximum flow write is still
    // skipped.
    QTest::newRow("reply without a number") << "reply 25 R 25 NaN"
                                            << "20 ma Flo= 0 NM3/H";
}

void TestConfigEdits::twentyMilliampFlowWithoutValue() {
    QFETCH(QString, fault);
    QFETCH(QString, boxText);
    OpenScreenFixture& f = rowScreen();
    QVERIFY(f.ready());
    f.emulator.control(fault);
    f.prompts.expectInput("Enter 20 ma value for flow", "180");
    const QString maxFlow = f.box("Text_maxflo")->text();
    QVERIFY(f.click("Text_20maFlo"));
    // Without a value read back the maximum flow is left alone rather than set to 0.
    QCOMPARE(f.requests(), (QStringList{"S 025  180", "R 025"}));
    QCOMPARE(f.box("Text_20maFlo")->text(), boxText);
    // The maximum flow box keeps its earlier text, and no 044 request appears in the log.
    QCOMPARE(f.box("Text_maxflo")->text(), maxFlow);
    QCOMPARE(f.module->LinkBusy, kFalse);
}

// Each row edits one member of a group of four boxes. After the set the whole group is read back,
// so all four boxes are rewritten.
void TestConfigEdits::frequencyMemberRewritesGroup_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("decimalComma");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QStringList>("texts");
    // Before each row the emulator holds 1000, 150, 1 and 1 for the group, so writing 500 changes
    // only the Max Freq text.
    QTest::newRow("maximum frequency")
        << "Text_maxfreq"
        << "Enter Max Freq"
        << "500" << false << "S 030  500"
        << QStringList{"Max Freq= 500 Hz", "Maxflo= 150 NM3/H", "P/U= 1", "U/P= 1"};
    // Under the German locale "2.5" is still sent with a point, and the box shows "P/U= 2.5".
    QTest::newRow("pulses per unit, decimal comma")
        << "Text_pu"
        << "Enter pulse per unit of flow"
        << "2.5" << true << "S 114  2.5"
        << QStringList{"Max Freq= 1000 Hz", "Maxflo= 150 NM3/H", "P/U= 2.5", "U/P= 1"};
    QTest::newRow("units per pulse") << "Text_up"
                                     << "Enter unit per pulse of total"
                                     << ".25" << false << "S 115  .25"
                                     << QStringList{"Max Freq= 1000 Hz", "Maxflo= 150 NM3/H", "P/U= 1",
                                                    "U/P= .25"};
}

void TestConfigEdits::frequencyMemberRewritesGroup() {
    QFETCH(QString, box);
    QFETCH(QString, prompt);
    QFETCH(QString, typed);
    QFETCH(bool, decimalComma);
    QFETCH(QString, request);
    QFETCH(QStringList, texts);
    const LocaleScope locale(decimalComma ? QLocale(QLocale::German) : QLocale::c());
    OpenScreenFixture& f = rowScreen();
    QVERIFY(f.ready());
    // Restores the group's values in the emulator, since an earlier row on the shared screen may
    // have changed one of them.
    for (const char* line : {"set 30 1000", "set 44 150", "set 114 1", "set 115 1"})
        f.emulator.control(line);
    const QStringList group{"Text_maxfreq", "Text_maxflo", "Text_pu", "Text_up"};
    // Emptied so that the comparison proves each box was rewritten by this edit and not left over
    // from opening.
    for (const QString& name : group)
        f.box(name)->clear();
    // Gets one entry for each textChanged of Text_up; the rewrite of the group must produce
    // exactly one.
    QList<Flag16> busyWhileRewritten;
    // Connected for this row only; the screen may serve the next row too.
    QObject row;
    // The local row object is the receiver, so the connection ends when the function returns and
    // later rows on the same screen are not recorded.
    QObject::connect(f.box("Text_up"), &QLineEdit::textChanged, &row,
                     [&] { busyWhileRewritten << f.module->LinkBusy; });
    f.prompts.expectInput(prompt, typed);
    QVERIFY(f.click(box));
    // One set, then four reads in the group's order.
    QCOMPARE(f.requests(), (QStringList{request, "R 030", "R 044", "R 114", "R 115"}));
    QStringList shown;
    for (const QString& name : group)
        shown << f.box(name)->text();
    QCOMPARE(shown, texts);
    // The group is re-read while the live readings are still held, and released after it.
    QCOMPARE(busyWhileRewritten, QList<Flag16>{kTrue});
    QCOMPARE(f.module->LinkBusy, kFalse);
}

// Each row presses a key that should open the input box of the focused edit box.
void TestConfigEdits::keyOnFocusedBoxOpensPrompt_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
}

// First checks that reaching the box with Tab opens nothing, then that the row's key opens the
// cut-off prompt.
void TestConfigEdits::keyOnFocusedBoxOpensPrompt() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    OpenScreenFixture& f = rowScreen();
    QVERIFY(f.ready());
    QLineEdit* box = f.box("Text_cutoff");
    // Tab brings the focus to the box: no prompt opens and nothing is written.
    f.screen->activateWindow();
    // Key events go to the active window, so the focus changes below need the screen to be active.
    QVERIFY(QTest::qWaitForWindowActive(f.screen));
    // Focus starts on the pipe id box, so one Tab moves it to the cut-off box.
    f.box("Text_pipe_id")->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), box);
    // Gives any prompt that Tab might have opened time to appear before the test checks that none
    // did.
    QTest::qWait(50);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QVERIFY(f.prompts.history().isEmpty());
    QCOMPARE(f.requests(), QStringList());

    f.prompts.expectInput("Enter Cutoff in selected flow unit", "2.5");
    // Spying on editFinished lets the test wait up to five seconds for the edit to end, instead of
    // assuming it ends within keyClick.
    QSignalSpy finished(f.screen->findChild<SettingEdits*>(), &SettingEdits::editFinished);
    QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(finished.wait(5000));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.requests(), (QStringList{"S 029  2.5", "R 029"}));
    QCOMPARE(box->text(), QString("Cutoff= 2.5 NM3/H"));
}

// Uses its own screen, because the screen is closed partway through.
void TestConfigEdits::screenClosedWhileEditWaits() {
    OpenScreenFixture f;
    QVERIFY(f.ready());
    // Holds back the reply to the cut-off set long enough for Timer1, restarted at 10 ms in the
    // answer callback, to fire first.
    f.emulator.control("delay 29 150");
    f.prompts.expectInput("Enter Cutoff in selected flow unit", [&] {
        // The access level drops: the next tick of the live readings closes the screen, while the
        // set request still waits for its reply.
        f.module->AccessLevel = 0;
        f.screen->Timer1.start(10);
        return QString("12.5");
    });
    QTest::mouseClick(f.box("Text_cutoff"), Qt::LeftButton);
    // f.screen reports isNull() once the screen object has been destroyed; QTRY_VERIFY polls until
    // that happens.
    QTRY_VERIFY(f.screen.isNull());
    // Only the set is logged; the read that would follow it is never sent.
    QCOMPARE(f.requests(), QStringList{"S 029  12.5"});
    QCOMPARE(f.module->LinkBusy, kFalse);
    // The main window's Timer3 must be running after the screen closed in the middle of an edit.
    QVERIFY(f.form1()->Timer3.isActive());
}

// A click on another box while the first edit waits for the meter must be ignored.
void TestConfigEdits::secondClickWhileEditRunsIsIgnored() {
    OpenScreenFixture f;
    QVERIFY(f.ready());
    f.emulator.control("delay 29 100");
    f.prompts.expectInput("Enter Cutoff in selected flow unit", [&] {
        // Fires 20 ms after the answer, inside the 100 ms the emulator holds its reply, so the
        // filter click arrives while the cut-off edit is still running.
        QTimer::singleShot(20, f.screen, [&] { QTest::mouseClick(f.box("Text_filter"), Qt::LeftButton); });
        return QString("1");
    });
    QVERIFY(f.click("Text_cutoff"));
    // Lets any event queued by the ignored click run before the checks below.
    QTest::qWait(50);
    // The filter's input box never opened and no exchange of its cut into the cut-off's.
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // Only the cut-off exchange is logged, and the box shows the cut-off's own value.
    QCOMPARE(f.requests(), (QStringList{"S 029  1", "R 029"}));
    QCOMPARE(f.box("Text_cutoff")->text(), QString("Cutoff= 1 NM3/H"));
}

// Two meter models; on the two-curve model the emulator is switched to curve 2 before the screen
// opens.
void TestConfigEdits::openingWritesNothing_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("curve");
    QTest::newRow("one-curve meter") << "base" << 0;
    QTest::newRow("two-curve meter on curve 2") << "G" << 1;
}

void TestConfigEdits::openingWritesNothing() {
    QFETCH(QString, model);
    QFETCH(int, curve);
    OpenScreenFixture f({"--model", model}, {QString("set 211 %1").arg(curve)});
    QVERIFY(f.ready());
    // The lists show the meter's codes; showing them writes nothing back.
    QStringList writes;
    // openingRequests holds what the screen sent while opening, and any request starting with "S "
    // is a write.
    for (const QString& request : f.openingRequests)
        if (request.startsWith("S "))
            writes << request;
    QCOMPARE(writes, QStringList());
    // The lists show the emulator's values even though nothing was written back to the meter.
    QCOMPARE(f.list("Combo_dsp2l1")->currentIndex(), 3);
    QCOMPARE(f.list("Combo_temp_unit")->currentIndex(), 1);
    if (model == "G")
        QCOMPARE(f.list("Combo_gas_curve_select")->currentIndex(), curve);
    // A refresh asked for by the user writes nothing either.
    QTest::mouseClick(f.screen->Command_refresh, Qt::LeftButton);
    // The refresh reads the 20 and 4 mA codes of the selected curve: 025 and 026 on curve 1, 228
    // and 229 on curve 2.
    QCOMPARE(f.requests(), RefreshRequests(curve ? "R 228" : "R 025", curve ? "R 229" : "R 026"));
}

// For every list on the screen, one wheel notch down and one up must leave the index unchanged and
// write nothing.
void TestConfigEdits::wheelLeavesListsAlone() {
    OpenScreenFixture& f = rowScreen();
    QVERIFY(f.ready());
    for (QComboBox* combo : f.screen->findChildren<QComboBox*>()) {
        const int before = combo->currentIndex();
        for (const int delta : {-120, 120}) {
            // The event point is the centre of the list, given in the list's own coordinates and
            // mapped to global ones.
            const QPointF inside(combo->width() / 2, combo->height() / 2);
            // An angleDelta of -120 or 120 is one notch of a standard mouse wheel.
            QWheelEvent wheel(inside, combo->mapToGlobal(inside), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(combo, &wheel);
        }
        QCOMPARE(combo->currentIndex(), before);
    }
    QCOMPARE(f.requests(), QStringList());
}

// Choosing the entry a list already shows must still send it.
void TestConfigEdits::rechoosingShownEntrySends() {
    OpenScreenFixture& f = rowScreen();
    QVERIFY(f.ready());
    const int shown = f.list("Combo_dsp1l2")->currentIndex();
    QVERIFY(shown >= 0);
    f.choose("Combo_dsp1l2", shown);
    // The request carries the index itself, after two blanks.
    QCOMPARE(f.requests(), QStringList{QString("S 53  %1").arg(shown)});
}

// Each row chooses "KG/H" in the flow unit list; the meter's reply decides where the list ends up.
void TestConfigEdits::unitListFollowsMeter_data() {
    QTest::addColumn<QString>("meterReply");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("cutoffText");
    // With no reply scripted, the meter keeps code 4 and the cut-off shows KG/H.
    QTest::newRow("meter takes the code")
        << QString() << QStringList{"S 22  4"} + kUnitReads + RefreshRequests() << 4 << "Cuttoff= .5 KG/H";
    // The list moves to the meter's code without writing it back.
    QTest::newRow("meter reports another code")
        << "R 22 5" << QStringList{"S 22  4"} + kUnitReads + RefreshRequests() << 5 << "Cuttoff= .5 KG/M";
    // Code 20 has no entry in the list, so the list stays at 4 while the cut-off text shows SM3/H.
    QTest::newRow("meter reports a code the list lacks")
        << "R 22 20" << QStringList{"S 22  4"} + kUnitReads + RefreshRequests() << 4 << "Cuttoff= .5 SM3/H";
}

void TestConfigEdits::unitListFollowsMeter() {
    QFETCH(QString, meterReply);
    QFETCH(QStringList, requests);
    QFETCH(int, position);
    QFETCH(QString, cutoffText);
    OpenScreenFixture f;
    QVERIFY(f.ready());
    // Replaces the emulator's reply for this fresh screen only.
    if (!meterReply.isEmpty())
        f.emulator.control("reply 22 " + meterReply);
    f.choose("Combo_flo_unit", "KG/H");
    QCOMPARE(f.requests(), requests);
    QCOMPARE(f.list("Combo_flo_unit")->currentIndex(), position);
    QCOMPARE(f.box("Text_cutoff")->text(), cutoffText);
}

// Each row chooses one entry. The expected requests show which lists also reread the unit codes
// and refresh the screen.
void TestConfigEdits::listWrites_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<bool>("heldDuringRefresh");
    // A unit list writes its code, reads the three unit codes and then refreshes the screen.
    QTest::newRow("temperature unit")
        << "Combo_temp_unit" << 0 << QStringList{"S 38  0"} + kUnitReads + RefreshRequests() << false;
    QTest::newRow("pressure unit") << "Combo_press_unit" << 1
                                   << QStringList{"S 36  1"} + kUnitReads + RefreshRequests() << false;
    // Display lines are only written, so the emptied cut-off box is never rewritten and nothing is
    // recorded.
    QTest::newRow("display line") << "Combo_dsp1l1" << 3 << QStringList{"S 52  3"} << false;
    QTest::newRow("last display line") << "Combo_dsp2l2" << 4 << QStringList{"S 55  4"} << false;
    QTest::newRow("alternating display") << "Combo_dsp_alt" << 1 << QStringList{"S 56  1"} << false;
    // The contact output list refreshes without the unit reads and without holding the live
    // readings.
    QTest::newRow("contact output") << "Combo_output_select" << 2
                                    << QStringList{"S 108  2"} + RefreshRequests() << false;
    // The input function holds the live readings through its refresh.
    QTest::newRow("contact input") << "Combo_input_select" << 2 << QStringList{"S 107  2"} + RefreshRequests()
                                   << true;
}

void TestConfigEdits::listWrites() {
    QFETCH(QString, list);
    QFETCH(int, position);
    QFETCH(QStringList, requests);
    QFETCH(bool, heldDuringRefresh);
    OpenScreenFixture& f = rowScreen();
    QVERIFY(f.ready());
    // A refresh rewrites the emptied box.
    f.box("Text_cutoff")->clear();
    // Records ListChangeBusy at the moment a refresh rewrites the cut-off box.
    QList<Flag16> heldWhenRewritten;
    // Connected for this row only; the screen may serve the next row too.
    QObject row;
    // As in frequencyMemberRewritesGroup, the local row object ends the connection when the
    // function returns.
    QObject::connect(f.box("Text_cutoff"), &QLineEdit::textChanged, &row,
                     [&] { heldWhenRewritten << f.module->ListChangeBusy; });
    f.choose(list, position);
    QCOMPARE(f.requests(), requests);
    // "R 029" in the expected requests is taken as the sign that a refresh rewrote the cut-off
    // box.
    const bool refreshed = requests.contains("R 029");
    // A refresh gives one entry, which is kTrue only for the contact input; a row without a
    // refresh gives none.
    QCOMPARE(heldWhenRewritten, refreshed ? QList<Flag16>{ToFlag(heldDuringRefresh)} : QList<Flag16>{});
    QCOMPARE(f.module->ListChangeBusy, kFalse);
}

// On the two-curve model, choosing curve 2 writes the choice, pauses on Timer_cal, then refreshes
// with curve 2's values.
void TestConfigEdits::gasCurveList() {
    OpenScreenFixture f({"--model", "G"});
    QVERIFY(f.ready());
    // Counts Timer_cal timeouts; the pause must end after exactly one.
    QSignalSpy paused(&f.screen->Timer_cal, &QTimer::timeout);
    QList<Flag16> heldWhenRewritten;
    // The screen is the context object, so the connection ends with this fixture's screen.
    QObject::connect(f.box("Text_20maFlo"), &QLineEdit::textChanged, f.screen,
                     [&] { heldWhenRewritten << f.module->ListChangeBusy; });
    f.choose("Combo_gas_curve_select", 1);
    // The write, the pause on Timer_cal, then a refresh that reads curve 2's output span.
    QCOMPARE(f.requests(), QStringList{"S 211  1"} + RefreshRequests("R 228", "R 229"));
    QCOMPARE(paused.size(), 1);
    QCOMPARE(f.screen->Timer_cal.interval(), 500);
    QCOMPARE(f.screen->Frame6->title(), QString("Flow (curve#2)"));
    QCOMPARE(f.box("Text_20maFlo")->text(), QString("20 ma Flo= 120 NM3/H"));
    // The refresh rewrote the 20 mA box once, while the live readings were held.
    QCOMPARE(heldWhenRewritten, QList<Flag16>{kTrue});
    QCOMPARE(f.module->ActiveGasCurve, 1);
    QCOMPARE(f.module->ListChangeBusy, kFalse);
}

// In both rows the screen is closed while the list's change handler is still running.
void TestConfigEdits::screenClosedDuringListEvent_data() {
    QTest::addColumn<QStringList>("emulatorArgs");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("byLiveReadings");
    // The live readings close the screen inside the unit list's first wait; a user's "Exit" ends the
    // gas curve list's pause, during which the live readings are held.
    QTest::newRow("unit list, access lost") << QStringList() << "Combo_flo_unit"
                                            << "S 22  4" << true;
    // The Exit click at 100 ms falls inside the gas curve pause.
    QTest::newRow("gas curve list, Exit") << QStringList{"--model", "G"} << "Combo_gas_curve_select"
                                          << "S 211  1" << false;
}

void TestConfigEdits::screenClosedDuringListEvent() {
    QFETCH(QStringList, emulatorArgs);
    QFETCH(QString, list);
    QFETCH(QString, request);
    QFETCH(bool, byLiveReadings);
    OpenScreenFixture f(emulatorArgs);
    QVERIFY(f.ready());
    // With access level 0 and Timer1 at 10 ms, the next tick closes the screen while the unit
    // write still waits for its delayed reply.
    if (byLiveReadings) {
        f.emulator.control("delay 22 150");
        f.module->AccessLevel = 0;
        f.screen->Timer1.start(10);
    } else {
        QTimer::singleShot(100, f.screen, [&] { QTest::mouseClick(f.screen->Command_exit, Qt::LeftButton); });
    }
    f.choose(list, list == "Combo_flo_unit" ? "KG/H" : "Gas Curve 2 Selected");
    // The list outlived its own change; the screen goes afterwards.
    QTRY_VERIFY(f.screen.isNull());
    // Only the list's write is logged; nothing that would follow it is sent.
    QCOMPARE(f.requests(), QStringList{request});
    QCOMPARE(f.module->ListChangeBusy, kFalse);
    QCOMPARE(f.module->LinkBusy, kFalse);
}

// The expected masks are sums of 1 for sensor voltage, 2 for flow and 4 for temperature, so flow
// and temperature together give 6.
void TestConfigEdits::simulationSwitch_data() {
    QTest::addColumn<bool>("csv");
    QTest::addColumn<bool>("flow");
    QTest::addColumn<bool>("temp");
    QTest::addColumn<QString>("maskRequest");
    QTest::newRow("flow and temperature") << false << true << true << "S 100 6";
    QTest::newRow("sensor voltage") << true << false << false << "S 100 1";
    QTest::newRow("all three") << true << true << true << "S 100 7";
    QTest::newRow("none") << false << false << false << "S 100 0";
}

// The check boxes take effect only when an entry of the simulation list is chosen.
void TestConfigEdits::simulationSwitch() {
    QFETCH(bool, csv);
    QFETCH(bool, flow);
    QFETCH(bool, temp);
    QFETCH(QString, maskRequest);
    OpenScreenFixture& f = rowScreen();
    QVERIFY(f.ready());
    f.check("Check_csv_sim")->setChecked(csv);
    f.check("Check_flo_sim")->setChecked(flow);
    f.check("Check_temp_sim")->setChecked(temp);
    // The check boxes themselves send nothing.
    QVERIFY(f.requests().isEmpty());
    // Enabling sends the mask first, then "S 57 3".
    f.choose("Combo_sim", "Sim=Enabled");
    QCOMPARE(f.requests(), (QStringList{maskRequest, "S 57 3"}));
    // Changed check boxes are sent by choosing the entry already shown.
    f.emulator.clearLog();
    f.check("Check_temp_sim")->setChecked(!temp);
    f.choose("Combo_sim", "Sim=Enabled");
    // Temperature was just flipped, so its bit is taken from the opposite value. For the "flow and
    // temperature" row this gives 0 + 2 + 0 = 2.
    const int mask = (csv ? 1 : 0) + (flow ? 2 : 0) + (temp ? 0 : 4);
    QCOMPARE(f.requests(), (QStringList{QString("S 100 %1").arg(mask), "S 57 3"}));
    f.emulator.clearLog();
    // Disabling sends only "S 57 4", with no mask.
    f.choose("Combo_sim", "Sim=Disabled");
    QCOMPARE(f.requests(), QStringList{"S 57 4"});
}

// Runs every private slot above in declaration order inside a QApplication, which the screens
// need.
QTEST_MAIN(TestConfigEdits)
#include "tst_config_edits.moc"
