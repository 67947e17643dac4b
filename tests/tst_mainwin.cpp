// The main window against the emulator: scan cells, the parameter list, the change of a value,
// the order of exchanges on the link, blinking, printing and the error list.
#include "FlexGrid.h"
#include "Form1.h"
#include "LiveScan.h"
#include "MainWindowFixture.h"
#include "ParameterList.h"
#include "SerialPortControl.h"
#include "UnitTables.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

namespace {
// The exact question text, expected twice in nanQuestionUntilYes; its index 4 matches the variable
// the emulator is told to report as NaN there.
const QString kNanQuestion =
    "Invalid value detected (NaN), Index = 4     Do you want to disable Nan Detect ?";

// The display's reads, from the first parameter read to the unit reads that end it.
QStringList DisplayRequests(const QStringList& log) {
    // The first "R 000" marks where the list read began, since the list is read before any scan
    // pass; with no such request an empty list comes back, so callers fail on their comparison
    // rather than on an index.
    const int first = log.indexOf("R 000");
    return first < 0 ? QStringList() : log.mid(first);
}
} // namespace

// Each private slot is one Qt Test case, run in declaration order by QTEST_MAIN; a slot ending in
// _data supplies the rows for the slot of the same name, which then runs once per row.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void startupReadsListInTableOrder();
    void configureHiddenUntilFirstPass();
    void scanCellTexts_data();
    void scanCellTexts();
    void nanQuestionUntilYes();
    void displayCellTexts_data();
    void displayCellTexts();
    void cellWithoutValue();
    void changeRow29();
    void cancelledChangeSendsNothing_data();
    void cancelledChangeSendsNothing();
    void displayShowsItsProgress();
    void exitStopsSlowDisplayAtOnce();
    void closingWindowIsExit();
    void replugDuringScan();
    void exitWhileDeviceIsGone();
    void gridClickDuringDisplaySendsNothing();
    void displayDuringPassWaitsForItsEnd();
    void scanSwitch();
    void blinkOnlyPleaseWait();
    void printWritesPdfOfWindow();
    void errorListKeepsEdits();
};

void TestMainWindow::startupReadsListInTableOrder() {
    // Model G adds rows to the parameter table, so the list is longer than the default model's.
    MainWindowFixture f({"--model", "G"});
    QSignalSpy ended(&f.form1()->parameterList(), &ParameterList::displayEnded);
    QVERIFY(ended.wait(20000));
    // Load: version, units; then the list, row by row, and its own unit re-read; no scan in between.
    const QStringList log = f.requests();
    // The load's first four requests come before the list; the version read is first.
    QCOMPARE(log.mid(0, 4), (QStringList{"R 023", "R 022", "R 038", "R 036"}));
    QStringList expected;
    const ParameterTable& table = f.form1()->parameterTable();
    // The loop relies on the table ending with a row named "END"; each meter index becomes a
    // three-digit, zero-padded request, e.g. 7 gives "R 007" and 211 gives "R 211".
    for (int r = 0; table[r].name != "END"; ++r)
        expected << QString("R %1").arg(table[r].meterIndex, 3, 10, QChar('0'));
    // After the last row, the three unit reads run again, in the same order as during the load.
    expected << "R 022"
             << "R 038"
             << "R 036";
    // Only the first expected.size() display requests are compared, so scan reads logged after the
    // list do not matter.
    QCOMPARE(DisplayRequests(log).mid(0, expected.size()), expected);
    QCOMPARE(expected.at(128 + 2), QString("R 211")); // the G rows follow the base rows
    // Grid rows follow the table with an offset, and the number column keeps a leading blank, as
    // in " 20".
    QCOMPARE(f.form1()->MSFlexGrid2->TextMatrix(130, 0), QString(" 20"));
    QCOMPARE(f.form1()->MSFlexGrid2->TextMatrix(130, 1), QString("Total1"));
    QCOMPARE(f.form1()->MSFlexGrid2->TextMatrix(134, 1), QString("CRC"));
    // The name column is empty in the grid row after the one showing "CRC".
    QCOMPARE(f.form1()->MSFlexGrid2->TextMatrix(135, 1), QString());
    QCOMPARE(f.form1()->MSFlexGrid2->TextMatrix(0, 2), QString("Value"));
}

