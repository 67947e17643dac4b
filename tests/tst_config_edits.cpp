// The configuration screen's edit boxes and selection lists, driven as a user drives them on the
// real screen against the emulator: the exact requests the meter receives and the exact texts the
// boxes show.
#include "Form1.h"
#include "Form_unit_select.h"
#include "MainWindowFixture.h"
#include "NumberText.h"
#include "SettingEdits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

const QString kCriticalConfirm =
    "This is a critical calibration data.  Are you sure you want to do change it?";
const QString kAccessRefusal = "This critical data Need Access level 2 to change";

// The 43 reads of a full refresh in their order, with the 4-20 mA flow indexes of the active curve.
QStringList RefreshRequests(const QString& flowAt20 = "R 025", const QString& flowAt4 = "R 026") {
    return {"R 052", "R 053", "R 054", "R 055",  "R 056", "R 029", "R 032", "R 035", "R 037",
            "R 040", "R 043", "R 044", "R 034",  "R 047", "R 126", "R 127", "R 113", "R 102",
            "R 103", "R 104", "R 105", flowAt20, flowAt4, "R 049", "R 048", "R 027", "R 028",
            "R 051", "R 050", "R 030", "R 044",  "R 114", "R 115", "R 109", "R 110", "R 111",
            "R 112", "R 042", "R 045", "R 046",  "R 058", "R 107", "R 108"};
}

const QStringList kUnitReads{"R 022", "R 038", "R 036"};

// The configuration screen opened on a loaded main window, at the given access level. Its live
// readings are stopped once it has opened, so that the meter's log holds only what a test causes.
struct ScreenFixture : MainWindowFixture {
    explicit ScreenFixture(const QStringList& emulatorArgs = {}, const QStringList& controls = {})
        : MainWindowFixture(emulatorArgs, false) {
        for (const QString& line : controls)
            emulator.control(line);
        connectThroughPortChoice();
        if (!form1() || !waitForFirstPass())
            return;
        module->AccessLevel = 2;
        screen = Form_unit_select::Open(*form1());
        if (!screen)
            return;
        screen->Timer1.stop();
        waitUntil([this] { return !screen || !screen->Timer_page_Update.isActive(); }, 2000);
        openingRequests = requests();
        emulator.clearLog();
    }

    bool ready() const { return screen && screen->isOpen(); }
    QLineEdit* box(const QString& name) const { return screen->findChild<QLineEdit*>(name); }
    QComboBox* list(const QString& name) const { return screen->findChild<QComboBox*>(name); }
    QCheckBox* check(const QString& name) const { return screen->findChild<QCheckBox*>(name); }

    // A mouse press on the box, then the wait for its edit to end.
    bool click(const QString& name) {
        QSignalSpy finished(screen->findChild<SettingEdits*>(), &SettingEdits::editFinished);
        QTest::mouseClick(box(name), Qt::LeftButton);
        return finished.wait(5000) && finished.first().first().toString() == name;
    }

    // Records a flag each time a box's text changes, to see what held the link meanwhile.
    QList<Flag16> flagWhenRewritten(const QString& name, const Flag16& flag) {
        QList<Flag16> seen;
        QObject::connect(box(name), &QLineEdit::textChanged, screen, [&seen, &flag] { seen << flag; });
        return seen;
    }

    QPointer<Form_unit_select> screen;
    QStringList openingRequests;
};

// Applies a locale for one test and restores the previous one.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_before); }

private:
    QLocale m_before;
};

} // namespace

class TestConfigEdits : public QObject {
    Q_OBJECT
private slots:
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
    void twentyMilliampFlowWithoutReply();
    void frequencyMemberRereadsGroup();
    void screenClosedWhileEditWaits();
    void secondClickWhileEditRunsIsIgnored();

