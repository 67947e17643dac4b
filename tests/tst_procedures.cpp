// The meter procedures of the configuration screen, clicked as a user clicks them against the
// emulator: the maintenance commands, the zero check and the sensor auto-calibration, with the
// exact requests the meter receives and the exact texts the screen shows.
#include "ConfigScreenFixture.h"
#include "Form1.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The screen of a factory tool (hidden procedure buttons shown) whose long EE pauses last a
// hundredth of their time.
struct ProcedureScreen : OpenScreenFixture {
    explicit ProcedureScreen(const QStringList& emulatorArgs = {}, const QStringList& controls = {})
        : OpenScreenFixture(emulatorArgs, controls, true) {
        if (screen)
            screen->setDelayScale(0.01);
    }

    // The tests read the request log and the screen texts as soon as this returns, so each
    // procedure they click must have run to its end inside this click.
    void clickButton(const QString& name) { QTest::mouseClick(button(name), Qt::LeftButton); }
};

// Every caption a button shows while a run goes on, in order, without repeats.
class CaptionRecorder {
public:
    // Samples the caption every 20 ms instead of waiting for a signal, so it sees each caption
    // that stays on the button for at least one tick.
    explicit CaptionRecorder(QPushButton* button) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
            // A caption is added only when it differs from the last one kept. For example, the
            // ticks "Set", "Set", "Please wait stabilizing  2" record two entries.
            if (button && (m_captions.isEmpty() || m_captions.last() != button->text()))
                m_captions << button->text();
        });
        // The timer is a member, so sampling ends when the recorder goes out of scope at the end
        // of the test.
        m_timer.start(20);
    }
    QStringList captions() const { return m_captions; }

private:
    QTimer m_timer;
    QStringList m_captions;
};

} // namespace

class TestProcedures : public QObject {
    Q_OBJECT
private slots:
    // Destroys the screen that the rows of the row-sharing tests reused, once every test has run.
    void cleanupTestCase() { m_rowScreen.reset(); }

    void maintenanceCommand_data();
    void maintenanceCommand();
    void maintenanceRefusedBelowLevel2_data();
    void maintenanceRefusedBelowLevel2();
    void maintenanceCancelledOrUnanswered_data();
    void maintenanceCancelledOrUnanswered();
    void initializeEeHoldsLivePanel();
    void factoryModeShowsHiddenButtons_data();
    void factoryModeShowsHiddenButtons();

    void zeroCheckRun_data();
    void zeroCheckRun();
    void zeroCheckUnansweredRead();
    void zeroCheckSecondClickIgnored();

    void autoCalibration_data();
    void autoCalibration();
    void defaultTsiRatio_data();
    void defaultTsiRatio();
    void autoCalibrationRefusals_data();
    void autoCalibrationRefusals();

    void screenClosedDuringProcedure_data();
    void screenClosedDuringProcedure();

private:
    // One screen reused by the rows of a data-driven test. Tests that need their own emulator
    // arguments, model or delay scale build a local ProcedureScreen instead.
    RowFixture<ProcedureScreen> m_rowScreen;
};

// Each row gives the button, its exact confirmation text, the one request sent, the unscaled pause
// in ms and whether a refresh follows. A pause of 0 means the wait message never flashes.
void TestProcedures::maintenanceCommand_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<bool>("refresh");
    QTest::newRow("Reset Total") << "Command_reset_total"
                                 << "You are about to reset the Total.  OK to proceed?"
                                 << "S 57 2" << 0 << false;
    QTest::newRow("Clear Max Temp")
        << "Command_clear_maxtemp"
        << "Total KZ9 switch needs to be held for that operation, press OK when switch is activated"
        << "S 57 158" << 0 << false;
    QTest::newRow("Initialize EE")
        << "Command_ee_init"
        << "Total KZ9 switch needs to be held for that operation. All present data "
           "will be lost. Press OK when switch is activated"
        << "S 57 140" << 30000 << true;
    QTest::newRow("Save EE to EE backup") << "Command_sav_ee"
                                          << "Total KZ9 switch needs to be held for that operation. EE "
                                             "database will saved to EE backup region of "
                                             "chip. Press OK when Total reset switch is activated"
                                          << "S 57 141" << 5000 << false;
    QTest::newRow("Recall EE from EE backup") << "Command_recall_ee"
                                              << "Total KZ9 switch needs to be held for that operation. EE "
                                                 "database will be restored from EE backup "
                                                 "region of chip. Current calibration data will be lost. "
                                                 "Press OK when Total reset switch is activated"
                                              << "S 57 152" << 5000 << true;
    QTest::newRow("Set Database CRC")
        << "Command_Set_Database_CRC"
        << "You are about to re-calculate and set the CRC for critical data.  OK to proceed ?"
        << "S 57 159" << 0 << false;
}