void TestMainWindow::configureHiddenUntilFirstPass() {
    MainWindowFixture f;
    Form1* form = f.form1();
    QVERIFY(!form->Command_configure->isVisible());
    QVERIFY(form->Text1_wait->isVisible());
    // The wait text shows from start-up, before any pass has ended.
    QCOMPARE(form->Text1_wait->toPlainText(), QString("Please Wait\nGetting KZ9 Data...\n"));
    QSignalSpy passes(&form->scan(), &LiveScan::passEnded);
    QVERIFY(passes.wait(20000));
    QVERIFY(form->Command_configure->isVisible());
    QVERIFY(!form->Text1_wait->isVisible());
    // The pass read the variables in table order, nothing else in between.
    const QStringList log = f.requests();
    // The last "R 000" is used because the list read also starts with "R 000" and comes first; the
    // last one is the scan pass's.
    const int first = log.lastIndexOf("R 000");
    // The scan reads in its own table order, not in numeric order: "R 020" comes before "R 015",
    // and "R 021" before "R 101".
    QCOMPARE(log.mid(first, 20), (QStringList{"R 000", "R 001", "R 002", "R 003", "R 004", "R 005", "R 007",
                                              "R 008", "R 020", "R 015", "R 012", "R 009", "R 010", "R 011",
                                              "R 021", "R 101", "R 117", "R 118", "R 119", "R 120"}));
}

void TestMainWindow::scanCellTexts_data() {
    // Columns: an emulator control command, the line in MSFlexGrid1, and the text expected in that
    // line's value column.
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("cell");
    // The pattern rounds to one decimal, 7.34 gives "7.3", and the temperature unit follows after
    // a blank.
    QTest::newRow("pattern and temperature unit") << "reply 12 R 12 7.34" << 12 << "7.3 Deg C";
    QTest::newRow("no pattern: leading blank") << "reply 9 R 9 12.5" << 13 << " 12.5";
    QTest::newRow("own unit text") << "reply 15 R 15 1.23456" << 11 << "1.2346 Volt";
    QTest::newRow("no unit for kelvin row") << "reply 101 R 101 293.15" << 17 << "293.2";
    QTest::newRow("no reply") << "drop 3" << 5 << "No response";
    // A reply echoing index 13 to a request for index 3 fails the echo check and shows the same
    // text as no reply at all.
    QTest::newRow("echo check fails") << "reply 3 R 13 7" << 5 << "No response";
    // The pattern keeps the decimal point even with no digits after it: 20 gives "20.".
    QTest::newRow("flow unit of meter") << "reply 0 R 0 20" << 2 << "20. NM3/H";
}

void TestMainWindow::scanCellTexts() {
    QFETCH(QString, control);
    QFETCH(int, line);
    QFETCH(QString, cell);
    MainWindowFixture f;
    // The condition is set only after start-up, so the first pass may have begun without it; hence
    // the second wait below.
    QVERIFY(f.emulator.control(control));
    QSignalSpy passes(&f.form1()->scan(), &LiveScan::passEnded);
    QVERIFY(passes.wait(20000));
    QVERIFY(passes.wait(20000)); // a whole pass with the fault in force
    QCOMPARE(f.form1()->MSFlexGrid1->TextMatrix(line, 2), cell);
    // On failure QVERIFY2 prints the fixture's prompt report as the message.
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
}

void TestMainWindow::nanQuestionUntilYes() {
    MainWindowFixture f;
    QSignalSpy passes(&f.form1()->scan(), &LiveScan::passEnded);
    // One clean pass first, so the NaN question can only come from passes after the condition is
    // set.
    QVERIFY(passes.wait(20000));
    f.prompts.expectMessage(kNanQuestion, Prompts::Answer::No);
    f.prompts.expectMessage(kNanQuestion, Prompts::Answer::Yes);
    QVERIFY(f.emulator.control("nan 4"));
    // Waiting for five passes counted from the first leaves room for a third question that must
    // not come after Yes.
    QVERIFY(MainWindowFixture::waitUntil([&] { return passes.size() >= 5; }, 30000));
    // Asked in two passes; after Yes never again, and the cell shows the meter's text.
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // Answering Yes sets NanDetectOff, which stops the question in later passes.
    QVERIFY(f.module->NanDetectOff);
    QCOMPARE(f.form1()->MSFlexGrid1->TextMatrix(6, 2), QString("NaN"));
}

