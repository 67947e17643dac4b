// The calibration curve windows against the emulator, reached as a user reaches them: the
// configuration screen's "Calibration table", the grid's cells, the temperature box and the
// buttons; the exact requests the meter receives and the exact texts the windows show.
#include "CurvePlot.h"
#include "CurveTexts.h"
#include "FlexGrid.h"
#include "Form1.h"
#include "Form_cal.h"
#include "Form_unit_select.h"
#include "LinkHold.h"
#include "ScreenWindowsFixture.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Drives the calibration curve windows (Form_cal, Form_cal2, Form_cal3) through clicks and prompt
// answers against an emulated meter, then compares the logged requests and the shown texts with
// exact strings. CurveFixture adds to ScreenWindowsFixture the steps that reach a curve: the
// answer to each prompt is queued before the click that raises it, and clickAndAwait hands back
// the window found under its object name. Each test takes its fixture from m_fixtures by emulator
// arguments, empties the emulator's log with clearLog so requests() covers only the step under
// test, and shapes replies with control strings such as set, drop and delay. prompts.done() checks
// the queued prompts were met, and prompts.report() explains a mismatch.
const QString kConfirm =
    "You are entering menu for critical calibration data.  Are you sure you want to proceed?";
// Shown with OK only when the access level is below 2; compared word for word.
const QString kRefusal = "This critical data Need Access level 2 to change";
// Shown when curve #2 or #3 is opened on a meter without those curves; the window still opens.
const QString kNoCurves = "This KZ9 Firmware does not seems to support 3curves";

// The 41 reads of a curve's load: its 40 point values, then its temperature, each index after a
// blank of its own.
QStringList LoadRequests(int firstVolt, int temperature) {
    // Example: LoadRequests(60, 208) gives "R  60" … "R  99", then "R  208". The two spaces are
    // part of the expected text, while an edit's read-back uses one ("R 133"), so the two forms
    // are not interchangeable.
    QStringList requests;
    for (int index = firstVolt; index < firstVolt + 40; ++index)
        requests << QStringLiteral("R  %1").arg(index);
    return requests << QStringLiteral("R  %1").arg(temperature);
}

// A configuration screen at level 2 with the curve editor reached through its button.
struct CurveFixture : ScreenWindowsFixture {
    // Model "S" has all three curves; only loadAtLinePace builds its own Paced fixture, and all
    // other tests take a Fast one from m_fixtures.
    explicit CurveFixture(const QStringList& emulatorArgs = {"--model", "S"}, int level = 2,
                          EmulatorProcess::Pacing pacing = EmulatorProcess::Pacing::Fast)
        : ScreenWindowsFixture(emulatorArgs, level, pacing) {}

    // "Calibration table", the confirmation answered OK; curve #1 once its load has ended.
    Form_cal* enter() {
        // Queued before the click so the confirmation the click raises finds its OK answer.
        prompts.expectMessage(kConfirm, Prompts::Answer::Ok);
        // qobject_cast yields null when no window under that name came up, so callers QVERIFY the
        // result.
        return qobject_cast<Form_cal*>(clickAndAwait(screen->Command_cal_table, "Form_cal"));
    }
    // Curve #2 or #3 from curve #1's button.
    Form_cal* openFrom(Form_cal* first, int curve) {
        // Any curve other than 2 takes Command_cal3; the expected name is "Form_cal2" or
        // "Form_cal3".
        return qobject_cast<Form_cal*>(clickAndAwait(curve == 2 ? first->Command_cal2 : first->Command_cal3,
                                                     QStringLiteral("Form_cal%1").arg(curve)));
    }
    // A click on a cell of the grid, then the wait for its edit to end.
    bool clickCell(Form_cal* window, int line, int column) {
        FlexGrid* grid = window->MSFlexGrid1;
        // Items are not widgets, so the click goes to the viewport at the centre of the item's
        // rectangle in viewport coordinates.
        const QRect cell = grid->visualItemRect(grid->item(line, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // The result of the wait is returned so callers can wrap the click in QVERIFY.
        return awaitIdle(window);
    }
    bool clickTemperature(Form_cal* window) {
        // The box is clicked, not typed into; the value is entered through a prompt.
        QTest::mouseClick(window->temperatureBox, Qt::LeftButton);
        return awaitIdle(window);
    }
    // Closes a window by its frame, as the window manager does.
    static void closeByFrame(QWidget* window) { QVERIFY(window->close()); }
};

QString Cell(Form_cal* window, int line, int column) {
    return window->MSFlexGrid1->TextMatrix(line, column);
}

// The QPointer is null once the window has been deleted, so gone() may be handed a null pointer.
bool Gone(const QPointer<Form_cal>& window) {
    return ScreenWindowsFixture::gone(window.data());
}

// Three curves with temperatures at indices 208, 209 and 210.
const QStringList kThreeCurves{"--model", "S"};
// Only curve #1; used by missingTemperature.
const QStringList kOneCurve{"--model", "base"};
} // namespace

class TestCurves : public QObject {
    Q_OBJECT
private slots:
    // Ends the shared fixtures after the last test function.
    void cleanupTestCase() { m_fixtures.clear(); }
    void cellTexts_data();
    void cellTexts();
    void linkHoldsEndInAnyOrder();