    void unitListFollowsMeter_data();
    void unitListFollowsMeter();
    void listWrites_data();
    void listWrites();
    void gasCurveList();
    void gasCurveScreenClosedDuringPause();
    void simulationSwitch_data();
    void simulationSwitch();
};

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
    QTest::newRow("negative number right after the prefix")
        << "Text_cutoff" << false << "Enter Cutoff in selected flow unit" << QString() << "-3"
        << QStringList{"S 029 -3", "R 029"} << "Cutoff=-3 NM3/H";
    QTest::newRow("entry without a number is sent as 0")
        << "Text_cutoff" << false << "Enter Cutoff in selected flow unit" << QString() << "abc"
        << QStringList{"S 029  0", "R 029"} << "Cutoff= 0 NM3/H";
    QTest::newRow("titled prompt, out-of-range value sent unchecked")
        << "Text_filter" << false << "filter (0.01-1.0)"
        << "Flow dampening"
        << "5" << QStringList{"S 040  5", "R 040"} << "Filter= 5";
    QTest::newRow("fixed suffix") << "Text_density" << false << "Enter Gas Density" << QString() << "0.75"
                                  << QStringList{"S 043  .75", "R 043"} << "Gas Density= .75 Kg/m2";
    QTest::newRow("set reply, text cut to ten characters")
        << "Text_serial_nb" << false << "Enter Serial Number" << QString() << "SN 12345678-X"
        << QStringList{"S 034 SN 12345678-X"} << "Serial Nb=SN 1234567";
    QTest::newRow("set reply, flow unit") << "Text_loflolmt" << false << "Enter Lo Flow Alarm" << QString()
                                          << "2.5" << QStringList{"S 103  2.5"} << "Lo Flo Alarm= 2.5 NM3/H";
    QTest::newRow("read back with its trailing blank")
        << "Text_20matmp" << false << "Enter 20 ma value for temperature" << QString() << "90"
        << QStringList{"S 027  90", "R 027 "} << "20 ma Temp= 90 Deg C";
    QTest::newRow("text sent as typed, blanks included")
        << "Text_flosim" << false << "Enter Flow simulation value:"
        << "Flow Simulation"
        << " 12 .5" << QStringList{"S 045  12 .5", "R 045"} << "Flo=12.500000";
    QTest::newRow("critical, pressure unit")
        << "Text_pressure" << true << "Enter reference pressure" << QString() << "1.2"
        << QStringList{"S 035  1.2", "R 035"} << "Pressure ref= 1.2 Bara";
    QTest::newRow("critical, set reply") << "Text_lores" << true << "Enter Low resistance point" << QString()
                                         << "99.5" << QStringList{"S 110  99.5"} << "Lo Res= 99.5 Ohm";
    QTest::newRow("critical, ten regional decimals")
        << "Text_adc_factor" << true << "Enter ADC Factor" << QString() << "1.5"
        << QStringList{"S 047  1.5", "R 047"} << "AdcF=1.5000000000";
}

void TestConfigEdits::commonFlow() {
    QFETCH(QString, box);
    QFETCH(bool, critical);
    QFETCH(QString, prompt);
    QFETCH(QString, title);
    QFETCH(QString, typed);
    QFETCH(QStringList, requests);
    QFETCH(QString, boxText);
    ScreenFixture f;
    if (critical)
        f.prompts().expectMessage(kCriticalConfirm, Prompts::Answer::Ok);
    Flag16 busyWhileTyping = kTrue;
    f.prompts().expectInput(
        prompt,
        [&] {
            busyWhileTyping = f.module().LinkBusy;
            return typed;
        },
        title);
    QVERIFY(f.click(box));
    // LinkBusy is raised while the meter is talked to, not while the user types.
    QCOMPARE(busyWhileTyping, kFalse);
    QVERIFY2(f.prompts().done(), qPrintable(f.prompts().report()));
    QCOMPARE(f.requests(), requests);
    QCOMPARE(f.box(box)->text(), boxText);
    QCOMPARE(f.module().LinkBusy, kFalse);
}

void TestConfigEdits::passwordStaysMasked() {
    ScreenFixture f;
    f.prompts().expectInput("Enter new password:", "a b c", QString("Password setting"));
    QVERIFY(f.click("Text_pswd"));
    QVERIFY2(f.prompts().done(), qPrintable(f.prompts().report()));
    QVERIFY(f.prompts().history().last().masked);
    QCOMPARE(f.requests(), (QStringList{"S 042 a b c", "R 042"}));
    QCOMPARE(f.box("Text_pswd")->text(), QString("Password=*****"));
}