void TestMainWindow::displayCellTexts_data() {
    // row is the parameter table row; the grid shows it at row + 2, as read at the end of
    // displayCellTexts.
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("cell");
    QTest::newRow("text row as received") << "reply 16 R 16 abc def" << 16 << " abc def";
    // The mask does not follow the value's length directly: here 4 characters give 5 asterisks,
    // and 6 give 7.
    QTest::newRow("password masked") << "reply 42 R 42 1111" << 42 << "*****";
    QTest::newRow("access password masked") << "reply 24 R 24 secret" << 24 << "*******";
    QTest::newRow("pattern and flow unit") << "reply 0 R 0 20" << 0 << "20. NM3/H";
    QTest::newRow("pressure unit") << "reply 35 R 35 1.5" << 35 << " 1.5 Bara";
    // An empty value after the second blank shows as " 0".
    QTest::newRow("no pattern, no unit") << "reply 29 R 29 " << 29 << " 0";
    QTest::newRow("no reply") << "drop 33" << 33 << "No Response";
}

void TestMainWindow::displayCellTexts() {
    QFETCH(QString, control);
    QFETCH(int, row);
    QFETCH(QString, cell);
    // The control becomes a start-up option: "reply 16 R 16 abc def" gives {"--reply", "16 R 16
    // abc def"}, so it is already in force for the start-up display, and no further control call
    // is needed.
    MainWindowFixture f({"--" + control.section(' ', 0, 0), control.section(' ', 1)});
    QSignalSpy ended(&f.form1()->parameterList(), &ParameterList::displayEnded);
    QVERIFY(ended.wait(20000));
    // Column 2 is the value column, offset by the two grid rows above the first parameter.
    QCOMPARE(f.form1()->MSFlexGrid2->TextMatrix(row + 2, 2), cell);
}

void TestMainWindow::cellWithoutValue() {
    // A reply the link accepts always has both blanks; the cut still guards against one without.
    UnitState units;
    ParameterRow row{"zro_cutoff", "%f"};
    QCOMPARE(ParameterValue::CellText(row, 29, "R 29", units), QString("????"));
    VariableRow variable{"Gas Temp", kTrue, 12, 1, 12, 3, {}, "0.#"};
    // The scan's version of the same missing-value case gives "----" instead.
    QCOMPARE(LiveScan::CellText(variable, "R 12", units), QString("----"));
    // Before any unit readout a unit type leaves just the blank.
    QCOMPARE(LiveScan::CellText(variable, "R 12 7.34", units), QString("7.3 "));
}

// Grid row 31 is table row 29 (31 - 2), so the click edits meter index 29.
void TestMainWindow::changeRow29() {
    MainWindowFixture f;
    Form1* form = f.form1();
    QSignalSpy ended(&form->parameterList(), &ParameterList::displayEnded);
    QVERIFY(ended.wait(20000));
    QSignalSpy passes(&form->scan(), &LiveScan::passEnded);
    QVERIFY(passes.wait(20000));
    // The log is cleared so the write and read-back are the first things in it.
    f.emulator.clearLog();
    f.prompts.expectInput("Enter Value", "12.5");
    MainWindowFixture::ClickCell(form->MSFlexGrid2, 31, 2);
    // The unit read "R 036" is the last step after a change, so waiting for it waits for the whole
    // change.
    QVERIFY(MainWindowFixture::waitUntil([&] { return f.requests().contains("R 036"); }));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // 17 bytes is exactly "S 029 12.5\r" (11) followed by "R 029\r" (6): the write, then the
    // read-back of the same index.
    QCOMPARE(f.emulator.log().left(17), QByteArray("S 029 12.5\rR 029\r"));
    // Indexes 0 and 1 are the write and the read-back; the three unit reads follow.
    QCOMPARE(f.requests().mid(2, 3), (QStringList{"R 022", "R 038", "R 036"}));
    QCOMPARE(form->MSFlexGrid2->TextMatrix(31, 2), QString(" 12.5"));
    // The row box shows the table row (29), not the grid row (31).
    QCOMPARE(form->Text_row->text(), QString(" 29"));
    QCOMPARE(form->Text_col->text(), QString(" 2"));
    // The scan's timer runs again once the change is over.
    QVERIFY(form->Timer3.isActive());
}

