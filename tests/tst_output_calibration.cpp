// The 4-20 mA output calibration ("Calibrate"), clicked as a technician clicks it on a factory tool
// against the emulator, whose bench voltmeter on a second pseudo-terminal reads the meter's outputs
// through the test fixture. Asserts the exact requests the meter received, the exact commands the
// voltmeter received and the exact texts the user saw. The two pauses of every reading are a tenth
// of their length here.
#include "ConfigScreenFixture.h"
#include "Form1.h"
#include "SerialPortControl.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

constexpr double kPauseScale = 0.1;

const QString kFlowPrompt =
    "Ajust 4-20 for flow, Connect Test Fixture to TS2 pin 1 thru 4 and connect voltmeter "
    "to Flow output. Make sure the voltmeter is connected on COM2 port and the test "
    "fixture is powered up";
const QString kTempPrompt = "Check 4-20 temperature, Connect Test Fixture to TS2 pin 1 thru 4 and connect "
                            "voltmeter to Temperature output. Make sure the voltmeter is connected on COM2 "
                            "port and the test fixture is powered up";
const QString kFlowTitle = "Calibrating 4-20 for Flow";
const QString kTempTitle = "Calibrating 4-20 for Temperature";

// The emulator's output stages as it starts: (offset mA, mA per count) of flow and temperature.
const QStringList kFactoryStages{"output flow 0.5 0.005", "output temp 0.4 0.00505"};

const QStringList kFlowSetUp{"S 048  0", "S 049  4095", "S 025  20", "S 026  4", "S 045  4", "S 57 3"};
const QStringList kTempSetUp{"S 050  0", "S 051  4095", "S 027  20", "S 028  4", "S 046  4", "S 57 3"};

QStringList Counts(int index, const QList<int>& counts) {
    QStringList requests;
    for (int count : counts)
        requests << QStringLiteral("S %1  %2").arg(index, 3, 10, QLatin1Char('0')).arg(count);
    return requests;
}

QString Repeated(const QString& reading, int times) {
    QStringList readings;
    for (int i = 0; i < times; ++i)
        readings << reading;
    return readings.join(' ');
}

// A factory tool's screen on a meter whose flow and temperature are simulated when simulation is on,
// with the emulator's voltmeter as COM2.
struct CalibrationScreen : OpenScreenFixture {
    CalibrationScreen() : OpenScreenFixture({"--voltmeter", "--set", "100 6"}, {}, true) {
        ports.setOverride(2, emulator.voltmeterPath());
        if (screen)
            screen->setVoltmeterPauseScale(kPauseScale);
    }

    // As OpenScreenFixture::reuse, with the output stages of a fresh emulator.
    void reuse() {
        OpenScreenFixture::reuse();
        for (const QString& line : kFactoryStages)
            emulator.control(line);
    }

    // The prompts of a run: "flow" and "temp" stand for the two set-up prompts answered OK, "flow
    // cancel" and "temp cancel" for Cancel; any other text is a message answered OK. A set-up prompt
    // is answered once the screen would take another refresh, as after a user's reading of it.
    void expectPrompts(const QStringList& prompts) {
        for (const QString& p : prompts) {
            const bool cancel = p.endsWith(" cancel");
            const QString name = cancel ? p.chopped(7) : p;
            const Prompts::Answer answer = cancel ? Prompts::Answer::Cancel : Prompts::Answer::Ok;
            if (name != "flow" && name != "temp") {
                this->prompts.expectMessage(p, answer);
                continue;
            }
            this->prompts.expectMessage(name == "flow" ? kFlowPrompt : kTempPrompt, [this, answer] {
                waitUntil([this] { return !screen || !screen->Timer_page_Update.isActive(); }, 2000);
                return answer;
            });
        }
    }

    void clickCalibrate() { QTest::mouseClick(button("Command_420cal"), Qt::LeftButton); }

    // Every prompt had its title: the set-up prompts their own, the messages the application's.
    QString titleMismatch() const {
        for (const ScriptedPrompts::Seen& seen : prompts.history()) {
            const QString title = seen.text == kFlowPrompt   ? kFlowTitle
                                  : seen.text == kTempPrompt ? kTempTitle
                                                             : "";
            const auto buttons = title.isEmpty() ? Prompts::Buttons::Ok : Prompts::Buttons::OkCancel;
            if (seen.title != title || seen.buttons != buttons)
                return seen.text + " titled \"" + seen.title + "\"";
        }
        return {};
    }