void TestProcedures::maintenanceCommand() {
    QFETCH(QString, button);
    QFETCH(QString, confirmation);
    QFETCH(QString, request);
    QFETCH(int, pauseMs);
    QFETCH(bool, refresh);
    // The screen is shared with the other rows, so each row starts from whatever state the
    // previous row left.
    ProcedureScreen& f = m_rowScreen.get();
    QVERIFY(f.ready());
    f.prompts.expectMessage(confirmation, Prompts::Answer::Ok);
    // Both values are written from Timer_delay ticks only, so they keep false and 0 when no pause
    // runs.
    bool flashing = false;
    int pausedMs = 0;
    // Connected for this row only; the screen serves the next row too.
    QObject row;
    // The local QObject is the connection's context, so the lambda is disconnected when the row
    // returns. Without it, later rows would write into dead locals.
    QObject::connect(&f.screen->Timer_delay, &QTimer::timeout, &row, [&] {
        flashing = f.screen->Timer_msg_flash.isActive();
        // The largest interval seen is kept, in case the timer is restarted with other lengths.
        pausedMs = std::max(pausedMs, f.screen->Timer_delay.interval());
    });
    f.clickButton(button);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // The confirmation offers Ok and Cancel, as opposed to the plain Ok of a refusal.
    QCOMPARE(f.prompts.history().first().buttons, Prompts::Buttons::OkCancel);
    // Only Initialize EE and Recall EE append the refresh reads after their command; the others
    // send a single request.
    QCOMPARE(f.requests(), QStringList{request} + (refresh ? RefreshRequests() : QStringList()));
    // The pause is the product's length, scaled for the test, under the flashing wait message.
    QCOMPARE(pausedMs, pauseMs / 100);
    // Worked numbers: with the scale of 0.01, 30000 becomes 300 ms and 5000 becomes 50 ms. Rows
    // with 0 expect no tick, so flashing stays false.
    QCOMPARE(flashing, pauseMs > 0);
    // After the run the flash timer is stopped, the wait message is hidden and the link is
    // released, whether or not a pause ran.
    QVERIFY(!f.screen->Timer_msg_flash.isActive());
    QVERIFY(f.screen->Text_wait_msg->isHidden());
    QCOMPARE(f.module->LinkBusy, kFalse);
}

// The two buttons that need access level 2 refuse with two different texts.
void TestProcedures::maintenanceRefusedBelowLevel2_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("Recall EE") << "Command_recall_ee"
                               << "This function Need Access level 2 to perform";
    QTest::newRow("Set Database CRC") << "Command_Set_Database_CRC"
                                      << "Access level 2 required to perform this action";
}

void TestProcedures::maintenanceRefusedBelowLevel2() {
    QFETCH(QString, button);
    QFETCH(QString, refusal);
    ProcedureScreen& f = m_rowScreen.get();
    QVERIFY(f.ready());
    // Lowering the level on the shared screen makes both rows refuse before any request is sent.
    f.module->AccessLevel = 1;
    f.prompts.expectMessage(refusal);
    f.clickButton(button);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // A refusal shows only an Ok button, and the empty log proves nothing reached the meter.
    QCOMPARE(f.prompts.history().first().buttons, Prompts::Buttons::Ok);
    QCOMPARE(f.requests(), QStringList());
}

