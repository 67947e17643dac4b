// The service history of the running tool against the emulator: the visit from the start-up's
// identity read to the farewell, the set records that the real windows leave (value before, written,
// read back, outcome, origin), procedure results, no password in the file's bytes, a history file
// that cannot be used, a tool killed outright, and the built program with and without a history.
#include "AuditTrail.h"
#include "ConfigFile.h"
#include "ConfigScreenFixture.h"
#include "ConfigSnapshot.h"
#include "FlexGrid.h"
#include "Form1.h"
#include "Form_cal.h"
#include "Form_cfg_compare.h"
#include "Form_history.h"
#include "History.h"
#include "HistoryQueries.h"
#include "PickerAnswer.h"
#include "ScreenWindowsFixture.h"
#include "SerialPortControl.h"
#include "ServiceRecord.h"
#include "ServiceVisit.h"
#include "SettingEdits.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Drives the service tool's real windows against the meter emulator, then reads the service
// history back through HistoryQueries and checks its trail with VerifyTrail. HistoryFile gives a
// test its own history file, built before any fixture. RecordFixture's start-up callback puts that
// history and a stored technician name on the module, so a recorded configuration screen opens
// without asking for the name. Most tests queue scripted prompt answers before the click that
// raises them, then compare the emulator's logged requests with the records in the file. main also
// serves as a helper process that edits three values and waits to be killed, so one test can check
// what a killed tool leaves behind.
const QString kTechnician = "Tess Tech";
const QString kTechnicianPrompt = "Your name, as the service history records it for each meter you work on:";
const QString kSerial = "KZ9-004711";
// main compares its first argument with this flag; killedToolKeepsItsEdits passes it, followed by
// the history path.
const char* const kHelperMode = "--edit-and-wait";
// expectMessage matches this text against what the calibration button shows, so it must be word
// for word.
const QString kCurveConfirm =
    "You are entering menu for critical calibration data.  Are you sure you want to proceed?";

// A history file of the test's own, made before the fixture's module so that the start-up uses it.
struct HistoryFile {
    // An empty name places history.sqlite inside this object's temporary directory; a given path
    // is used as it stands, as the helper process needs.
    explicit HistoryFile(const QString& file = {})
        : path(file.isEmpty() ? dir.filePath("history.sqlite") : file) {}
    // Members are built in declaration order, so dir must come before path, whose default lies
    // inside it, and path before history, which reads it.
    QTemporaryDir dir;
    QString path;
    // Built from path at construction; the fixtures then put a pointer to it on the module.
    History history{HistoryChoice{false, path}};
};

// The configuration screen of a meter whose visit is recorded: the history set on the module and the
// technician's name stored before the port choice's OK, the as-found offer answered at the opening.
struct RecordFixture : HistoryFile, OpenScreenFixture {
    // HistoryFile is listed as the first base, so the history exists before OpenScreenFixture
    // starts the tool. The callback stores the name so no name prompt comes, and queues the
    // as-found answer. The default Cancel declines it, and the factory flag is set only by
    // procedureResultsKeepTheirFigures.
    explicit RecordFixture(const QString& file = {}, const QStringList& emulatorArgs = {"--model", "S"},
                           Prompts::Answer asFound = Prompts::Answer::Cancel, bool factory = false)
        : HistoryFile(file), OpenScreenFixture(emulatorArgs, {}, factory, EmulatorProcess::Pacing::Fast,
                                               [this, asFound](OpenScreenFixture& f) {
                                                   f.module->setHistory(&history);
                                                   ServiceVisit::SetTechnician(f.settings, kTechnician);
                                                   f.prompts.expectMessage(kAsFoundOffer, asFound);
                                               }) {}

    // Each call builds a new query object over the history's own database connection.
    HistoryQueries queries() const { return HistoryQueries(history.database()); }
    // Limits the sets to the visit now under way and to one parameter index.
    QList<SetEntry> setsOf(int index) const { return queries().setsOf(history.currentVisit(), {index, {}}); }
    // Counts set_follow_ups rows for one set's sequence number and returns -1 when the query fails
    // or gives no row, so a failed query never passes for zero.
    int followUps(qint64 set) const {
        QSqlQuery query(history.database());
        query.prepare("SELECT COUNT(*) FROM set_follow_ups WHERE set_seq = ?");
        query.addBindValue(set);
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    }
};