void TestMainWindow::cancelledChangeSendsNothing_data() {
    // typed is the text given to the input prompt; an empty refusal means no message, and no beep,
    // is expected.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // the message after the beep
    QTest::newRow("cancelled") << QString() << QString();
    // A numeric parameter refuses an entry that is no number instead of sending 0, and says so.
    const QString notANumber = "Not a number. Nothing was sent to the meter.";
    QTest::newRow("not a number") << "abc" << notANumber;
    QTest::newRow("blanks, then no number") << "  x1" << notANumber;
}

void TestMainWindow::cancelledChangeSendsNothing() {
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    MainWindowFixture f;
    Form1* form = f.form1();
    QSignalSpy ended(&form->parameterList(), &ParameterList::displayEnded);
    QVERIFY(ended.wait(20000));
    QSignalSpy passes(&form->scan(), &LiveScan::passEnded);
    QVERIFY(passes.wait(20000));
    // Taken before the click so that afterwards the cell can be shown to be unchanged.
    const QString before = form->MSFlexGrid2->TextMatrix(31, 2);
    f.prompts.expectInput("Enter Value", typed);
    if (!refusal.isEmpty())
        f.prompts.expectMessage(refusal);
    MainWindowFixture::ClickCell(form->MSFlexGrid2, 31, 2);
    // All queued prompts have been answered once pending() reaches zero.
    QVERIFY(MainWindowFixture::waitUntil([&] { return f.prompts.pending() == 0; }));
    // A full pass after the prompts gives any write time to reach the log before it is searched.
    QVERIFY(passes.wait(20000));
    QVERIFY(form->Timer3.isActive());
    QCOMPARE(form->MSFlexGrid2->TextMatrix(31, 2), before);
    // Only a refused entry beeps, once; a cancel is silent.
    QCOMPARE(f.prompts.beeps(), refusal.isEmpty() ? 0 : 1);
    for (const QString& request : f.requests())
        QVERIFY2(!request.startsWith("S "), qPrintable(request));
    // A click on the name column only notes the cell and re-reads the units.
    f.emulator.clearLog();
    // Grid row 40 is table row 38, so Text_row shows " 38".
    MainWindowFixture::ClickCell(form->MSFlexGrid2, 40, 1);
    QVERIFY(MainWindowFixture::waitUntil([&] { return f.requests().contains("R 036"); }));
    QCOMPARE(form->Text_row->text(), QString(" 38"));
    QCOMPARE(form->Text_col->text(), QString(" 1"));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
}