    void entry_data();
    void entry();
    void loadAtLinePace();
    void loadOfEachCurve_data();
    void loadOfEachCurve();
    void missingTemperature_data();
    void missingTemperature();
    void pointEditOnCurveTwo();
    void editsThatSendNothing_data();
    void editsThatSendNothing();
    void readBackWithoutReply();
    void temperatureEdit();
    void linkHeldWhileCurveOneIsOpen_data();
    void linkHeldWhileCurveOneIsOpen();
    void curveTwoHoldsOnlyItsExchanges();
    void closedWhileWaiting_data();
    void closedWhileWaiting();
    void exitInsideAnExchange_data();
    void exitInsideAnExchange();
    void openedWhileAnExchangeWaits();
    void secondEntryBringsForward();
    void printGoesToPdf();
    void plotFollowsEdits();
    void screenshots();

private:
    // Hands each test a CurveFixture for the emulator arguments it names.
    SharedFixture<CurveFixture> m_fixtures;
};

// Checks CurveTexts formatting on its own, without emulator or window. A loaded flow of 1.46 reads
// 1.5, while the same edited value keeps 1.46; a volt of 1.2345678 reads 1.23457; 108000.0 keeps
// its trailing point; a missing value reads "-----".
void TestCurves::cellTexts_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("point");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("text");
    QTest::newRow("volt, five decimals") << 0 << 1 << QVariant(1.2345678) << false << "Volt 1 = 1.23457 volt";
    QTest::newRow("volt after edit") << 0 << 12 << QVariant(0.5) << true << "Volt 12 = 0.5 volt";
    QTest::newRow("flow after load") << 1 << 2 << QVariant(1.46) << false << "Flow 2 = 1.5 m/hr";
    QTest::newRow("flow after edit") << 1 << 2 << QVariant(1.46) << true << "Flow 2 = 1.46 m/hr";
    QTest::newRow("whole flow keeps its point")
        << 1 << 20 << QVariant(108000.0) << false << "Flow 20 = 108000. m/hr";
    QTest::newRow("no volt") << 0 << 3 << QVariant() << false << "Volt 3 = -----";
    QTest::newRow("no flow after edit") << 1 << 3 << QVariant() << true << "Flow 3 = -----";
}

void TestCurves::cellTexts() {
    QFETCH(int, column);
    QFETCH(int, point);
    QFETCH(QVariant, value);
    QFETCH(bool, edited);
    QFETCH(QString, text);
    // An invalid QVariant becomes nullopt, the case that prints "-----".
    const std::optional<double> number = value.isValid() ? std::optional(value.toDouble()) : std::nullopt;
    // Column 0 is the volt column and 1 the flow column; the edited flag picks Moment::Edit over
    // Moment::Load.
    QCOMPARE(CurveTexts::Cell(CurveTexts::Column(column), point, number,
                              edited ? CurveTexts::Moment::Edit : CurveTexts::Moment::Load),
             text);
}