// A cancelled confirmation sends nothing. A confirmed one sends the command once, and the meter
// stays silent.
void TestProcedures::maintenanceCancelledOrUnanswered_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QStringList>("requests");
    QTest::newRow("cancelled") << false << QStringList();
    // No refresh and no pause after a request the meter did not answer.
    QTest::newRow("no reply") << true << QStringList{"S 57 152"};
}

void TestProcedures::maintenanceCancelledOrUnanswered() {
    QFETCH(bool, confirmed);
    QFETCH(QStringList, requests);
    ProcedureScreen& f = m_rowScreen.get();
    QVERIFY(f.ready());
    // The emulator stops answering the 57 requests, so confirming leads to "No response detected"
    // instead of a pause.
    f.emulator.control("drop 57");
    // Kept so the test can prove that no refresh rewrote the box after the failed command.
    const QString cutoff = f.box("Text_cutoff")->text();
    f.prompts.expectMessage(
        "Total KZ9 switch needs to be held for that operation. EE database will be restored from EE backup "
        "region of chip. Current calibration data will be lost. Press OK when Total reset switch is "
        "activated",
        confirmed ? Prompts::Answer::Ok : Prompts::Answer::Cancel);
    if (confirmed)
        f.prompts.expectMessage("No response detected");
    // Counts Timer_delay ticks. Zero means neither row started the pause.
    QSignalSpy paused(&f.screen->Timer_delay, &QTimer::timeout);
    f.clickButton("Command_recall_ee");
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.requests(), requests);
    QCOMPARE(paused.size(), 0);
    QCOMPARE(f.box("Text_cutoff")->text(), cutoff);
}

// Builds its own screen because it changes the delay scale and starts Timer1, which the shared
// screen must not keep.
void TestProcedures::initializeEeHoldsLivePanel() {
    ProcedureScreen f;
    QVERIFY(f.ready());
    // Worked number: 30000 ms × 0.05 is 1500 ms, so Timer1 at 100 ms ticks about fifteen times
    // during the pause.
    f.screen->setDelayScale(0.05); // 1.5 s, in which the live panel ticks more than once
    // Timer1 drives the live panel; it is started by hand so that it runs during the command.
    f.screen->Timer1.start(100);
    f.emulator.control("set 29 7.5");
    f.prompts.expectMessage("Total KZ9 switch needs to be held for that operation. All present data will be "
                            "lost. Press OK when switch is activated");
    // Records LinkBusy at each pause tick, to show the link is held all through the pause.
    QList<Flag16> busyAtTicks;
    QObject::connect(&f.screen->Timer_delay, &QTimer::timeout, f.screen,
                     [&] { busyAtTicks << f.module->LinkBusy; });
    f.clickButton("Command_ee_init");
    f.screen->Timer1.stop();
    const QStringList log = f.requests();
    // Nothing of the live panel between the command and the refresh that ends the pause.
    QCOMPARE(log, QStringList{"S 57 140"} + RefreshRequests());
    // Exactly one tick, taken with the link held. The log above shows that Timer1's ticks sent
    // nothing in that time.
    QCOMPARE(busyAtTicks, QList<Flag16>{kTrue});
    QCOMPARE(f.module->LinkBusy, kFalse);
    // The meter was reset to its factory values: the refresh shows them.
    QCOMPARE(f.box("Text_cutoff")->text(), QString("Cuttoff= .5 NM3/H"));
}

void TestProcedures::factoryModeShowsHiddenButtons_data() {
    QTest::addColumn<bool>("factory");
    QTest::newRow("as designed") << false;
    QTest::newRow("--factory") << true;
}