// A missing or unreadable file gives an empty array, which lets FileBytes add a journal that may
// not exist.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The history file and its journal as they lie on the disk.
QByteArray FileBytes(const QString& path) {
    // Adds the write-ahead log beside the database, because committed pages can sit there before a
    // checkpoint; searching the main file alone could miss a value.
    return Bytes(path) + Bytes(path + "-wal");
}

// A curve #1 point edited as the user edits it: the editor entered behind its confirmation, the
// cell clicked, the value typed; the editor left afterwards.
bool EditCurvePoint(RecordFixture& f, int line, const QString& typed) {
    // Queued before the click, because the click raises the confirmation.
    f.prompts.expectMessage(kCurveConfirm, Prompts::Answer::Ok);
    QTest::mouseClick(f.screen->Command_cal_table, Qt::LeftButton);
    // Lets the confirmation be answered and Form_cal be created before it is looked up.
    QCoreApplication::processEvents();
    auto* window = qobject_cast<Form_cal*>(ScreenWindowsFixture::openWindow("Form_cal"));
    // A window that never opens or never goes idle gives false, which the caller's QVERIFY
    // reports.
    if (!window || !ScreenWindowsFixture::awaitIdle(window))
        return false;
    // The volt prompt comes from the cell click below, so it is queued first.
    f.prompts.expectInput("Enter volt value:", typed);
    FlexGrid* grid = window->MSFlexGrid1;
    // Clicks the centre of the first-column cell of the given row, in viewport coordinates,
    // because the grid's viewport takes the mouse events; setLeavesItsRecord uses row 3 to write
    // index 64.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualItemRect(grid->item(line, 0)).center());
    const bool done = ScreenWindowsFixture::awaitIdle(window);
    // Exit runs even when awaitIdle failed, so the editor is always left.
    window->Exit();
    return done;
}

// The helper process: the screen of a recorded visit, three edits, "edited", then it waits to be
// killed.
int EditAndWait(const QString& path) {
    // Runs in the helper process with the path main passed on. It returns 3 when the screen never
    // got ready, 4 when a box could not be clicked, and 0 only if stdin ever delivers a line.
    RecordFixture f(path);
    if (!f.ready())
        return 3;
    // Each entry pairs a box with the prompt it raises and the text typed; killedToolKeepsItsEdits
    // expects them as indexes 29, 40 and 43, in this order.
    const struct {
        const char* box;
        const char* prompt;
        const char* typed;
    } edits[] = {{"Text_cutoff", "Enter Cutoff in selected flow unit", "0.7"},
                 {"Text_filter", "filter (0.01-1.0)", "0.3"},
                 {"Text_density", "Enter Gas Density", "1.4"}};
    for (const auto& edit : edits) {
        f.prompts.expectInput(edit.prompt, edit.typed);
        if (!f.click(edit.box))
            return 4;
    }
    // Flushed at once, so the parent's waitForReadyRead sees the line while the helper is still
    // running.
    std::printf("edited\n");
    std::fflush(stdout);
    std::string line;
    // The parent never writes to stdin, so this blocks until the helper is killed.
    std::getline(std::cin, line);
    return 0;
}

} // namespace

class TestHistoryRecording : public QObject {
    Q_OBJECT
private slots:
    // Drops the shared row fixture when the test case ends, while the QApplication made in main
    // still exists.
    void cleanupTestCase() { m_rows.reset(); }
    void visitFromIdentityToFarewell();
    void setLeavesItsRecord_data();
    void setLeavesItsRecord();
    void procedureResultsKeepTheirFigures();
    void historyWindowReadsTheMeter();
    void noPasswordReachesTheFile();
    void unusableFileLeavesTheToolScanning_data();
    void unusableFileLeavesTheToolScanning();
    void killedToolKeepsItsEdits();
    void builtProgram_data();
    void builtProgram();

private:
    // setLeavesItsRecord takes its RecordFixture from here through get().
    RowFixture<RecordFixture> m_rows;
};