    // The voltmeter's commands of one run that took n readings.
    static QStringList Dialogue(int readings) {
        return QStringList{"SYSTem:REMOTE"} + QStringList(readings, "READ?") + QStringList{"SYSTem:LOCal"};
    }
};

} // namespace

class TestOutputCalibration : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { m_shared.reset(); }

    void fullRunConverges();
    void searchEnds_data();
    void searchEnds();
    void waitMessageShowsEachReading();
    void secondClickIgnored();
    void voltmeterPortCannotOpen_data();
    void voltmeterPortCannotOpen();
    void leftMidRun_data();
    void leftMidRun();

private:
    // One screen serves every test that leaves it open: each run sets up what it needs.
    CalibrationScreen& shared() {
        if (m_shared && m_shared->ready())
            m_shared->reuse();
        else
            m_shared = std::make_unique<CalibrationScreen>();
        return *m_shared;
    }

    std::unique_ptr<CalibrationScreen> m_shared;
};

void TestOutputCalibration::fullRunConverges() {
    CalibrationScreen& f = shared();
    QVERIFY(f.ready());
    QVERIFY(f.button("Command_420cal")->isVisible());
    // Stages of a meter other than the factory's, so that every count has to be found anew.
    const double flowOffset = 0.62, flowGain = 0.00497, tempOffset = 0.35, tempGain = 0.00511;
    QVERIFY(f.emulator.control(QString("output flow %1 %2").arg(flowOffset).arg(flowGain)));
    QVERIFY(f.emulator.control(QString("output temp %1 %2").arg(tempOffset).arg(tempGain)));
    f.expectPrompts({"flow", "temp"});
    f.clickCalibrate();
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.titleMismatch(), QString());

    const QStringList log = f.requests();
    // Set-up, the flow search, the refresh, the temperature set-up and search, simulation off and
    // the refresh that shows the new counts.
    const qsizetype flowEnd = log.indexOf(RefreshRequests().first());
    const qsizetype tempStart = log.indexOf("S 050  0");
    QVERIFY(flowEnd > 0 && tempStart > flowEnd);
    QCOMPARE(log.mid(0, 6), kFlowSetUp);
    QCOMPARE(log.mid(flowEnd, tempStart - flowEnd), RefreshRequests());
    QCOMPARE(log.mid(tempStart, 6), kTempSetUp);
    QCOMPARE(log.mid(log.size() - RefreshRequests().size() - 1), QStringList{"S 57 4"} + RefreshRequests());
    const QStringList flowSearch = log.mid(6, flowEnd - 6);
    const QStringList tempSearch =
        log.mid(tempStart + 6, log.size() - RefreshRequests().size() - 1 - tempStart - 6);
    const qsizetype flowSwitch = flowSearch.indexOf("S 045  20");
    const qsizetype tempSwitch = tempSearch.indexOf("S 046  20");
    QVERIFY(flowSwitch > 0 && tempSwitch > 0);
    for (const QString& request : flowSearch.mid(0, flowSwitch))
        QVERIFY2(request.startsWith("S 048  "), qPrintable(request));
    for (const QString& request : flowSearch.mid(flowSwitch + 1))
        QVERIFY2(request.startsWith("S 049  "), qPrintable(request));
    for (const QString& request : tempSearch.mid(0, tempSwitch))
        QVERIFY2(request.startsWith("S 050  "), qPrintable(request));
    for (const QString& request : tempSearch.mid(tempSwitch + 1))
        QVERIFY2(request.startsWith("S 051  "), qPrintable(request));
    // Each search starts at its start count; every count sent was read, and nothing after the last.
    QCOMPARE(flowSearch.first(), QString("S 048  100"));
    QCOMPARE(flowSearch.at(flowSwitch + 1), QString("S 049  4085"));
    QCOMPARE(tempSearch.first(), QString("S 050  100"));
    QCOMPARE(tempSearch.at(tempSwitch + 1), QString("S 051  3995"));
    const int iterations = int(flowSearch.size() + tempSearch.size() - 2);
    QTRY_COMPARE(f.emulator.voltmeterCommands(), CalibrationScreen::Dialogue(4 + iterations));

    // The counts found are those that drive 4 and 20 mA, to within a count.
    const auto exact = [](double milliamps, double offset, double gain) {
        return (milliamps - offset) / gain;
    };
    const struct {
        int index;
        double exact;
        const char* box;
        const char* label;
    } points[] = {{48, exact(4, flowOffset, flowGain), "Text_4maflocnt", "4 ma Flo Cnt= "},
                  {49, exact(20, flowOffset, flowGain), "Text_20maflocnt", "20 ma Flo Cnt= "},
                  {50, exact(4, tempOffset, tempGain), "Text_4matmpcnt", "4 ma Cnt= "},
                  {51, exact(20, tempOffset, tempGain), "Text_20matmpcnt", "20 ma Cnt= "}};
    for (const auto& point : points) {
        const int found = LastSetValue(log, point.index);
        QVERIFY2(std::abs(found - point.exact) <= 1.0,
                 qPrintable(QString("index %1: %2 for %3").arg(point.index).arg(found).arg(point.exact)));
        QCOMPARE(f.box(point.box)->text(), point.label + QString::number(found));
    }
    // The voltmeter port is COM2 as the procedure set it, still open for the next run.
    const SerialPortControl* port = f.screen->MSComm2;
    QCOMPARE(port->CommPort(), 2);
    QCOMPARE(port->Settings(), QString("9600,n,8,2"));
    QCOMPARE(port->Handshaking(), 0);
    QVERIFY(port->PortOpen());
    QVERIFY(f.screen->Text_wait_msg->isHidden());
    QCOMPARE(f.screen->Text_wait_msg->text(), QString("PLEASE WAIT"));
    QCOMPARE(f.module->LinkBusy, kFalse);
}