void TestConfigEdits::criticalMemberGate_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("level 1 refused") << 1 << false;
    QTest::newRow("level 0 refused") << 0 << false;
    QTest::newRow("level 2 cancelled") << 2 << false;
}

void TestConfigEdits::criticalMemberGate() {
    QFETCH(int, level);
    QFETCH(bool, confirmed);
    ScreenFixture f;
    f.module().AccessLevel = level;
    if (level <= 1)
        f.prompts().expectMessage(kAccessRefusal, Prompts::Answer::Ok);
    else
        f.prompts().expectMessage(kCriticalConfirm,
                                  confirmed ? Prompts::Answer::Ok : Prompts::Answer::Cancel);
    const QString before = f.box("Text_hitmp")->text();
    QVERIFY(f.click("Text_hitmp"));
    // No input box was shown: the scripted prompts fail on any prompt they did not expect.
    QVERIFY2(f.prompts().done(), qPrintable(f.prompts().report()));
    QCOMPARE(f.prompts().history().first().buttons,
             level <= 1 ? Prompts::Buttons::Ok : Prompts::Buttons::OkCancel);
    QVERIFY(f.requests().isEmpty());
    QCOMPARE(f.box("Text_hitmp")->text(), before);
}

void TestConfigEdits::nothingSentWithoutEntry_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("empty entry") << "Text_cutoff" << QString() << true
                                 << "Enter Cutoff in selected flow unit";
    QTest::newRow("pipe id confirmation cancelled")
        << "Text_pipe_id"
        << "Changing the pipe id will affect the flow calaculation.  OK to proceed?" << false << QString();
    QTest::newRow("pipe area, empty entry")
        << "Text_area"
        << "Changing the pipe area will affect the flow calaculation.  OK to proceed?" << true
        << "Enter Pipe Area in M^2";
}

void TestConfigEdits::nothingSentWithoutEntry() {
    QFETCH(QString, box);
    QFETCH(QString, confirmation);
    QFETCH(bool, confirmed);
    QFETCH(QString, prompt);
    ScreenFixture f;
    if (!confirmation.isEmpty())
        f.prompts().expectMessage(confirmation, confirmed ? Prompts::Answer::Ok : Prompts::Answer::Cancel);
    if (!prompt.isEmpty())
        f.prompts().expectInput(prompt, QString());
    const QString before = f.box(box)->text();
    QVERIFY(f.click(box));
    QVERIFY2(f.prompts().done(), qPrintable(f.prompts().report()));
    QVERIFY(f.requests().isEmpty());
    QCOMPARE(f.box(box)->text(), before);
    QCOMPARE(f.box("Text_pipe_id")->text(), QString("Text_pipe_id"));
}

void TestConfigEdits::controlCharacterNeverReachesLine_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("carriage return and a second command") << "1\rS 024 2222";
    QTest::newRow("line feed") << "1\nR 023";
    QTest::newRow("tab") << "a\tb";
}