void TestHistoryRecording::visitFromIdentityToFarewell() {
    HistoryFile file;
    // No history is set on the fixture itself; the one from HistoryFile is put on the module
    // before connecting, and no technician is stored, so the name prompt comes.
    MainWindowFixture f({}, false);
    f.module->setHistory(&file.history);
    // Asked once, at the first visit with no name stored.
    f.prompts.expectInput(kTechnicianPrompt, "  Tess Tech ", QString("Technician"));
    QVERIFY(f.connectWith({}));
    // The padded answer is stored trimmed, so it equals kTechnician.
    QCOMPARE(f.settings.GetSetting("History", "Technician"), kTechnician);
    // The identity is read right after the firmware version, before the unit codes.
    QCOMPARE(f.requests().mid(0, 5), (QStringList{"R 023", "R 034", "R 059", "R 016", "R 022"}));

    HistoryQueries queries(file.history.database());
    const qint64 first = file.history.currentVisit();
    const std::optional<VisitSummary> visit = queries.visit(first);
    QVERIFY(visit);
    QCOMPARE(visit->start.meter.serial, kSerial);
    QCOMPARE(visit->start.meter.model, f.module->FirmwareVersion);
    QCOMPARE(visit->start.meter.other.value("model name").toString(), QString("KZ9"));
    QCOMPARE(visit->start.meter.other.value("manufactured").toString(), QString("11/04/2024"));
    QCOMPARE(visit->start.technician, kTechnician);
    QCOMPARE(visit->start.toolVersion, QString(KZ9_VERSION));
    // The port is recorded as its COM label followed by the emulator's device path in parentheses.
    QCOMPARE(visit->start.port, "COM3 (" + f.emulator.devicePath() + ")");

    // Another meter on the line once the port is back: a visit of its own, the first one ended.
    const auto reconnect = [&f] {
        // Clearing the log makes requests() start with the reconnect's reads. The wait ends once R
        // 016 appears, which in the start-up order comes after the identity reads.
        f.emulator.clearLog();
        emit f.module->MSComm1().portRestored();
        return f.waitUntil([&f] { return f.requests().contains("R 016"); });
    };
    // Puts a second serial on index 34, so the next start-up's identity read sees another meter.
    QVERIFY(f.emulator.control("set 34 KZ9-000999"));
    QVERIFY(reconnect());
    QCOMPARE(f.requests().mid(0, 4), (QStringList{"R 023", "R 034", "R 059", "R 016"}));
    const qint64 second = file.history.currentVisit();
    QVERIFY(second > first);
    QCOMPARE(queries.visit(second)->start.meter.serial, QString("KZ9-000999"));
    // A set endedMs shows the first visit was closed when the other meter's visit began.
    QVERIFY(queries.visit(first)->endedMs);
    // The same meter again after another reconnect keeps its visit.
    QVERIFY(reconnect());
    // The serial is unchanged, so the visit number stays the same.
    QCOMPARE(file.history.currentVisit(), second);

    // The farewell is recorded as such, masked, and ends the visit.
    f.form1()->Exit();
    QVERIFY(f.programEnded);
    // Zero is what currentVisit reports once the farewell has closed the visit.
    QCOMPARE(file.history.currentVisit(), qint64(0));
    QVERIFY(queries.visit(second)->endedMs);
    const QList<SetEntry> sets = queries.setsOf(second);
    QCOMPARE(sets.size(), 1);
    // The farewell is the visit's only set: index 24, written as four asterisks; builtProgram sees
    // the meter receive "S 24 ?" for it.
    QCOMPARE(sets[0].record.index, 24);
    QCOMPARE(sets[0].record.written, QString("****"));
    QCOMPARE(sets[0].record.origin, SetOrigin::Farewell);
    QCOMPARE(sets[0].record.outcome, SetOutcome::Accepted);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
}

void TestHistoryRecording::setLeavesItsRecord_data() {
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("request"); // as the meter received it
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<SetOrigin>("origin");
    // The read-back comes from the flow's own read of the index, after the meter's answer.
    QTest::newRow("edit") << "edit"
                          << "S 029  .7" << 29 << "0.500000"
                          << ".7"
                          << "0.700000" << SetOrigin::Edit;
    QTest::newRow("list choice") << "list"
                                 << "S 108  1" << 108 << "0"
                                 << "1"
                                 << "1" << SetOrigin::List;
    QTest::newRow("curve point") << "curve"
                                 << "S 64 1.1" << 64 << "1.234500"
                                 << "1.1"
                                 << "1.100000" << SetOrigin::Curve;
    // For the recall and compare rows the request also serves as the file's single line, with S
    // changed to R; both rows record the origin Recall.
    QTest::newRow("recall line") << "recall"
                                 << "S 43 1.5" << 43 << "1.293000"
                                 << "1.5"
                                 << "1.500000" << SetOrigin::Recall;
    QTest::newRow("compare table's write") << "compare"
                                           << "S 44 160" << 44 << "150.000000"
                                           << "160"
                                           << "160.000000" << SetOrigin::Recall;
}