// Uses OpenScreenFixture directly because ProcedureScreen always passes true for factory mode.
void TestProcedures::factoryModeShowsHiddenButtons() {
    QFETCH(bool, factory);
    OpenScreenFixture f({}, {}, factory);
    QVERIFY(f.ready());
    // These seven buttons are visible only in factory mode.
    for (const char* name :
         {"Command_clear_maxtemp", "Command_ee_init", "Command_sav_ee", "Command_adcf_calc",
          "Command_tsicalc", "Command_hiressmpl", "Command_loressmpl"})
        QCOMPARE(f.button(name)->isVisible(), factory);
    // These three buttons are visible in both modes.
    for (const char* name : {"Command_reset_total", "Command_recall_ee", "Command_Set_Database_CRC"})
        QVERIFY(f.button(name)->isVisible());
}

void TestProcedures::zeroCheckRun_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("requests");
    // Both values are 2, so each of the two phases counts down its caption from 2 to 1.
    const QStringList twoSeconds{"set 153 2", "set 141 2"};
    // The reply 0.25 is shown as ".25", with no leading zero, both while setting and in the
    // result.
    QTest::newRow("Set") << "Command_zero_set" << twoSeconds + QStringList{"reply 138 R 138 0.25"}
                         << QStringList{"Set",
                                        "Please wait stabilizing  2",
                                        "Please wait stabilizing  1",
                                        "Setting Zero  .25V  2",
                                        "Setting Zero  .25V  1",
                                        "Set Done  .25"}
                         << QStringList{"S 57 162", "R 152 ", "S 57 160", "R 147 ", "R 138 "};
    // The reply 1.5 is shown with two decimals, as "1.50%".
    QTest::newRow("Verify") << "Command_zero_verify" << twoSeconds + QStringList{"reply 145 R 145 1.5"}
                            << QStringList{"Verify",
                                           "Please wait stabilizing  2",
                                           "Please wait stabilizing  1",
                                           "Verifying Zero 1.50%  2",
                                           "Verifying Zero 1.50%  1",
                                           "Verify Done 1.50 %"}
                            << QStringList{"S 57 162", "R 152 ", "S 57 161", "R 147 ", "R 145 "};
    // Timers that read 0 at once: no progress caption, the result of the same poll.
    QTest::newRow("0 at once") << "Command_zero_set"
                               << QStringList{"set 153 0", "set 141 0", "reply 138 R 138 -0.031"}
                               << QStringList{"Set", "Set Done -.031"}
                               << QStringList{"S 57 162", "R 152 ", "S 57 160", "R 147 ", "R 138 "};
}

// Each row gets its own screen on the Vs model, because the timer values and replies are emulator
// arguments.
void TestProcedures::zeroCheckRun() {
    QFETCH(QString, button);
    QFETCH(QStringList, controls);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, requests);
    ProcedureScreen f({"--model", "Vs"}, controls);
    QVERIFY(f.ready());
    QVERIFY(f.button(button)->isVisible());
    // The recorder starts before the wait, so the idle caption "Set" or "Verify" is the first one
    // recorded.
    CaptionRecorder recorder(f.button(button));
    QTest::qWait(50);
    f.clickButton(button);
    // Gives the recorder a tick after the run, so the final "Done" caption is sampled.
    QTest::qWait(50);
    QCOMPARE(recorder.captions(), captions);
    // The run polls the same registers more than once. removeDuplicates keeps the first time each
    // request appears, so the order of the phases is still checked.
    QStringList distinct = f.requests();
    distinct.removeDuplicates();
    QCOMPARE(distinct, requests);
    QCOMPARE(f.module->LinkBusy, kFalse);
}

// The single dropped 147 read ends the verify before any value is read.
void TestProcedures::zeroCheckUnansweredRead() {
    ProcedureScreen f({"--model", "Vs"}, {"set 153 2", "set 141 2"});
    QVERIFY(f.ready());
    f.emulator.control("drop 147 1");
    f.prompts.expectMessage("No response detected");
    f.clickButton("Command_zero_verify");
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // The run ends at the unanswered read: no value read, no result shown.
    QCOMPARE(f.requests().last(), QString("R 147 "));
    QCOMPARE(f.requests().count("R 145 "), 0);
    // The caption goes back to "Verify" rather than showing a result.
    QCOMPARE(f.button("Command_zero_verify")->text(), QString("Verify"));
    QCOMPARE(f.module->LinkBusy, kFalse);
}