void TestConfigEdits::controlCharacterNeverReachesLine() {
    QFETCH(QString, typed);
    ScreenFixture f;
    f.prompts().expectInput("Enter Serial Number", typed);
    const QString before = f.box("Text_serial_nb")->text();
    QVERIFY(f.click("Text_serial_nb"));
    QVERIFY(f.requests().isEmpty());
    QCOMPARE(f.box("Text_serial_nb")->text(), before);
    QCOMPARE(f.prompts().beeps(), 1);
    QCOMPARE(f.module().LinkBusy, kFalse);
}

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
    QTest::newRow("diameter in mm") << id << 2 << 1 << false << "Enter Pipe Id in mm"
                                    << "50"
                                    << "S 032 0.0019634954"
                                    << "Pipe area=0.00196300 M^2"
                                    << "Pipe Id=50 mm";
    QTest::newRow("diameter in mm, decimal comma") << id << 2 << 1 << true << "Enter Pipe Id in mm"
                                                   << "50"
                                                   << "S 032 0.0019634954"
                                                   << "Pipe area=0,00196300 M^2"
                                                   << "Pipe Id=50 mm";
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
    // The area follows the flow unit's area unit, not the temperature unit.
    QTest::newRow("area in M^2 with Deg F") << area << 2 << 0 << false << "Enter Pipe Area in M^2"
                                            << "0.02"
                                            << "S 032 0.0200000000"
                                            << "Pipe area=0.0200000000 M^2"
                                            << "Pipe ID= 159.576912251745 mm";
    QTest::newRow("area in M^2, decimal comma") << area << 2 << 1 << true << "Enter Pipe Area in M^2"
                                                << "0.02"
                                                << "S 032 0.0200000000"
                                                << "Pipe area=0,0200000000 M^2"
                                                << "Pipe ID= 159.576912251745 mm";
    QTest::newRow("area in Ft^2 with Deg C") << area << 7 << 1 << false << "Enter Pipe Area in Ft^2"
                                             << "0.19635"
                                             << "S 032 0.1963500000"
                                             << "Pipe area=0.1963500000 Ft^2"
                                             << "Pipe ID= 6.00000701872889 in";
}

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
    const LocaleScope locale(decimalComma ? QLocale(QLocale::German) : QLocale::c());
    ScreenFixture f;
    f.setUnits(flowUnit, tempUnit);
    f.prompts().expectMessage(
        QString("Changing the pipe %1 will affect the flow calaculation.  OK to proceed?")
            .arg(box == "Text_area" ? "area" : "id"),
        Prompts::Answer::Ok);
    f.prompts().expectInput(prompt, typed);
    QVERIFY(f.click(box));
    QVERIFY2(f.prompts().done(), qPrintable(f.prompts().report()));
    QCOMPARE(f.requests(), (QStringList{request, "R 032"}));
    QCOMPARE(f.box("Text_area")->text(), areaText);
    QCOMPARE(f.box("Text_pipe_id")->text(), pipeIdText);
}

void TestConfigEdits::twentyMilliampFlowSetsMaxFlow_data() {
    QTest::addColumn<QStringList>("emulatorArgs");
    QTest::addColumn<int>("activeCurve");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("maxFlowText");
    QTest::newRow("one-curve meter") << QStringList() << 0 << "180"
                                     << QStringList{"S 025  180", "R 025", "S 044  180", "R 044"}
                                     << "Max Flow= 180 NM3/H";
    // The meter keeps six decimals; the maximum flow gets what it kept.
    QTest::newRow("value as read back")
        << QStringList() << 0 << "123.4567891"
        << QStringList{"S 025  123.4567891", "R 025", "S 044  123.456789", "R 044"}
        << "Max Flow= 123.456789 NM3/H";
    QTest::newRow("two-curve meter, curve 1")
        << QStringList{"--model", "G"} << 0 << "180"
        << QStringList{"S 025  180", "R 025", "S 044  180", "R 044"} << "Max Flow= 180 NM3/H";
    QTest::newRow("two-curve meter, curve 2")
        << QStringList{"--model", "G"} << 1 << "180"
        << QStringList{"S 228  180", "R 228", "S 044  180", "R 044"} << "Max Flow= 180 NM3/H";
}

void TestConfigEdits::twentyMilliampFlowSetsMaxFlow() {
    QFETCH(QStringList, emulatorArgs);
    QFETCH(int, activeCurve);
    QFETCH(QString, typed);
    QFETCH(QStringList, requests);
    QFETCH(QString, maxFlowText);
    ScreenFixture f(emulatorArgs);
    f.module().TwoCurveModel = emulatorArgs.isEmpty() ? kFalse : kTrue;
    f.module().ActiveGasCurve = activeCurve;
    f.prompts().expectInput("Enter 20 ma value for flow", typed);
    QVERIFY(f.click("Text_20maFlo"));
    QCOMPARE(f.requests(), requests);
    QCOMPARE(f.box("Text_20maFlo")->text(), "20 ma Flo=" + maxFlowText.mid(9));
    QCOMPARE(f.box("Text_maxflo")->text(), maxFlowText);
    QCOMPARE(f.screen->lastValue("Text_maxflo"), LeadingNumber(maxFlowText.mid(9)));

    // The 4 mA value follows the same curve.
    f.link.emulator.clearLog();
    f.prompts().expectInput("Enter 4 ma value for flow", "2");
    QVERIFY(f.click("Text_4maFlo"));
    const QString index = f.module().TwoCurveModel && activeCurve == 1 ? "229" : "026";
    QCOMPARE(f.requests(), (QStringList{"S " + index + "  2", "R " + index}));
    QCOMPARE(f.box("Text_4maFlo")->text(), QString("4 ma Flo= 2 NM3/H"));
}