void TestHistoryRecording::setLeavesItsRecord() {
    QFETCH(QString, flow);
    QFETCH(QString, request);
    QFETCH(int, index);
    QFETCH(QString, before);
    QFETCH(QString, written);
    QFETCH(QString, readBack);
    QFETCH(SetOrigin, origin);
    RecordFixture& f = m_rows.get();
    QVERIFY(f.ready());
    // Stays empty except for the file flows, where it holds the file path that originDetail must
    // equal.
    QString detail;
    if (flow == "edit") {
        f.prompts.expectInput("Enter Cutoff in selected flow unit", "0.7");
        QVERIFY(f.click("Text_cutoff"));
    } else if (flow == "list") {
        f.choose("Combo_output_select", 1);
    } else if (flow == "curve") {
        // A value the curve's load reads as the one held before.
        QVERIFY(f.emulator.control("set 64 1.234500"));
        QVERIFY(EditCurvePoint(f, 3, "1.1"));
    } else {
        // A file of one line, recalled, or compared and its differing value written from the table.
        detail = f.dir.filePath(flow + ".txt");
        QFile file(detail);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // replace changes request in place: "S 43 1.5" is written to the file as "R 43 1.5" with a
        // CRLF ending, and the later replace turns it back so the log check looks for the set.
        file.write(request.replace(0, 1, "R").toLatin1() + "\r\n");
        file.close();
        // The next file picker the module shows is answered with this path.
        PickWhenShown(*f.module, detail);
        if (flow == "recall") {
            f.prompts.expectMessage("Recall configuration from " + detail +
                                    " ?  ** Current calibration data will be lost **");
            QTest::mouseClick(f.button("Command_recall_cfg"), Qt::LeftButton);
        } else {
            QTest::mouseClick(f.button("Command_compare_cfg"), Qt::LeftButton);
            auto* table = f.screen->findChild<Form_cfg_compare*>();
            QVERIFY(table);
            // Queued before the table's write button is clicked, since that click raises it.
            f.prompts.expectMessage("Write the file's value of 1 differing parameter to the meter? The other "
                                    "parameters are left as they are.");
            QTest::mouseClick(table->Command_write, Qt::LeftButton);
            table->close();
        }
        request.replace(0, 1, "S");
    }
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // On failure the message lists every logged request joined by " | ".
    QVERIFY2(f.requests().contains(request), qPrintable(f.requests().join(" | ")));

    const QList<SetEntry> sets = f.setsOf(index);
    QCOMPARE(sets.size(), 1);
    const SetRecord& r = sets[0].record;
    QCOMPARE(r.name, ParameterNameOf(f.form1()->parameterTable(), index));
    QVERIFY(!r.name.isEmpty());
    // before and readBack must be present and equal, not just absent on both sides.
    QCOMPARE(r.before, std::optional(before));
    QCOMPARE(r.written, written);
    QCOMPARE(r.readBack, std::optional(readBack));
    QCOMPARE(r.outcome, SetOutcome::Accepted);
    QCOMPARE(r.origin, origin);
    QCOMPARE(r.originDetail, detail);
    // Recorded as it left; the meter's answer and the flow's read-back followed as entries of their own.
    QCOMPARE(f.followUps(sets[0].seq), 2);
    // The trail must still pass VerifyTrail once the set and its follow-ups are in.
    QVERIFY(VerifyTrail(f.history.database()).intact);
}