void TestCurves::linkHoldsEndInAnyOrder() {
    // Curve #1 and an edit of curve #2 both hold the link. The test checks that it stays busy
    // until the last of the two holds ends.
    LinkFixture f({}, false);
    Module1& module = *f.module;
    // Curve #1 open, then an edit of curve #2; curve #1 is closed before the edit ends.
    auto open = std::make_unique<LinkHold>(module);
    auto edit = std::make_unique<LinkHold>(module);
    // Ending the earlier hold first must leave the later one in force.
    open.reset();
    QCOMPARE(module.LinkBusy, kTrue);
    edit.reset();
    QCOMPARE(module.LinkBusy, kFalse);
    QCOMPARE(LinkHold::Count(module), 0);
    // A hold given back early is given back once.
    LinkHold hold(module);
    hold.release();
    // A second release must not push the count below zero or free a link held elsewhere.
    hold.release();
    QCOMPARE(LinkHold::Count(module), 0);
    QCOMPARE(module.LinkBusy, kFalse);
}

// Below level 2 the click is refused with an OK-only message; at level 2 the OK/Cancel
// confirmation decides.
void TestCurves::entry_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("level 1") << 1 << false;
    QTest::newRow("level 2, cancelled") << 2 << false;
    QTest::newRow("level 2, confirmed") << 2 << true;
}

void TestCurves::entry() {
    QFETCH(int, level);
    QFETCH(bool, confirmed);
    CurveFixture& f = m_fixtures.get(kThreeCurves);
    QVERIFY(f.ready());
    f.module->AccessLevel = level;
    // In the refused and cancelled rows no window holds the link, so live-reading ticks would
    // otherwise land in a log that must stay empty.
    f.stopLiveReadings();
    if (level < 2)
        f.prompts.expectMessage(kRefusal);
    else
        f.prompts.expectMessage(kConfirm, confirmed ? Prompts::Answer::Ok : Prompts::Answer::Cancel);
    auto* window = qobject_cast<Form_cal*>(f.clickAndAwait(f.screen->Command_cal_table, "Form_cal"));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // history().last() is the prompt this click raised; its buttons tell the refusal from the
    // confirmation.
    QCOMPARE(f.prompts.history().last().buttons,
             level < 2 ? Prompts::Buttons::Ok : Prompts::Buttons::OkCancel);
    QCOMPARE(window != nullptr, confirmed);
    // A confirmed entry reads curve #1 only: indices 60 to 99, then temperature 208.
    QCOMPARE(f.requests(), confirmed ? LoadRequests(60, 208) : QStringList());
    if (window) {
        QCOMPARE(window->windowTitle(), QString("Calibration Data Curve #1"));
        QVERIFY(window->isVisible());
    }
}

void TestCurves::loadAtLinePace() {
    // A busy machine can stretch a paced reply past the 200 ms time-out; run on demand.
    if (qEnvironmentVariableIsEmpty("KZ9_LINE_PACE"))
        QSKIP("KZ9_LINE_PACE is not set");
    // At 9600 baud every read gets its reply within the reply time-out.
    CurveFixture f({"--model", "S"}, 2, EmulatorProcess::Pacing::Paced);
    QVERIFY(f.ready());
    // Curve #2 is loaded at line pace.
    Form_cal* window = f.openFrom(f.enter(), 2);
    QVERIFY(window);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // A cell ending in "-----" would be a read that got no reply; all 20 lines in both columns
    // must hold values.
    for (int line = 1; line <= 20; ++line)
        for (int column = 0; column < 2; ++column)
            QVERIFY2(!Cell(window, line, column).endsWith("-----"), qPrintable(Cell(window, line, column)));
    // Curve #2's temperature, with its leading space.
    QCOMPARE(window->temperatureBox->text(), QString(" 20.4"));
}