void TestConfigEdits::twentyMilliampFlowWithoutReply() {
    ScreenFixture f;
    f.link.emulator.control("drop 25");
    f.prompts().expectInput("Enter 20 ma value for flow", "180");
    const QString maxFlow = f.box("Text_maxflo")->text();
    QVERIFY(f.click("Text_20maFlo"));
    // Without a value read back the maximum flow is left alone rather than set to 0.
    QCOMPARE(f.requests(), (QStringList{"S 025  180", "R 025"}));
    QCOMPARE(f.box("Text_20maFlo")->text(), QString("20 ma Flo=No response"));
    QCOMPARE(f.box("Text_maxflo")->text(), maxFlow);
    QCOMPARE(f.module().LinkBusy, kFalse);
}

void TestConfigEdits::frequencyMemberRereadsGroup() {
    ScreenFixture f;
    f.prompts().expectInput("Enter Max Freq", "500");
    QVERIFY(f.click("Text_maxfreq"));
    QCOMPARE(f.requests(), QStringList{"S 030  500"});
    // The group is re-read while the live readings are still held.
    QCOMPARE(f.screen->frequencyReads, QList<Flag16>{kTrue});
    QCOMPARE(f.module().LinkBusy, kFalse);
}

void TestConfigEdits::screenClosedWhileEditWaits() {
    ScreenFixture f;
    f.link.emulator.control("delay 29 150");
    f.module().LinkBusy = kFalse;
    f.prompts().expectInput("Enter Cutoff in selected flow unit", [&] {
        // The live readings close the screen while the set request waits for its reply.
        QTimer::singleShot(50, f.screen, [&] { f.screen->closeScreen(); });
        return QString("12.5");
    });
    QTest::mouseClick(f.box("Text_cutoff"), Qt::LeftButton);
    QTRY_VERIFY(f.screen.isNull());
    QCOMPARE(f.requests(), QStringList{"S 029  12.5"});
    QCOMPARE(f.module().LinkBusy, kFalse);
}

void TestConfigEdits::secondClickWhileEditRunsIsIgnored() {
    ScreenFixture f;
    f.link.emulator.control("delay 29 100");
    f.prompts().expectInput("Enter Cutoff in selected flow unit", [&] {
        QTimer::singleShot(20, f.screen, [&] { QTest::mouseClick(f.box("Text_filter"), Qt::LeftButton); });
        return QString("1");
    });
    QVERIFY(f.click("Text_cutoff"));
    QTest::qWait(50);
    // The filter's input box never opened and its exchange never cut into the cut-off's.
    QVERIFY2(f.prompts().done(), qPrintable(f.prompts().report()));
    QCOMPARE(f.requests(), (QStringList{"S 029  1", "R 029"}));
    QCOMPARE(f.box("Text_cutoff")->text(), QString("Cutoff= 1 NM3/H"));
}

void TestConfigEdits::unitListFollowsMeter_data() {
    QTest::addColumn<QString>("meterReply");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("refreshes");
    const QStringList unitReads{"R 022", "R 038", "R 036"};
    QTest::newRow("meter takes the code") << QString() << QStringList{"S 22  4"} + unitReads << 4 << 1;
    // The list moves to the meter's code, and that move writes the code back once.
    QTest::newRow("meter reports another code")
        << "R 22 5" << QStringList{"S 22  4"} + unitReads + QStringList{"S 22  5"} + unitReads << 5 << 2;
    QTest::newRow("meter reports a code the list lacks")
        << "R 22 20" << QStringList{"S 22  4"} + unitReads << 4 << 1;
}