void TestHistoryRecording::procedureResultsKeepTheirFigures() {
    // A factory tool with the bench voltmeter: the 4-20 mA calibration of the flow output.
    RecordFixture f({}, {"--voltmeter", "--set", "100 6"}, Prompts::Answer::Cancel, true);
    QVERIFY(f.ready());
    // Points port 2 at the emulator's voltmeter device, matching the COM2 the prompts mention.
    f.ports.setOverride(2, f.emulator.voltmeterPath());
    // Scales the voltmeter pauses by 0.1, so the calibration loop runs faster.
    f.screen->setVoltmeterPauseScale(0.1);
    const QString flowPrompt =
        "Ajust 4-20 for flow, Connect Test Fixture to TS2 pin 1 thru 4 and connect "
        "voltmeter to Flow output. Make sure the voltmeter is connected on COM2 port and "
        "the test fixture is powered up";
    const QString tempPrompt =
        "Check 4-20 temperature, Connect Test Fixture to TS2 pin 1 thru 4 and connect "
        "voltmeter to Temperature output. Make sure the voltmeter is connected on COM2 "
        "port and the test fixture is powered up";
    f.prompts.expectMessage(flowPrompt, Prompts::Answer::Ok);
    // The temperature prompt's answer waits up to 2000 ms for the page-update timer to stop, then
    // cancels, so the temperature check is declined.
    f.prompts.expectMessage(tempPrompt, [&f] {
        f.waitUntil([&f] { return !f.screen->Timer_page_Update.isActive(); }, 2000);
        return Prompts::Answer::Cancel;
    });
    QTest::mouseClick(f.button("Command_420cal"), Qt::LeftButton);
    // Then a maintenance command.
    f.prompts.expectMessage("You are about to reset the Total.  OK to proceed?");
    QTest::mouseClick(f.button("Command_reset_total"), Qt::LeftButton);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));

    const QStringList log = f.requests();
    const QList<ResultEntry> results = f.queries().resultsOf(f.history.currentVisit());
    // Three results: the two calibration points, then the maintenance command.
    QCOMPARE(results.size(), 3);
    const struct {
        int index;
        int start;
        double target;
    } points[] = {{48, 100, 1.0}, {49, 4085, 5.0}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject figures = results[i].figures;
        // Pads the index to three digits and adds two spaces, so 48 gives the prefix "S 048  ".
        const QString prefix = QStringLiteral("S %1  ").arg(points[i].index, 3, 10, QChar('0'));
        // Every count the search sent after the set-up's is one iteration.
        const auto sent =
            std::count_if(log.cbegin(), log.cend(), [&](const QString& r) { return r.startsWith(prefix); });
        QCOMPARE(results[i].procedure, QString("4-20 mA calibration"));
        QCOMPARE(figures.value("output").toString(), QString("Calibrating 4-20 for Flow"));
        QCOMPARE(figures.value("index").toInt(), points[i].index);
        QCOMPARE(figures.value("start count").toInt(), points[i].start);
        QCOMPARE(figures.value("final count").toInt(), LastSetValue(log, points[i].index));
        // If the log holds five requests starting with "S 048  ", the first is the set-up's count
        // and the figures must say 4 iterations.
        QCOMPARE(figures.value("iterations").toInt(), int(sent) - 1);
        // The last reading must lie within 1 mV of the point's target voltage.
        QVERIFY(std::abs(figures.value("last reading V").toDouble() - points[i].target) < 0.001);
        QCOMPARE(figures.value("result").toString(), QString("calibrated"));
    }
    QCOMPARE(results[2].procedure, QString("maintenance command"));
    QCOMPARE(results[2].figures, (QJsonObject{{"command", "Reset Total"}, {"code", 2}, {"answered", true}}));

    // Their set requests name them.
    const QList<SetEntry> counts = f.setsOf(48);
    // The set-up's count plus at least two search counts, each tagged as output calibration.
    QVERIFY(counts.size() > 2);
    for (const SetEntry& entry : counts)
        QCOMPARE(entry.record.origin, SetOrigin::OutputCalibration);
    const QList<SetEntry> control = f.setsOf(57);
    // The last set on index 57 is the reset, written as code 2, matching the code in the result's
    // figures.
    QCOMPARE(control.last().record.origin, SetOrigin::Maintenance);
    QCOMPARE(control.last().record.originDetail, QString("Reset Total"));
    QCOMPARE(control.last().record.written, QString("2"));
}