// Per curve: the first volt index, the temperature index, the window title, the temperature box's
// object name and its text.
void TestCurves::loadOfEachCurve_data() {
    QTest::addColumn<int>("curve");
    QTest::addColumn<int>("firstVolt");
    QTest::addColumn<int>("temperature");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("temperatureText");
    QTest::newRow("curve 1") << 1 << 60 << 208 << "Calibration Data Curve #1"
                             << "Text_temp1_C"
                             << " 21.1";
    QTest::newRow("curve 2") << 2 << 128 << 209 << "Calibration Data Curve #2"
                             << "Text_temp2_C"
                             << " 20.4";
    QTest::newRow("curve 3") << 3 << 168 << 210 << "Calibration Data Curve #3"
                             << "Text_temp3_C"
                             << " 22";
}

void TestCurves::loadOfEachCurve() {
    QFETCH(int, curve);
    QFETCH(int, firstVolt);
    QFETCH(int, temperature);
    QFETCH(QString, title);
    QFETCH(QString, box);
    QFETCH(QString, temperatureText);
    CurveFixture& f = m_fixtures.get(kThreeCurves);
    QVERIFY(f.ready());
    // Point 2's flow holds two decimals and its voltage more than five.
    f.emulator.control(QStringLiteral("set %1 1.234567").arg(firstVolt + 2));
    f.emulator.control(QStringLiteral("set %1 1.46").arg(firstVolt + 3));
    Form_cal* window = f.enter();
    QVERIFY(window);
    if (curve > 1) {
        // Emptied after curve #1's load so only the chosen curve's 41 reads are compared.
        f.emulator.clearLog();
        window = f.openFrom(window, curve);
        QVERIFY(window);
    }
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.requests(), LoadRequests(firstVolt, temperature));
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(window->objectName(), curve == 1 ? QString("Form_cal") : QString("Form_cal%1").arg(curve));
    // The header texts are compared with their leading spaces.
    QCOMPARE(Cell(window, 0, 0), QString("    CSV VOLT"));
    QCOMPARE(Cell(window, 0, 1), QString("  FLOW in [m/hr]"));
    // Point 1's volt and point 20's flow are the emulator's unchanged values, the same on all
    // three curves here.
    QCOMPARE(Cell(window, 1, 0), QString("Volt 1 = 0.5 volt"));
    QCOMPARE(Cell(window, 2, 0), QString("Volt 2 = 1.23457 volt"));
    QCOMPARE(Cell(window, 2, 1), QString("Flow 2 = 1.5 m/hr"));
    QCOMPARE(Cell(window, 20, 1), QString("Flow 20 = 108000. m/hr"));
    QCOMPARE(window->temperatureBox->objectName(), box);
    QCOMPARE(window->temperatureBox->text(), temperatureText);
    QVERIFY(window->temperatureBox->isVisible());
}

// Curve #1 shows four dashes in a hidden box; curves #2 and #3 show five dashes in a visible box.
void TestCurves::missingTemperature_data() {
    QTest::addColumn<int>("curve");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("boxShown");
    QTest::newRow("curve 1") << 1 << "----" << false;
    QTest::newRow("curve 2") << 2 << "-----" << true;
    QTest::newRow("curve 3") << 3 << "-----" << true;
}

void TestCurves::missingTemperature() {
    QFETCH(int, curve);
    QFETCH(QString, text);
    QFETCH(bool, boxShown);
    // A meter without curves 2 and 3 and their temperatures.
    CurveFixture& f = m_fixtures.get(kOneCurve);
    QVERIFY(f.ready());
    Form_cal* window = f.enter();
    QVERIFY(window);
    if (curve > 1) {
        // Opening curve #2 or #3 on this model first shows kNoCurves.
        f.prompts.expectMessage(kNoCurves);
        window = f.openFrom(window, curve);
        QVERIFY(window);
        // The points the meter does not know show no value.
        QCOMPARE(Cell(window, 20, 0), QString("Volt 20 = -----"));
    }
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(window->temperatureBox->text(), text);
    QCOMPARE(window->temperatureBox->isVisible(), boxShown);
    // Frame1 is shown or hidden together with the temperature box.
    QCOMPARE(window->Frame1->isVisible(), boxShown);
}