void TestConfigEdits::unitListFollowsMeter() {
    QFETCH(QString, meterReply);
    QFETCH(QStringList, requests);
    QFETCH(int, position);
    QFETCH(int, refreshes);
    ScreenFixture f;
    if (!meterReply.isEmpty())
        f.link.emulator.control("reply 22 " + meterReply);
    QComboBox* list = f.list("Combo_flo_unit");
    list->setCurrentIndex(list->findText("KG/H"));
    QCOMPARE(f.requests(), requests);
    QCOMPARE(list->currentIndex(), position);
    QCOMPARE(f.screen->refreshes.size(), refreshes);
    QCOMPARE(f.module().units.FlowUnitCode, meterReply.isEmpty() ? 4 : int(LeadingNumber(meterReply.mid(5))));
}

void TestConfigEdits::listWrites_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QList<Flag16>>("refreshes");
    QTest::newRow("temperature unit, position 0")
        << "Combo_temp_unit" << 0 << QStringList{"S 38  0", "R 022", "R 038", "R 036"}
        << QList<Flag16>{kFalse};
    QTest::newRow("pressure unit") << "Combo_press_unit" << 1
                                   << QStringList{"S 36  1", "R 022", "R 038", "R 036"}
                                   << QList<Flag16>{kFalse};
    QTest::newRow("display line") << "Combo_dsp1l1" << 3 << QStringList{"S 52  3"} << QList<Flag16>{};
    QTest::newRow("display line 2") << "Combo_dsp2l2" << 4 << QStringList{"S 55  4"} << QList<Flag16>{};
    QTest::newRow("alternating display") << "Combo_dsp_alt" << 1 << QStringList{"S 56  1"} << QList<Flag16>{};
    QTest::newRow("contact output") << "Combo_output_select" << 2 << QStringList{"S 108  2"}
                                    << QList<Flag16>{kFalse};
    // The input function holds the live readings through its refresh.
    QTest::newRow("contact input") << "Combo_input_select" << 2 << QStringList{"S 107  2"}
                                   << QList<Flag16>{kTrue};
}

void TestConfigEdits::listWrites() {
    QFETCH(QString, list);
    QFETCH(int, position);
    QFETCH(QStringList, requests);
    QFETCH(QList<Flag16>, refreshes);
    ScreenFixture f;
    f.list(list)->setCurrentIndex(position);
    QCOMPARE(f.requests(), requests);
    QCOMPARE(f.screen->refreshes, refreshes);
    QCOMPARE(f.module().ListChangeBusy, kFalse);
}

void TestConfigEdits::gasCurveList() {
    ScreenFixture f({"--model", "G"});
    f.list("Combo_gas_curve_select")->setCurrentIndex(1);
    QCOMPARE(f.requests(), QStringList{"S 211  1"});
    QCOMPARE(f.screen->pauses, QList<int>{500});
    QCOMPARE(f.screen->refreshes, QList<Flag16>{kTrue});
    QCOMPARE(f.module().ActiveGasCurve, 1);
    QCOMPARE(f.module().ListChangeBusy, kFalse);
}

void TestConfigEdits::gasCurveScreenClosedDuringPause() {
    ScreenFixture f({"--model", "G"});
    QTimer::singleShot(100, f.screen, [&] { f.screen->closeScreen(); });
    f.list("Combo_gas_curve_select")->setCurrentIndex(1);
    QTRY_VERIFY(f.screen.isNull());
    QCOMPARE(f.requests(), QStringList{"S 211  1"});
    QCOMPARE(f.module().ListChangeBusy, kFalse);
}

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

void TestConfigEdits::simulationSwitch() {
    QFETCH(bool, csv);
    QFETCH(bool, flow);
    QFETCH(bool, temp);
    QFETCH(QString, maskRequest);
    ScreenFixture f;
    f.check("Check_csv_sim")->setChecked(csv);
    f.check("Check_flo_sim")->setChecked(flow);
    f.check("Check_temp_sim")->setChecked(temp);
    QComboBox* sim = f.list("Combo_sim");
    sim->setCurrentIndex(sim->findText("Sim=Enabled"));
    QCOMPARE(f.requests(), (QStringList{maskRequest, "S 57 3"}));
    f.link.emulator.clearLog();
    sim->setCurrentIndex(sim->findText("Sim=Disabled"));
    QCOMPARE(f.requests(), QStringList{"S 57 4"});
    QVERIFY(f.screen->refreshes.isEmpty());
}

QTEST_MAIN(TestConfigEdits)
#include "tst_config_edits.moc"