// The History window's buttons on the tool's own hooks: the meter as left read from the link, the
// technician's name changed in the settings for the visits to come.
void TestHistoryRecording::historyWindowReadsTheMeter() {
    HistoryFile file;
    MainWindowFixture f({}, false);
    f.module->setHistory(&file.history);
    ServiceVisit::SetTechnician(f.settings, kTechnician);
    ServiceRecord record(*f.module, file.history);
    QVERIFY(f.connectWith({}));
    // The window is installed on the main window and given its hooks before its button is clicked.
    record.installOn(*f.form1());
    record.setHooks(ServiceRecord::ToolHooks(*f.form1()));
    QTest::mouseClick(f.form1()->Command_history, Qt::LeftButton);
    Form_history* window = record.window();
    QVERIFY(window);

    f.emulator.clearLog();
    QTest::mouseClick(window->Command_record_left, Qt::LeftButton);
    QStringList reads;
    // One read per configuration index in list order; the as-left button must send exactly these
    // and nothing else.
    for (const int index : ConfigIndexes(ConfigFileIndexList()))
        reads << QString("R %1").arg(index);
    QCOMPARE(f.requests(), reads);
    const QList<SnapshotEntry> snapshots = HistoryQueries(file.history.database()).snapshotsOf(kSerial);
    QCOMPARE(snapshots.size(), 1);
    QCOMPARE(snapshots[0].kind, SnapshotKind::AsLeft);
    QCOMPARE(snapshots[0].visit, file.history.currentVisit());
    QCOMPARE(snapshots[0].lines.size(), reads.size());
    // Gives an empty optional when the snapshot has no line for the index.
    const auto valueOf = [&](int index) {
        for (const SnapshotLine& line : snapshots[0].lines)
            if (line.index == index)
                return line.value;
        return std::optional<QString>();
    };
    QCOMPARE(valueOf(34), std::optional(kSerial));
    // Index 42 is kept masked in the snapshot.
    QCOMPARE(valueOf(42), std::optional<QString>("****"));

    f.prompts.expectInput("The technician's name, recorded with each visit:", "Ann Other", "Technician");
    QTest::mouseClick(window->Command_technician, Qt::LeftButton);
    // The new name goes to the settings at once.
    QCOMPARE(ServiceVisit::Technician(f.settings), QString("Ann Other"));
    QCOMPARE(HistoryQueries(file.history.database()).visit(file.history.currentVisit())->start.technician,
             kTechnician); // the visit under way keeps the name it began with
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
}

void TestHistoryRecording::noPasswordReachesTheFile() {
    // Three distinct passwords; none may appear in the history's bytes.
    const QStringList secrets{"Xq9Lp2Zt", "Uv7Wk3Rb", "Nw4Pq8Ys"};
    HistoryFile file;
    MainWindowFixture f({}, false);
    f.module->setHistory(&file.history);
    ServiceVisit::SetTechnician(f.settings, kTechnician);
    // The level-2 password typed at the login, and the user password that index 42 holds.
    QVERIFY(f.emulator.control("password 2 " + secrets[0]));
    QVERIFY(f.emulator.control("password 1 " + secrets[1]));
    QVERIFY(f.connectWith({}));
    // Installs the unit-select screen so Command_configure opens it.
    Form_unit_select::InstallOn(*f.form1());

    f.prompts.expectInput("Please Enter password", secrets[0]);
    // Ok accepts the as-found offer, so an as-found snapshot is taken at this opening.
    f.prompts.expectMessage(kAsFoundOffer, Prompts::Answer::Ok);
    QTest::mouseClick(f.form1()->Command_configure, Qt::LeftButton);
    auto* screen = f.form1()->findChild<Form_unit_select*>();
    QVERIFY(screen && f.waitUntil([&] { return !screen->Timer_page_Update.isActive(); }));
    // The level-2 password typed at the login gives access level 2.
    QCOMPARE(f.module->AccessLevel, 2);

    QTemporaryDir dir;
    const QString cfg = dir.filePath("meter.cfg");
    PickWhenShown(*f.module, cfg);
    f.prompts.expectMessage("Saving configuration to " + cfg + " ?");
    QTest::mouseClick(screen->findChild<QPushButton*>("Command_save_cfg"), Qt::LeftButton);
    QVERIFY(Bytes(cfg).contains(secrets[1].toLatin1())); // the file itself keeps it, as it must

    // The spy waits until the password edit has finished before the requests are checked.
    QSignalSpy edited(screen->findChild<SettingEdits*>(), &SettingEdits::editFinished);
    f.prompts.expectInput("Enter new password:", secrets[2]);
    QTest::mouseClick(screen->findChild<QLineEdit*>("Text_pswd"), Qt::LeftButton);
    QVERIFY(edited.wait(5000));
    // The new password does go to the meter, as the second-to-last request, followed by its
    // read-back.
    QCOMPARE(f.requests().mid(f.requests().size() - 2), (QStringList{"S 042 " + secrets[2], "R 042"}));
    // The screen opened again in the same visit offers nothing: the meter as found is recorded.
    screen->Exit();
    const QPointer<Form_unit_select> again = Form_unit_select::Open(*f.form1());
    QVERIFY(again && f.waitUntil([&] { return !again->Timer_page_Update.isActive(); }));
    f.form1()->Exit();
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));

    HistoryQueries queries(file.history.database());
    const QList<SnapshotEntry> snapshots = queries.snapshotsOf(kSerial);
    // Two snapshots only, in this order: the reopened screen adds none.
    QCOMPARE(snapshots.size(), 2);
    QCOMPARE(snapshots[0].kind, SnapshotKind::AsFound);
    QCOMPARE(snapshots[1].kind, SnapshotKind::SavedToFile);
    QCOMPARE(snapshots[1].fileName, cfg);
    // The as-found snapshot has 93 lines and no differences from the file saved in the same visit.
    QCOMPARE(snapshots[0].lines.size(), 93);
    QCOMPARE(CompareSnapshots(snapshots[0], snapshots[1]).differing, 0);

    // Both the database and its write-ahead journal are searched.
    const QByteArray bytes = FileBytes(file.path);
    QVERIFY(bytes.contains(kSerial.toLatin1()));
    QVERIFY(bytes.contains("****"));
    for (const QString& secret : secrets)
        QVERIFY2(!bytes.contains(secret.toLatin1()), qPrintable(secret));
}