void TestCurves::pointEditOnCurveTwo() {
    CurveFixture& f = m_fixtures.get(kThreeCurves);
    QVERIFY(f.ready());
    Form_cal* first = f.enter();
    QVERIFY(first);
    Form_cal* window = f.openFrom(first, 2);
    QVERIFY(window);
    f.emulator.clearLog();
    f.prompts.expectInput("Enter flow value:", "1.46", QString("Enter flow cal value"));
    QVERIFY(f.clickCell(window, 3, 1));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.requests(), (QStringList{"S 133 1.46", "R 133"}));
    // An edited flow keeps the typed decimals (1.46), where a load would show 1.5.
    QCOMPARE(Cell(window, 3, 1), QString("Flow 3 = 1.46 m/hr"));

    f.emulator.clearLog();
    f.prompts.expectInput("Enter volt value:", "  2.5", QString("Enter volt cal value"));
    QVERIFY(f.clickCell(window, 20, 0));
    QCOMPARE(f.requests(), (QStringList{"S 166   2.5", "R 166"}));
    QCOMPARE(Cell(window, 20, 0), QString("Volt 20 = 2.5 volt"));
}

// Four ways an edit ends without a request. A header click raises no prompt, and an empty answer
// counts as cancelled. Text that is not a number beeps and explains; a control character only
// beeps.
void TestCurves::editsThatSendNothing_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QString>("refusal"); // the message after the beep
    QTest::newRow("header line") << 0 << "" << 0 << QString();
    QTest::newRow("cancelled prompt") << 4 << "" << 0 << QString();
    QTest::newRow("not a number") << 4 << "abc" << 1 << "Not a number. Nothing was sent to the meter.";
    QTest::newRow("control character") << 4 << "1.5\r59 0" << 1 << QString();
}

void TestCurves::editsThatSendNothing() {
    QFETCH(int, line);
    QFETCH(QString, typed);
    QFETCH(int, beeps);
    QFETCH(QString, refusal);
    CurveFixture& f = m_fixtures.get(kThreeCurves);
    QVERIFY(f.ready());
    Form_cal* window = f.enter();
    QVERIFY(window);
    f.emulator.clearLog();
    // Kept to prove the cell is unchanged afterwards.
    const QString before = Cell(window, line, 1);
    // Only a point line raises the flow prompt.
    if (line > 0)
        f.prompts.expectInput("Enter flow value:", typed);
    if (!refusal.isEmpty())
        f.prompts.expectMessage(refusal);
    QVERIFY(f.clickCell(window, line, 1));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.prompts.beeps(), beeps);
    QCOMPARE(f.requests(), QStringList());
    QCOMPARE(Cell(window, line, 1), before);
}

void TestCurves::readBackWithoutReply() {
    CurveFixture& f = m_fixtures.get(kThreeCurves);
    QVERIFY(f.ready());
    Form_cal* window = f.enter();
    QVERIFY(window);
    f.emulator.clearLog();
    // The set request's reply and the read-back's are both lost.
    f.emulator.control("drop 65 2");
    f.prompts.expectInput("Enter flow value:", "3.25");
    QVERIFY(f.clickCell(window, 3, 1));
    // Both requests still go out; the cell then shows no value.
    QCOMPARE(f.requests(), (QStringList{"S 65 3.25", "R 65"}));
    QCOMPARE(Cell(window, 3, 1), QString("Flow 3 = -----"));
}

void TestCurves::temperatureEdit() {
    CurveFixture& f = m_fixtures.get(kThreeCurves);
    QVERIFY(f.ready());
    // Curve #2's temperature is index 209.
    Form_cal* window = f.openFrom(f.enter(), 2);
    QVERIFY(window);
    f.emulator.clearLog();
    // Cancelled: nothing sent, the box as it was.
    f.prompts.expectInput("Reference Temperature in Deg C", "",
                          QString("Enter reference Temperature in Deg C:"));
    QVERIFY(f.clickTemperature(window));
    QCOMPARE(f.requests(), QStringList());
    QCOMPARE(window->temperatureBox->text(), QString(" 20.4"));

    f.prompts.expectInput("Reference Temperature in Deg C", "25.5");
    QVERIFY(f.clickTemperature(window));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.requests(), (QStringList{"S 209 25.5", "R 209"}));
    // After an edit the box shows the value with a " C " unit, unlike the loaded " 20.4".
    QCOMPARE(window->temperatureBox->text(), QString(" 25.5 C "));
}