void TestMainWindow::displayShowsItsProgress() {
    MainWindowFixture f;
    Form1* form = f.form1();
    QSignalSpy ended(&form->parameterList(), &ParameterList::displayEnded);
    QVERIFY(ended.wait(20000));
    auto* bar = form->findChild<QProgressBar*>("Progress_display");
    QVERIFY(bar);
    // The bar is hidden again after the start-up display, and no cursor override is left.
    QVERIFY(!bar->isVisible());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    const int rows = ParameterListEnd(form->parameterTable());
    // Looked at from inside the display's own waits, as the user sees the window meanwhile.
    int seenRead = -1;
    QString seenText;
    Qt::CursorShape seenCursor = Qt::ArrowCursor;
    f.emulator.clearLog();
    // The check runs from inside the display's own waits; five display requests in the log means
    // the read is well under way.
    f.onceWhen([&] { return DisplayRequests(f.requests()).size() >= 5; },
               [&] {
                   // -1 records a hidden bar, which then fails the range check below.
                   seenRead = bar->isVisible() ? bar->value() : -1;
                   seenText = bar->text();
                   if (const QCursor* cursor = QGuiApplication::overrideCursor())
                       seenCursor = cursor->shape();
               });
    QTest::mouseClick(form->Command_display, Qt::LeftButton);
    // The spy already holds the start-up display, so a count of 2 means the clicked display has
    // ended too.
    QVERIFY(ended.count() == 2 || ended.wait(20000));
    QVERIFY2(seenRead >= 4 && seenRead < rows, qPrintable(QString::number(seenRead)));
    // The text uses the bar's value and the row total, e.g. "Reading parameters 4 of N" with N
    // from ParameterListEnd.
    QCOMPARE(seenText, QString("Reading parameters %1 of %2").arg(seenRead).arg(rows));
    QCOMPARE(seenCursor, Qt::BusyCursor);
    // Gone once the list is read.
    QVERIFY(!bar->isVisible());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestMainWindow::exitStopsSlowDisplayAtOnce() {
    MainWindowFixture f;
    Form1* form = f.form1();
    QSignalSpy ended(&form->parameterList(), &ParameterList::displayEnded);
    QVERIFY(ended.wait(20000));
    // A silent meter makes every read wait out its full reply time, so the display is slow.
    f.emulator.control("silent on");
    f.emulator.clearLog();
    QStringList sentBeforeExit;
    // Exit is clicked well inside a read's reply wait, when that read is already in the log.
    f.onceWhen(
        [&] {
            // The exit click lands only when a reply wait is under way with less than 100 ms of it
            // left.
            return f.requests().size() >= 3 && form->module().Timer1().isActive() &&
                   form->module().Timer1().remainingTime() < 100;
        },
        [&] {
            sentBeforeExit = f.requests();
            // Command3 is clicked from inside the display's own wait.
            QTest::mouseClick(form->Command3, Qt::LeftButton);
        });
    QTest::mouseClick(form->Command_display, Qt::LeftButton);
    // The program has ended by the time the display click returns.
    QVERIFY(f.programEnded);
    QVERIFY(!sentBeforeExit.isEmpty());
    // Not one more read: the farewell (both attempts, the meter being silent) follows at once.
    QCOMPARE(f.requests(), sentBeforeExit + QStringList({"S 24 ?", "S 24 ?"}));
    QVERIFY(!f.module->MSComm1().PortOpen());
    // The scan timer is stopped too, so no pass starts after Exit.
    QVERIFY(!form->Timer3.isActive());
    // The display that Exit cut short leaves no busy cursor and no progress behind.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(!form->findChild<QProgressBar*>("Progress_display")->isVisible());
}

void TestMainWindow::closingWindowIsExit() {
    MainWindowFixture f;
    QVERIFY(f.waitForFirstPass());
    f.form1()->close();
    QVERIFY(f.programEnded);
    // The farewell is the last thing the meter receives.
    QVERIFY(f.emulator.log().endsWith("S 24 ?\r"));
    QVERIFY(!f.module->MSComm1().PortOpen());
}

namespace {
// CPU seconds this process has used so far.
double ProcessCpuSeconds() {
    rusage usage{};
    // With RUSAGE_SELF, the result covers all threads of this process.
    getrusage(RUSAGE_SELF, &usage);
    // User and system time are added, with microseconds in seconds: 1 s 500000 µs plus 0 s 250000
    // µs gives 1.75.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
// The ellipsis is a single U+2026 character, so endsWith matches the title as shown.
const QString kLostTitle = QString::fromUtf8("Port COM3 lost, reconnecting\u2026");
} // namespace

void TestMainWindow::replugDuringScan() {
    QTemporaryDir dir;
    MainWindowFixture f({"--link", dir.filePath("meter")});
    QVERIFY(f.waitForFirstPass());
    Form1* form = f.form1();
    const QString normalTitle = form->windowTitle();
    QVERIFY(f.emulator.control("unplug"));
    // The title changes within 3 s of the unplug.
    QTRY_VERIFY_WITH_TIMEOUT(form->windowTitle().endsWith(kLostTitle), 3000);
    const QString lostTitle = form->windowTitle();
    // The scan goes on failing at once while the device is gone, without spinning.
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = ProcessCpuSeconds();
    QTest::qWait(2000);
    // CPU seconds per wall second: 0.1 s of CPU over 2.0 s gives 0.05, well under the 0.2 limit.
    const double cpuShare = (ProcessCpuSeconds() - cpuBefore) / (double(wall.elapsed()) / 1000);
    QVERIFY2(cpuShare < 0.2, qPrintable(QString::number(cpuShare)));
    // The lost title is the normal one with " - " and the lost text appended.
    QCOMPARE(lostTitle, normalTitle + " - " + kLostTitle);
    // Cleared so that only requests sent after the replug are counted.
    f.emulator.clearLog();
    QVERIFY(f.emulator.control("replug"));
    // Within a reopen interval and a scan pass the meter hears the scan again.
    QTRY_VERIFY_WITH_TIMEOUT(f.requests().size() >= 3, 2500);
    // The title is back to normal once requests reach the meter again.
    QCOMPARE(form->windowTitle(), normalTitle);
    // The next whole pass reads every variable again.
    QSignalSpy passes(&form->scan(), &LiveScan::passEnded);
    QVERIFY(passes.wait(5000));
    // The first pass may have begun while the device was gone; the second is wholly after the
    // replug.
    QVERIFY(passes.wait(5000));
    FlexGrid* grid = form->MSFlexGrid1;
    // Every cell is checked; a failure names the line by its column 0 text.
    for (int line = 0; line < grid->Rows(); ++line)
        for (int column = 0; column < grid->Cols(); ++column)
            QVERIFY2(grid->TextMatrix(line, column) != "No response", qPrintable(grid->TextMatrix(line, 0)));
}

void TestMainWindow::exitWhileDeviceIsGone() {
    QTemporaryDir dir;
    MainWindowFixture f({"--link", dir.filePath("meter")});
    QVERIFY(f.waitForFirstPass());
    QVERIFY(f.emulator.control("unplug"));
    QTRY_VERIFY_WITH_TIMEOUT(f.form1()->windowTitle().endsWith(kLostTitle), 3000);
    QTest::mouseClick(f.form1()->Command3, Qt::LeftButton);
    QVERIFY(f.programEnded);
    QVERIFY(!f.module->MSComm1().PortOpen());
    // The program's end also ends the reconnecting.
    QVERIFY(f.emulator.control("replug"));
    // The wait gives a reconnect time to act, had it not stopped with the program.
    QTest::qWait(1500);
    QVERIFY(!f.module->MSComm1().PortOpen());
}

void TestMainWindow::gridClickDuringDisplaySendsNothing() {
    MainWindowFixture f;
    Form1* form = f.form1();
    QSignalSpy ended(&form->parameterList(), &ParameterList::displayEnded);
    // The click lands while the start-up display is reading the list.
    f.onceWhen([&] { return form->parameterList().DisplayInProgress(); },
               [&] { MainWindowFixture::ClickCell(form->MSFlexGrid2, 31, 2); });
    QVERIFY(ended.wait(20000));
    // The click still records the cell, but no value prompt and no write follow.
    QCOMPARE(form->Text_row->text(), QString(" 29"));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    const QStringList display = DisplayRequests(f.requests());
    // The 137 list reads (indexes 0 to 136) end with the unit read "R 022", with nothing between
    // them.
    QCOMPARE(display.at(137), QString("R 022"));
    for (int r = 0; r < 137; ++r)
        QCOMPARE(display.at(r), QString("R %1").arg(r, 3, 10, QChar('0')));
}

void TestMainWindow::displayDuringPassWaitsForItsEnd() {
    MainWindowFixture f;
    Form1* form = f.form1();
    QSignalSpy ended(&form->parameterList(), &ParameterList::displayEnded);
    QVERIFY(ended.wait(20000));
    f.emulator.clearLog();
    // The display is asked for while a scan pass is running.
    f.onceWhen([&] { return form->scan().running(); },
               [&] { QTest::mouseClick(form->Command_display, Qt::LeftButton); });
    QVERIFY(ended.wait(20000));
    // The pass ran to its end first; then the whole list, with no scan read cutting in.
    const QStringList log = f.requests();
    // The list's "R 000" is looked for after "R 120", the pass's last read; if "R 120" is missing
    // the search starts at 0 and finds the pass's own "R 000", which the check below refuses.
    const int listStart = log.indexOf("R 000", log.indexOf("R 120") + 1);
    QVERIFY(listStart > 0);
    for (int r = 0; r < 137; ++r)
        QCOMPARE(log.at(listStart + r), QString("R %1").arg(r, 3, 10, QChar('0')));
}

void TestMainWindow::scanSwitch() {
    MainWindowFixture f;
    Form1* form = f.form1();
    QSignalSpy passes(&form->scan(), &LiveScan::passEnded);
    QVERIFY(passes.wait(20000));
    const int before = passes.size();
    bool switchedOffDuringPass = false;
    f.onceWhen([&] { return form->scan().running(); },
               [&] {
                   // Command1 switches the scan off here and on again at the second click.
                   QTest::mouseClick(form->Command1, Qt::LeftButton);
                   // Right after the click, the pass is still running but the scan timer is
                   // already stopped.
                   switchedOffDuringPass = form->scan().running() && !form->Timer3.isActive();
               });
    // The running pass ends; no further pass starts.
    QVERIFY(passes.wait(10000));
    QVERIFY(switchedOffDuringPass);
    // For 1.5 s no further pass ends.
    QVERIFY(!passes.wait(1500));
    QCOMPARE(passes.size(), before + 1);
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    QVERIFY(passes.wait(10000));
}

void TestMainWindow::blinkOnlyPleaseWait() {
    MainWindowFixture f;
    Form1* form = f.form1();
    QSignalSpy ended(&form->parameterList(), &ParameterList::displayEnded);
    QVERIFY(ended.wait(20000));
    QStringList captions;
    QTimer sampler;
    // A caption is recorded only when it differs from the last one, so the list holds the changes,
    // sampled every 20 ms.
    connect(&sampler, &QTimer::timeout, [&] {
        if (captions.isEmpty() || captions.last() != form->Command_configure->text())
            captions << form->Command_configure->text();
    });
    sampler.start(20);
    QTest::qWait(700);
    // With the normal caption nothing blinks for 700 ms.
    QCOMPARE(captions, QStringList{"Configure"});
    captions.clear();
    // Setting this caption starts the blinking.
    form->Command_configure->setText("PLEASE WAIT...");
    // Noted at once: a blink may come before the sampler's first turn.
    captions << form->Command_configure->text();
    QTest::qWait(1000);
    QVERIFY(captions.size() >= 3);
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(captions.at(i), i % 2 ? QString(15, ' ') : QString("PLEASE WAIT..."));
}

void TestMainWindow::printWritesPdfOfWindow() {
    MainWindowFixture f;
    Form1* form = f.form1();
    QSignalSpy passes(&form->scan(), &LiveScan::passEnded);
    QVERIFY(passes.wait(20000));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("form1.pdf");
    // Setting an output file sends the print to this PDF.
    form->printer().setOutputFile(pdf);
    f.prompts.expectMessage("No printer is available. The window was saved as " + pdf);
    QTest::mouseClick(form->Command_print, Qt::LeftButton);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A PDF file starts with the bytes "%PDF".
    QVERIFY(file.read(4) == "%PDF");
    const QString keep = qEnvironmentVariable("KZ9_SCREENSHOT_DIR");
    // The copy is kept only when KZ9_SCREENSHOT_DIR is set.
    if (!keep.isEmpty())
        QFile::copy(pdf, keep + "/main-window-print.pdf");
}

void TestMainWindow::errorListKeepsEdits() {
    MainWindowFixture f;
    Form1* form = f.form1();
    QTest::mouseClick(form->Command_error_list, Qt::LeftButton);
    Form_error_list* list = form->errorList();
    QVERIFY(list && list->isVisible());
    QCOMPARE(list->windowTitle(), QString("KZ9 Error code list"));
    const QStringList lines = list->Text_error_list->toPlainText().split('\n', Qt::SkipEmptyParts);
    // SkipEmptyParts drops blank lines, so 16 counts only the code lines.
    QCOMPARE(lines.size(), 16);
    QCOMPARE(lines.first(), QString("12 = Power up initialization"));
    QCOMPARE(lines.at(8), QString("25 = Simulatio mode"));
    QCOMPARE(lines.last(), QString("37 = Error with Total"));
    list->Text_error_list->appendPlainText("note: sensor replaced");
    QTest::mouseClick(list->Command_exit, Qt::LeftButton);
    QVERIFY(!list->isVisible());
    QTest::mouseClick(form->Command_error_list, Qt::LeftButton);
    // Reopening returns the same window object, which is why the note typed into it survives.
    QCOMPARE(form->errorList(), list);
    QVERIFY(list->Text_error_list->toPlainText().endsWith("note: sensor replaced"));
}

// QTEST_MAIN supplies main(), which runs every private slot of TestMainWindow.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwin.moc"