void TestOutputCalibration::searchEnds_data() {
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<int>("readings");
    const QStringList refresh = RefreshRequests();
    const QStringList off{"S 57 4"};

    // Regular ends: simulation off, the voltmeter back to local, the screen refreshed.
    QTest::newRow("first-iteration hits, temperature cancelled")
        << QStringList{"readings 0.875 1.0 5.24 5.0"} << QStringList{"flow", "temp cancel"}
        << kFlowSetUp + Counts(48, {100}) + Counts(45, {20}) + Counts(49, {4085}) + refresh + off + refresh
        << 4;
    QTest::newRow("flow 20 mA: an unchanged count goes on until iteration 11")
        << QStringList{"readings 0.875 1.0 5.24 " + Repeated("5.0015", 11)}
        << QStringList{"flow", "temp cancel"}
        << kFlowSetUp + Counts(48, {100}) + Counts(45, {20}) +
               Counts(49, {4085, 4085, 4085, 4085, 4085, 4085, 4085, 4085, 4085, 4085, 4085}) + refresh +
               off + refresh
        << 14;
    QTest::newRow("flow 20 mA: a count below 3000 is raised to it")
        << QStringList{"readings 0.875 1.0 5.24 5.2391 5.0"} << QStringList{"flow", "temp cancel"}
        << kFlowSetUp + Counts(48, {100}) + Counts(45, {20}) + Counts(49, {4085, 3000}) + refresh + off +
               refresh
        << 5;
    QTest::newRow("temperature 20 mA: 5595 becomes 4096, sent as 4095")
        << QStringList{"readings 0.9 1.0 5.3 5.32 5.0"} << QStringList{"flow cancel", "temp"}
        << refresh + kTempSetUp + Counts(50, {100}) + Counts(46, {20}) + Counts(51, {3995, 4095}) + off +
               refresh
        << 5;
    QTest::newRow("temperature 4 mA: a stop in the last iteration succeeds")
        << QStringList{"readings 0.5 0.6 1.3 0.6 1.3 0.6 1.3 0.6 1.3 0.6 1.003 5.3 5.0"}
        << QStringList{"flow cancel", "temp"}
        << refresh + kTempSetUp + Counts(50, {100, 500, 329, 427, 385, 409, 399, 405, 402, 404}) +
               Counts(46, {20}) + Counts(51, {3995}) + off + refresh
        << 13;
    QTest::newRow("a reading out of range counts as 0 V and the run goes on")
        << QStringList{"readings 9.9E37 1.0 5.24 5.0"}
        << QStringList{"flow", "Voltage reading is out of range", "temp cancel"}
        << kFlowSetUp + Counts(48, {100}) + Counts(45, {20}) + Counts(49, {4085}) + refresh + off + refresh
        << 4;
    QTest::newRow("Cancel at both prompts")
        << QStringList() << QStringList{"flow cancel", "temp cancel"} << refresh + off + refresh << 0;

    // Failures: the message, then simulation off once it was on, and the voltmeter back to local;
    // no refresh, and a failed flow section skips the temperature's.
    QTest::newRow("no reply to the first request")
        << QStringList{"drop 48 1"} << QStringList{"flow", "No response detected"} << Counts(48, {0}) << 0;
    QTest::newRow("flow 4 mA cannot be adjusted")
        << QStringList{"output flow 4.2 0.005"}
        << QStringList{"flow", " 4 ma for flow cannot be adjusted, you may need to change a resistor"}
        << kFlowSetUp + off << 1;
    QTest::newRow("flow 20 mA cannot be adjusted")
        << QStringList{"readings 0.875 1.0", "output flow 0.5 0.0045"}
        << QStringList{"flow", " 20 ma for flow cannot be adjusted, you may need to change a resistor"}
        << kFlowSetUp + Counts(48, {100}) + Counts(45, {20}) + off << 3;
    QTest::newRow("temperature 4 mA cannot be adjusted")
        << QStringList{"output temp 4.3 0.005"}
        << QStringList{"flow cancel", "temp",
                       " 4 ma for temp cannot be adjusted, you may need to change a resistor"}
        << refresh + kTempSetUp + off << 1;
    QTest::newRow("temperature 20 mA cannot be adjusted")
        << QStringList{"readings 0.9 1.0", "output temp 0.4 0.0045"}
        << QStringList{"flow cancel", "temp",
                       " 20 ma for temp cannot be adjusted, you may need to change a resistor"}
        << refresh + kTempSetUp + Counts(50, {100}) + Counts(46, {20}) + off << 3;
    // A silent voltmeter reads 0 V twice at two counts: the search has nothing to go on.
    QTest::newRow("flow 4 mA: silent voltmeter")
        << QStringList{"volt-silent on"}
        << QStringList{"flow", " Could not calibrate the 4 ma output for flow"}
        << kFlowSetUp + Counts(48, {100}) + off << 2;
    QTest::newRow("flow 20 mA: the voltmeter falls silent")
        << QStringList{"volt-silent on", "readings 0.875 1.0 5.24"}
        << QStringList{"flow", " Could not calibrate the 20 ma output for flow"}
        << kFlowSetUp + Counts(48, {100}) + Counts(45, {20}) + Counts(49, {4085, 4095}) + off << 5;
    QTest::newRow("temperature 4 mA: no stop within 10 iterations")
        << QStringList{"readings 0.5 0.6 1.3 0.6 1.3 0.6 1.3 0.6 1.3 0.6 1.3"}
        << QStringList{"flow cancel", "temp", " Could not calibrate the 4 ma output for temp"}
        << refresh + kTempSetUp + Counts(50, {100, 500, 329, 427, 385, 409, 399, 405, 402, 404}) + off << 11;
    QTest::newRow("temperature 20 mA: the voltmeter falls silent")
        << QStringList{"volt-silent on", "readings 0.9 1.0 5.3"}
        << QStringList{"flow cancel", "temp", " Could not calibrate the 20 ma output for temp"}
        << refresh + kTempSetUp + Counts(50, {100}) + Counts(46, {20}) + Counts(51, {3995, 4089}) + off << 5;
}