// Curve #1 closed by its Exit button or by its window frame.
void TestCurves::linkHeldWhileCurveOneIsOpen_data() {
    QTest::addColumn<bool>("byFrame");
    QTest::newRow("Exit") << false;
    QTest::newRow("window frame") << true;
}

void TestCurves::linkHeldWhileCurveOneIsOpen() {
    QFETCH(bool, byFrame);
    CurveFixture& f = m_fixtures.get(kThreeCurves);
    QVERIFY(f.ready());
    QPointer<Form_cal> window = f.enter();
    QVERIFY(window);
    // Curve #1 holds the link for as long as it is open.
    QCOMPARE(f.module->LinkBusy, kTrue);
    // Two ticks of the live readings pass without an exchange.
    f.emulator.clearLog();
    // Two live intervals plus a 200 ms margin, so at least two ticks fall inside the wait.
    QTest::qWait(2 * Form_unit_select::kLiveIntervalMs + 200);
    QCOMPARE(f.requests(), QStringList());

    if (byFrame)
        f.closeByFrame(window);
    else
        QTest::mouseClick(window->Command_exit, Qt::LeftButton);
    QVERIFY(Gone(window));
    QCOMPARE(f.module->LinkBusy, kFalse);
    // Once the hold is given back, the live readings resume; "R 015" must show up within 3 s.
    QVERIFY(f.waitUntil([&] { return f.requests().contains("R 015"); }, 3000));
}

void TestCurves::curveTwoHoldsOnlyItsExchanges() {
    CurveFixture& f = m_fixtures.get(kThreeCurves);
    QVERIFY(f.ready());
    QPointer<Form_cal> first = f.enter();
    QPointer<Form_cal> second = f.openFrom(first, 2);
    QVERIFY(second);
    // Curve #1 is closed first, so its hold ends while curve #2 stays open.
    QTest::mouseClick(first->Command_exit, Qt::LeftButton);
    QVERIFY(Gone(first));
    // Curve #2 outlives curve #1 and holds nothing between its exchanges.
    QVERIFY(second && second->isVisible());
    QCOMPARE(f.module->LinkBusy, kFalse);
    f.prompts.expectInput("Enter volt value:", "1.1");
    // The edit holds the link while its requests wait: a tick then makes no exchange in between.
    bool heldDuringEdit = false;
    // The check runs once, when the set request appears in the log, and records whether the link
    // is held at that moment.
    f.onceWhen([&] { return f.requests().contains("S 128 1.1"); },
               [&] { heldDuringEdit = f.module->LinkBusy == kTrue; });
    // A 150 ms reply delay on index 128 keeps the edit waiting long enough to be observed.
    f.emulator.control("delay 128 150");
    QVERIFY(f.clickCell(second, 1, 0));
    QVERIFY(heldDuringEdit);
    // The edit gives its hold back once its exchange ends.
    QCOMPARE(f.module->LinkBusy, kFalse);
}

// "R  70" is the 11th read of curve #1's load (60 + 10); "S 128 1.1" is curve #2's edit of point
// 1's volt. Either the curve's window or the whole screen is closed while that request waits.
void TestCurves::closedWhileWaiting_data() {
    QTest::addColumn<int>("curve");
    QTest::addColumn<QString>("waitsOn");
    QTest::addColumn<bool>("closeScreen");
    QTest::newRow("curve 1 closed during its load") << 1 << "R  70" << false;
    QTest::newRow("screen closed during curve 1's load") << 1 << "R  70" << true;
    QTest::newRow("curve 2 closed during an edit") << 2 << "S 128 1.1" << false;
    QTest::newRow("screen closed during curve 2's edit") << 2 << "S 128 1.1" << true;
}