void TestProcedures::zeroCheckSecondClickIgnored() {
    // Timers of 1 keep the run short, but it still has a stabilising phase in which the extra
    // clicks can land.
    ProcedureScreen f({"--model", "Vs"}, {"set 153 1", "set 141 1"});
    QVERIFY(f.ready());
    bool clickedDuringRun = false;
    // Once the first "R 152 " read is logged, that is, during stabilising, both zero buttons are
    // clicked once from inside the running procedure.
    f.onceWhen([&] { return f.requests().contains("R 152 "); },
               [&] {
                   QTest::mouseClick(f.button("Command_zero_verify"), Qt::LeftButton);
                   QTest::mouseClick(f.button("Command_zero_set"), Qt::LeftButton);
                   clickedDuringRun = true;
               });
    f.clickButton("Command_zero_set");
    QVERIFY(clickedDuringRun);
    // The second Set click did not restart the run, and the Verify click did not start one.
    QCOMPARE(f.requests().count("S 57 162"), 1);
    QCOMPARE(f.requests().count("S 57 161"), 0);
    QVERIFY(f.button("Command_zero_set")->text().startsWith("Set Done "));
    // The Verify caption stays idle, while Set still reaches its result.
    QCOMPARE(f.button("Command_zero_verify")->text(), QString("Verify"));
}

void TestProcedures::autoCalibration_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("boxText");
    // Worked number: the expected .22 is 0.2 × 2.2 ÷ 2.0, from the meter's ratio, the meter's
    // voltage and the typed voltage. The result is written and then read back.
    QTest::newRow("TSI ratio") << "Command_tsicalc" << QStringList{"set 117 2.2", "set 126 0.2"} << "2.0"
                               << QStringList{"R 117", "R 126", "S 126  .22", "R 126"} << "Text_tsi_ratio"
                               << "TsiRatio= .22";
    // Worked number: the expected .8 is 1.0 × 2.0 ÷ 2.5, from the meter's factor, the typed
    // voltage and the meter's voltage.
    QTest::newRow("ADC factor") << "Command_adcf_calc" << QStringList{"set 15 2.5", "set 47 1.0"} << "2.0"
                                << QStringList{"R 015", "R 047", "S 047  .8", "R 047"} << "Text_adc_factor"
                                << "AdcF= .8";
    // The resistance is copied as a number: its trailing zeros go.
    QTest::newRow("high resistance point")
        << "Command_hiressmpl" << QStringList{"set 120 108.3900"} << QString()
        << QStringList{"R 120", "S 109  108.39", "R 109"} << "Text_hires"
        << "Hi res= 108.39 Ohm";
    // "99.500" read from 120 is written to 110 as "99.5" and shown in the low-resistance box.
    QTest::newRow("low resistance point") << "Command_loressmpl" << QStringList{"set 120 99.500"} << QString()
                                          << QStringList{"R 120", "S 110  99.5", "R 110"} << "Text_lores"
                                          << "Lo res= 99.5 Ohm";
}

void TestProcedures::autoCalibration() {
    QFETCH(QString, button);
    QFETCH(QStringList, controls);
    QFETCH(QString, typed);
    QFETCH(QStringList, requests);
    QFETCH(QString, box);
    QFETCH(QString, boxText);
    ProcedureScreen f({}, controls);
    QVERIFY(f.ready());
    // Only the two calculation buttons ask for a voltage, each with its own prompt and dialog
    // title. The resistance samples ask nothing.
    if (button == "Command_tsicalc")
        f.prompts.expectInput("Enter actual TSI voltage", typed, QString("Calculate TSI ratio"));
    else if (button == "Command_adcf_calc")
        f.prompts.expectInput("Enter actual CVS voltage", typed, QString("Calculate CSV factor"));
    f.clickButton(button);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.requests(), requests);
    QCOMPARE(f.box(box)->text(), boxText);
    QCOMPARE(f.module->LinkBusy, kFalse);
}