void TestHistoryRecording::unusableFileLeavesTheToolScanning_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("off");
    // off says whether history turns off or the damaged file is moved aside and a new one used.
    QTest::newRow("its folder is a file") << "folder is a file" << true;
    QTest::newRow("a folder in its place") << "folder in its place" << true;
    QTest::newRow("garbage, moved aside") << "garbage" << false;
}

void TestHistoryRecording::unusableFileLeavesTheToolScanning() {
    QFETCH(QString, kind);
    QFETCH(bool, off);
    QTemporaryDir dir;
    QString path = dir.filePath("history.sqlite");
    if (kind == "folder is a file") {
        // A plain file named "plain" sits where the history's folder would be, so the path inside
        // it cannot be made.
        QFile plain(dir.filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        path = dir.filePath("plain/history.sqlite");
    } else if (kind == "folder in its place") {
        QVERIFY(QDir(dir.path()).mkdir("history.sqlite"));
    } else {
        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // 1700 bytes of text, 17 per line over 100 lines, that are not a database.
        garbage.write(QByteArray("no database here\n").repeated(100));
    }
    History history(HistoryChoice{false, path});
    MainWindowFixture f({}, false);
    f.module->setHistory(&history);
    ServiceVisit::SetTechnician(f.settings, kTechnician);
    // Both notices are allowed because the case decides which one comes; the checks below require
    // exactly one.
    f.prompts.allowMessage("History is off: " + path + " cannot be used (", Prompts::Answer::Ok);
    f.prompts.allowMessage("The history file " + path + " was damaged", Prompts::Answer::Ok);
    QVERIFY(f.connectWith({}));
    // Two reads of index 120 show the tool kept polling after the start-up.
    QVERIFY(f.waitUntil([&] { return f.requests().count("R 120") >= 2; }));

    QList<ScriptedPrompts::Seen> notices;
    for (const ScriptedPrompts::Seen& seen : f.prompts.history())
        if (seen.notice)
            notices << seen;
    QCOMPARE(notices.size(), 1); // said once, in a box that holds nothing
    QVERIFY2(notices[0].text.startsWith(off ? "History is off: " : "The history file "),
             qPrintable(notices[0].text));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    const QString title = "Form Entry, " + Form1::GetSoftwareVersion();
    // The title gets the " - history off" suffix only when the history is off.
    QCOMPARE(f.form1()->windowTitle(), off ? title + " - history off" : title);
    QCOMPARE(history.isOn(), !off);
    // A history that is off asks the meter nothing of its own: the start-up goes on as without one.
    const QStringList start = off ? QStringList{"R 023", "R 022"} : QStringList{"R 023", "R 034"};
    QCOMPARE(f.requests().mid(0, 2), start);
    f.form1()->Exit();
    QVERIFY(f.programEnded);
    // In the garbage case the new file holds a visit for the serial, closed by the exit.
    if (!off)
        QVERIFY(HistoryQueries(history.database()).visitsOf(kSerial).first().endedMs);
}

void TestHistoryRecording::killedToolKeepsItsEdits() {
    QTemporaryDir dir;
    const QString path = dir.filePath("history.sqlite");
    QProcess tool;
    // The helper's standard error goes to this process's own, so its failures show up in the log.
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QCoreApplication::applicationFilePath(), {kHelperMode, path});
    // Allows up to 60 s for the helper to start, open the screen and make its three edits.
    QVERIFY(tool.waitForReadyRead(60000));
    QCOMPARE(tool.readAllStandardOutput(), QByteArray("edited\n"));
    tool.kill(); // SIGKILL: no farewell, no destructor, no checkpoint
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitStatus(), QProcess::CrashExit);

    // The killed helper's file is opened again in this process.
    History history(HistoryChoice{false, path});
    QVERIFY(history.open());
    QVERIFY(VerifyTrail(history.database()).intact);
    HistoryQueries queries(history.database());
    const QList<VisitSummary> visits = queries.visitsOf(kSerial);
    QCOMPARE(visits.size(), 1);
    QVERIFY(!visits[0].endedMs); // it never said farewell
    const QList<SetEntry> sets = queries.setsOf(visits[0].visit);
    QCOMPARE(sets.size(), 3);
    const struct {
        int index;
        const char* written;
        const char* readBack;
    } expected[] = {{29, ".7", "0.700000"}, {40, ".3", "0.300000"}, {43, "1.4", "1.400000"}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(sets[i].record.index, expected[i].index);
        QCOMPARE(sets[i].record.written, QString(expected[i].written));
        QCOMPARE(sets[i].record.readBack, std::optional<QString>(expected[i].readBack));
        QCOMPARE(sets[i].record.outcome, SetOutcome::Accepted);
        QCOMPARE(sets[i].record.origin, SetOrigin::Edit);
    }
}