void TestCurves::closedWhileWaiting() {
    QFETCH(int, curve);
    QFETCH(QString, waitsOn);
    QFETCH(bool, closeScreen);
    CurveFixture& f = m_fixtures.get(kThreeCurves);
    QVERIFY(f.ready());
    // The live ticks are stopped so they cannot add to the log checked at the end.
    f.stopLiveReadings();
    const QString name = curve == 1 ? QString("Form_cal") : QString("Form_cal2");
    // For curve #2, curve #1 is closed first, so curve #2's edit is the only hold.
    if (curve == 2) {
        QPointer<Form_cal> first = f.enter();
        QVERIFY(f.openFrom(first, 2));
        QTest::mouseClick(first->Command_exit, Qt::LeftButton);
        QVERIFY(Gone(first));
        f.emulator.clearLog();
    }
    // The request waits 150 ms for its reply; the close comes meanwhile.
    f.emulator.control(curve == 1 ? "delay 70 150" : "delay 128 150");
    // Armed before the click: when the request appears, the screen's Exit or the named window's
    // close runs during the 150 ms delay.
    f.onceWhen([&] { return f.requests().contains(waitsOn); },
               [&] {
                   if (closeScreen)
                       f.screen->Exit();
                   else if (QWidget* window = ScreenWindowsFixture::openWindow(name))
                       window->close();
               });
    if (curve == 1) {
        f.prompts.expectMessage(kConfirm, Prompts::Answer::Ok);
        QTest::mouseClick(f.screen->Command_cal_table, Qt::LeftButton);
    } else {
        f.prompts.expectInput("Enter volt value:", "1.1");
        Form_cal* window = ScreenWindowsFixture::window<Form_cal>(name);
        FlexGrid* grid = window->MSFlexGrid1;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(1, 0)).center());
    }
    QVERIFY(f.waitUntil([&] { return f.requests().contains(waitsOn); }, 5000));
    // The window must no longer be among Form1's children.
    QVERIFY(ScreenWindowsFixture::gone(f.form1()->findChild<Form_cal*>(name)));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.module->LinkBusy, kFalse);
    // The hold is given back even though the window closed inside an exchange.
    QCOMPARE(LinkHold::Count(*f.module), 0);
    // Nothing more goes out for the window once it has closed.
    QTest::qWait(300);
    QVERIFY(f.requests().contains(waitsOn));
    QVERIFY(!f.requests().contains(curve == 1 ? "R  71" : "R 128"));
}

void TestCurves::exitInsideAnExchange_data() {
    // The rows come from the shared fixture's own data function.
    ScreenWindowsFixture::exitInsideAnExchange_data();
}

void TestCurves::exitInsideAnExchange() {
    CurveFixture& f = m_fixtures.get(kThreeCurves);
    QVERIFY(f.ready());
    Form_cal* window = f.enter();
    QVERIFY(window);
    // The window and its Exit button are handed to the shared check.
    f.exitInsideAnExchange(window, window->Command_exit);
}

void TestCurves::openedWhileAnExchangeWaits() {
    CurveFixture& f = m_fixtures.get(kThreeCurves);
    QVERIFY(f.ready());
    f.stopLiveReadings();
    f.prompts.expectMessage(kConfirm, Prompts::Answer::Ok);
    // The calibration table is clicked while the refresh waits on "R 052"; the confirmation is
    // queued for it.
    QVERIFY(f.clickInside(f.screen->Command_refresh, "R 052", f.screen->Command_cal_table));
    Form_cal* window = ScreenWindowsFixture::window<Form_cal>("Form_cal");
    QVERIFY(window && ScreenWindowsFixture::awaitIdle(window));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // The refresh runs to its end before the curve's first read.
    QCOMPARE(f.requests(), RefreshRequests() + LoadRequests(60, 208));
    // Curve #1, now open, keeps the link held after its load.
    QCOMPARE(f.module->LinkBusy, kTrue);
}