void TestProcedures::defaultTsiRatio_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("boxText");
    // Yes writes the default 0.2 to 126 and reads it back, and the box shows ".2".
    QTest::newRow("Yes") << true << QStringList{"R 117", "R 126", "S 126 0.2", "R 126"} << "TsiRatio= .2";
    // No stops after the two reads, and the box keeps its earlier text.
    QTest::newRow("No") << false << QStringList{"R 117", "R 126"} << QString();
}

void TestProcedures::defaultTsiRatio() {
    QFETCH(bool, yes);
    QFETCH(QStringList, requests);
    QFETCH(QString, boxText);
    // A TSI voltage of 0 sends the calculation to the default-ratio question instead of a
    // division.
    ProcedureScreen f({}, {"set 117 0", "set 126 0.35"});
    QVERIFY(f.ready());
    // Kept to prove that answering No leaves the box untouched.
    const QString before = f.box("Text_tsi_ratio")->text();
    f.prompts.expectInput("Enter actual TSI voltage", "2.0");
    f.prompts.expectMessage("Cannot calculate new Tsi ratio because Tsi volt is zero, do you want to set a "
                            "default TSi ratio to 0.2 ?",
                            yes ? Prompts::Answer::Yes : Prompts::Answer::No);
    f.clickButton("Command_tsicalc");
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // The last prompt is the Yes/No question, asked after the voltage input.
    QCOMPARE(f.prompts.history().last().buttons, Prompts::Buttons::YesNo);
    QCOMPARE(f.requests(), requests);
    QCOMPARE(f.box("Text_tsi_ratio")->text(), yes ? boxText : before);
}

void TestProcedures::autoCalibrationRefusals_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<int>("beeps");
    const QString badVoltage = "The voltage entered must be a number other than 0. Nothing was changed.";
    const QString noCsv =
        "Cannot calculate new ADC factor because the meter's CSV voltage is zero or was not "
        "read. Nothing was changed.";
    QTest::newRow("TSI voltage 0") << "Command_tsicalc" << QStringList() << "0" << badVoltage << QStringList()
                                   << 0;
    QTest::newRow("TSI voltage no number")
        << "Command_tsicalc" << QStringList() << "two" << badVoltage << QStringList() << 0;
    // A typed value holding a carriage return causes one beep, no message and no request, so the
    // text after it never reaches the meter.
    QTest::newRow("TSI voltage with a control character")
        << "Command_tsicalc" << QStringList() << "2\rS 024 3333" << QString() << QStringList() << 1;
    // An unanswered voltage read stops the run after R 117, with no message shown.
    QTest::newRow("no TSI voltage reply: silent stop")
        << "Command_tsicalc" << QStringList{"drop 117 2"} << "2.0" << QString() << QStringList{"R 117"} << 0;
    QTest::newRow("no TSI ratio reply")
        << "Command_tsicalc" << QStringList{"drop 126 2"} << "2.0"
        << "The meter did not report its present TSI ratio. Nothing was changed."
        << QStringList{"R 117", "R 126"} << 0;
    // A zero voltage and an unanswered voltage read give the same message. In both cases R 047 is
    // still sent before the refusal.
    QTest::newRow("meter CSV voltage 0") << "Command_adcf_calc" << QStringList{"set 15 0"} << "2.0" << noCsv
                                         << QStringList{"R 015", "R 047"} << 0;
    QTest::newRow("no CSV voltage reply") << "Command_adcf_calc" << QStringList{"drop 15 2"} << "2.0" << noCsv
                                          << QStringList{"R 015", "R 047"} << 0;
    // An unanswered factor read ends the run silently after both reads.
    QTest::newRow("no ADC factor reply: silent stop")
        << "Command_adcf_calc" << QStringList{"drop 47 2"} << "2.0" << QString()
        << QStringList{"R 015", "R 047"} << 0;
    QTest::newRow("no resistance reply") << "Command_hiressmpl" << QStringList{"drop 120 2"} << QString()
                                         << "No response detected" << QStringList{"R 120"} << 0;
    // A reply of "open" for the resistance gives the no-number message, and nothing is written.
    QTest::newRow("resistance reply without a number")
        << "Command_loressmpl" << QStringList{"reply 120 R 120 open"} << QString()
        << "The meter's resistance reading holds no number. Nothing was changed." << QStringList{"R 120"}
        << 0;
}