void TestHistoryRecording::builtProgram_data() {
    QTest::addColumn<bool>("keep");
    // Runs the built program once with a chosen history path and once with --no-history.
    QTest::newRow("with a history") << true;
    QTest::newRow("--no-history") << false;
}

void TestHistoryRecording::builtProgram() {
    QFETCH(bool, keep);
    EmulatorProcess meter;
    QVERIFY2(meter.isReady(), qPrintable(meter.errorString()));
    QTemporaryDir config, data;
    {
        QFile settings(config.filePath("kz9-service.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // A settings file with the technician already stored, so the built program does not ask
        // for a name.
        settings.write("[History]\nTechnician=" + kTechnician.toUtf8() + "\n");
    }
    const QString path = data.filePath("chosen/history.sqlite");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // XDG_CONFIG_HOME and XDG_DATA_HOME point the program's settings and data at the temporary
    // folders, so nothing outside them is touched.
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("XDG_DATA_HOME", data.path());
    QProcess tool;
    tool.setProcessEnvironment(env);
    // COM4 is mapped to the emulator's device, and the last argument chooses the history file or
    // turns history off.
    tool.start(KZ9_SERVICE_PATH, {"--port", "COM4=" + meter.devicePath(), "--connect",
                                  keep ? "--history=" + path : QString("--no-history")});
    QVERIFY(tool.waitForStarted());
    // Two reads of index 120 mean the program has connected and is polling; the check gives up
    // after 60 s.
    QTRY_VERIFY_WITH_TIMEOUT(meter.requests().count("R 120") >= 2, 60000);
    // The program must still say farewell when terminated, so the meter's last request is "S 24
    // ?".
    tool.terminate();
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(meter.requests().last(), QString("S 24 ?"));

    if (!keep) {
        // With --no-history the data folder stays empty, so no default history file is made.
        QCOMPARE(QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        return;
    }
    History history(HistoryChoice{false, path});
    QVERIFY(history.open());
    QVERIFY(VerifyTrail(history.database()).intact);
    HistoryQueries queries(history.database());
    const QList<VisitSummary> visits = queries.visitsOf(kSerial);
    QCOMPARE(visits.size(), 1);
    // The visit is ended because the terminated program still said farewell.
    QVERIFY(visits[0].endedMs);
    QCOMPARE(visits[0].start.technician, kTechnician);
    QCOMPARE(visits[0].start.port, "COM4 (" + meter.devicePath() + ")");
    const QList<SetEntry> sets = queries.setsOf(visits[0].visit);
    QCOMPARE(sets.size(), 1);
    QCOMPARE(sets[0].record.origin, SetOrigin::Farewell);
}

// The helper flag in the first argument makes this binary run EditAndWait on the path in the
// second, instead of the tests.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (app.arguments().value(1) == kHelperMode)
        return EditAndWait(app.arguments().value(2));
    TestHistoryRecording test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_recording.moc"