void TestCurves::secondEntryBringsForward() {
    CurveFixture& f = m_fixtures.get(kThreeCurves);
    QVERIFY(f.ready());
    Form_cal* first = f.enter();
    QVERIFY(first);
    Form_cal* second = f.openFrom(first, 2);
    f.emulator.clearLog();
    // Neither asks again nor reads again.
    QTest::mouseClick(f.screen->Command_cal_table, Qt::LeftButton);
    QTest::mouseClick(first->Command_cal2, Qt::LeftButton);
    QTest::qWait(100);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.requests(), QStringList());
    // Still exactly two curve windows under Form1.
    QCOMPARE(f.form1()->findChildren<Form_cal*>().size(), 2);
    // The Form_cal2 found is the very window opened earlier.
    QCOMPARE(ScreenWindowsFixture::openWindow("Form_cal2"), second);
}

void TestCurves::printGoesToPdf() {
    CurveFixture& f = m_fixtures.get(kThreeCurves);
    QVERIFY(f.ready());
    Form_cal* window = f.openFrom(f.enter(), 3);
    QVERIFY(window);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("curve3.pdf");
    // The output file is set to a temporary path, and the message shown names that path.
    f.form1()->printer().setOutputFile(pdf);
    f.prompts.expectMessage("No printer is available. The window was saved as " + pdf);
    QTest::mouseClick(window->Command_print, Qt::LeftButton);
    QVERIFY(f.awaitIdle(window));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // A non-empty file shows the page was written, even when pdftotext is missing below.
    QVERIFY(QFileInfo(pdf).size() > 0);
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty())
        QSKIP("pdftotext is not installed");
    QProcess text;
    // The "-" argument writes the extracted text to standard output.
    text.start(tool, {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(10000));
    // The page's one text is the title; the grid is an image below it (the print layer's own tests
    // place both).
    QCOMPARE(QString::fromUtf8(text.readAllStandardOutput()).trimmed(), QString("Calibration Data Curve #3"));
}

void TestCurves::plotFollowsEdits() {
    CurveFixture& f = m_fixtures.get(kThreeCurves);
    QVERIFY(f.ready());
    Form_cal* window = f.enter();
    QVERIFY(window);
    QTest::mouseClick(window->Command_plot, Qt::LeftButton);
    CurvePlot* plot = window->plot();
    QVERIFY(plot && plot->isVisible());
    // One point per line. x is the volt and y the flow, so point 1 is (0.5, 0) and point 20's flow
    // is 108000.
    QCOMPARE(plot->points().size(), 20);
    QCOMPARE(plot->points().first(), QPointF(0.5, 0));
    QCOMPARE(plot->points().last().y(), 108000.0);

    f.prompts.expectInput("Enter flow value:", "777.5");
    QVERIFY(f.clickCell(window, 10, 1));
    QCOMPARE(plot->points().at(9).y(), 777.5);
    // A point without its value leaves the line.
    f.emulator.control("drop 81 2");
    f.prompts.expectInput("Enter flow value:", "9");
    QVERIFY(f.clickCell(window, 11, 1));
    QCOMPARE(plot->points().size(), 19);
}

void TestCurves::screenshots() {
    const QString folder = qEnvironmentVariable("KZ9_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("KZ9_SCREENSHOT_DIR is not set");
    CurveFixture& f = m_fixtures.get(kThreeCurves);
    QVERIFY(f.ready());
    Form_cal* window = f.enter();
    QVERIFY(window);
    QTest::mouseClick(window->Command_plot, Qt::LeftButton);
    // Gives the plot time to be painted before it is grabbed.
    QTest::qWait(300);
    const QPixmap editor = window->grab();
    const QPixmap plot = window->plot()->grab();
    // The two grabs side by side with a 16 px gap, as tall as the taller one.
    QPixmap both(editor.width() + plot.width() + 16, qMax(editor.height(), plot.height()));
    // The gap and any shorter side show the window's background colour instead of undefined
    // pixels.
    both.fill(window->palette().color(QPalette::Window));
    QPainter painter(&both);
    painter.drawPixmap(0, 0, editor);
    painter.drawPixmap(editor.width() + 16, 0, plot);
    painter.end();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(both.save(QDir(folder).filePath("curve-editor.png")));
}

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because
// TestCurves declares Q_OBJECT inside this .cpp.
QTEST_MAIN(TestCurves)
#include "tst_curves.moc"