// Runs on the shared screen. Each row applies its own emulator controls before the click.
void TestProcedures::autoCalibrationRefusals() {
    QFETCH(QString, button);
    QFETCH(QStringList, controls);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QStringList, requests);
    QFETCH(int, beeps);
    ProcedureScreen& f = m_rowScreen.get();
    QVERIFY(f.ready());
    for (const QString& line : controls)
        QVERIFY(f.emulator.control(line));
    // Rows with nothing typed belong to the resistance buttons, which show no input prompt.
    if (!typed.isEmpty())
        f.prompts.expectInput(
            button == "Command_tsicalc" ? "Enter actual TSI voltage" : "Enter actual CVS voltage", typed);
    if (!message.isEmpty())
        f.prompts.expectMessage(message);
    f.clickButton(button);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.requests(), requests);
    // The beep count separates the control-character refusal, one beep, from the silent stops and
    // the messages, zero beeps.
    QCOMPARE(f.prompts.beeps(), beeps);
    QCOMPARE(f.module->LinkBusy, kFalse);
}

// Each row closes the screen at a different point of a procedure, once the named request has been
// logged.
void TestProcedures::screenClosedDuringProcedure_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("request");
    QTest::newRow("Initialize EE, in its pause") << "Command_ee_init"
                                                 << "S 57 140";
    QTest::newRow("zero check, stabilising") << "Command_zero_set"
                                             << "R 152 ";
    QTest::newRow("resistance sample, awaiting the reply") << "Command_hiressmpl"
                                                           << "R 120";
}

void TestProcedures::screenClosedDuringProcedure() {
    QFETCH(QString, button);
    QFETCH(QString, request);
    // "set 153 30" makes the zero check stabilise for a long time, and the 150 ms delay on 120
    // keeps the resistance reply pending while Exit is clicked.
    ProcedureScreen f({"--model", "Vs"}, {"set 153 30", "delay 120 150"});
    QVERIFY(f.ready());
    // Scale 1 keeps the full 30000 ms Initialize EE pause, so the Exit click lands inside it.
    f.screen->setDelayScale(1);
    if (button == "Command_ee_init")
        f.prompts.expectMessage(
            "Total KZ9 switch needs to be held for that operation. All present data will be "
            "lost. Press OK when switch is activated");
    // The QPointer becomes null once the screen is deleted, which is what the QTRY check waits
    // for.
    QPointer<Form_unit_select> screen = f.screen;
    f.onceWhen([&] { return f.requests().contains(request); },
               [&] { QTest::mouseClick(screen->Command_exit, Qt::LeftButton); });
    f.clickButton(button);
    QTRY_VERIFY(screen.isNull());
    QCOMPARE(f.module->LinkBusy, kFalse);
    // A new screen has its live panel back.
    f.module->AccessLevel = 2;
    // Reopens through Form_unit_select::Open on Form1 at access level 2, as the first screen was
    // opened.
    QPointer<Form_unit_select> next = Form_unit_select::Open(*f.form1());
    QVERIFY(next);
    // The log is cleared, so the R 015 awaited next can only come from the new screen's live
    // panel.
    f.emulator.clearLog();
    QTRY_VERIFY_WITH_TIMEOUT(f.requests().contains("R 015"), 5000);
    // Closes the second screen so it does not outlive the test's fixture.
    next->Exit();
}

QTEST_MAIN(TestProcedures)
#include "tst_procedures.moc"