void TestOutputCalibration::searchEnds() {
    QFETCH(QStringList, controls);
    QFETCH(QStringList, prompts);
    QFETCH(QStringList, requests);
    QFETCH(int, readings);
    CalibrationScreen& f = shared();
    QVERIFY(f.ready());
    for (const QString& line : controls)
        QVERIFY(f.emulator.control(line));
    f.expectPrompts(prompts);
    f.clickCalibrate();
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.titleMismatch(), QString());
    QCOMPARE(f.requests(), requests);
    // The last command goes out without a wait of the tool's own after it.
    QTRY_COMPARE(f.emulator.voltmeterCommands(), CalibrationScreen::Dialogue(readings));
    QVERIFY(f.screen->Text_wait_msg->isHidden());
    QCOMPARE(f.screen->Text_wait_msg->text(), QString("PLEASE WAIT"));
    QCOMPARE(f.module->LinkBusy, kFalse);
}

void TestOutputCalibration::waitMessageShowsEachReading() {
    CalibrationScreen& f = shared();
    QVERIFY(f.ready());
    QVERIFY(f.emulator.control("readings 0.875 0.9995 5.24 5.0005"));
    f.expectPrompts({"flow", "temp cancel"});
    QLineEdit* box = f.screen->Text_wait_msg;
    QStringList shown;
    QObject row;
    QObject::connect(box, &QLineEdit::textChanged, &row,
                     [&](const QString& text) { shown << (box->isVisible() ? text : "hidden: " + text); });
    f.clickCalibrate();
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // The 20 mA search starts with the last reading of the 4 mA one; the box gets its text back.
    QCOMPARE(shown, QStringList({"PLEASE WAIT, Output =  .9995", "PLEASE WAIT, Output =  5.0005",
                                 "hidden: PLEASE WAIT"}));
    QVERIFY(box->isHidden());
}

void TestOutputCalibration::secondClickIgnored() {
    CalibrationScreen& f = shared();
    QVERIFY(f.ready());
    QVERIFY(f.emulator.control("readings 0.875 1.0 5.24 5.0"));
    f.expectPrompts({"flow", "temp cancel"});
    bool clicked = false;
    f.onceWhen([&] { return f.requests().contains("S 57 3"); },
               [&] {
                   f.clickCalibrate();
                   clicked = true;
               });
    f.clickCalibrate();
    QVERIFY(clicked);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.requests().count("S 048  0"), 1);
    QTRY_COMPARE(f.emulator.voltmeterCommands(), CalibrationScreen::Dialogue(4));
}

void TestOutputCalibration::voltmeterPortCannotOpen_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("message");
    QTest::newRow("COM2 stands for no device")
        << QString() << "Could not open COM2: COM2 stands for no device";
    QTest::newRow("no such device") << "/nonexistent/ttyKZ9" << QString();
}

void TestOutputCalibration::voltmeterPortCannotOpen() {
    QFETCH(QString, device);
    QFETCH(QString, message);
    CalibrationScreen& f = shared();
    QVERIFY(f.ready());
    f.ports.setDevices({});
    f.ports.setOverride(2, device);
    const QString path = f.emulator.voltmeterPath();
    const auto restore = qScopeGuard([&] { f.ports.setOverride(2, path); });
    f.clickCalibrate();
    QCOMPARE(f.prompts.seen().size(), 1);
    const QString shown = f.prompts.seen().first();
    if (message.isEmpty()) {
        // The serial layer's own reason.
        QVERIFY2(shown.startsWith("Could not open COM2: ") && shown.size() > 21, qPrintable(shown));
        QCOMPARE(shown, "Could not open COM2: " + f.screen->MSComm2->lastError());
    } else {
        QCOMPARE(shown, message);
    }
    QCOMPARE(f.prompts.history().first().buttons, Prompts::Buttons::Ok);
    QCOMPARE(f.requests(), QStringList());
    QCOMPARE(f.emulator.voltmeterLog(), QByteArray());
    QCOMPARE(f.module->LinkBusy, kFalse);
}

void TestOutputCalibration::leftMidRun_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("tail");
    // Nothing was sent to the meter yet: nothing to put back there.
    QTest::newRow("screen closed at the flow prompt") << "screen"
                                                      << "prompt" << QStringList();
    QTest::newRow("screen closed while searching") << "screen"
                                                   << "S 048  100" << QStringList{"S 048  100", "S 57 4"};
    // The farewell puts the meter back before it closes the access level.
    QTest::newRow("program's Exit while searching")
        << "program"
        << "S 048  100" << QStringList{"S 048  100", "S 57 4", "S 24 ?"};
}

void TestOutputCalibration::leftMidRun() {
    QFETCH(QString, way);
    QFETCH(QString, after);
    QFETCH(QStringList, tail);
    CalibrationScreen f;
    QVERIFY(f.ready());
    QPointer<Form_unit_select> screen = f.screen;
    const auto leave = [&] {
        if (way == "screen")
            QTest::mouseClick(screen->Command_exit, Qt::LeftButton);
        else
            f.form1()->Exit();
    };
    if (after == "prompt") {
        f.prompts.expectMessage(kFlowPrompt, [&] {
            leave();
            return Prompts::Answer::Ok;
        });
    } else {
        f.expectPrompts({"flow"});
        f.onceWhen([&] { return f.requests().contains(after); }, leave);
    }
    f.clickCalibrate();
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QTRY_VERIFY(screen.isNull());
    const QStringList log = f.requests();
    QCOMPARE(log.mid(qMax<qsizetype>(0, log.size() - tail.size())), tail);
    if (tail.isEmpty())
        QCOMPARE(log, QStringList());
    QCOMPARE(log.count("S 57 4"), tail.count("S 57 4"));
    const auto lastCommand = [&] {
        const QStringList commands = f.emulator.voltmeterCommands();
        return commands.isEmpty() ? QString() : commands.last();
    };
    QTRY_COMPARE(lastCommand(), QString("SYSTem:LOCal"));
    const QStringList commands = f.emulator.voltmeterCommands();
    QCOMPARE(commands.first(), QString("SYSTem:REMOTE"));
    QCOMPARE(commands.count("SYSTem:LOCal"), 1);
    QCOMPARE(f.programEnded, way == "program");
    QCOMPARE(f.module->LinkBusy, kFalse);
}

QTEST_MAIN(TestOutputCalibration)
#include "tst_output_calibration.moc"
