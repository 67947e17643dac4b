// The History window and the service report, over a history filled through its own interface: the
// meters, their visits and a visit's records filtered by index and by what made them, two snapshots
// side by side, the visit's CSV, the trail's check intact and tampered with, a history that is off,
// the technician's name and the snapshot buttons; the report's text, pages and curve, also from the
// main window's button.
#include "AuditTrail.h"
#include "FileSizeLimit.h"
#include "FlexGrid.h"
#include "Form1.h"
#include "Form_file_select.h"
#include "Form_history.h"
#include "History.h"
#include "HistoryFile.h"
#include "HistoryQueries.h"
#include "MainWindowFixture.h"
#include "MemorySettings.h"
#include "PickerAnswer.h"
#include "ScriptedPrompts.h"
#include "ServiceRecord.h"
#include "ServiceReport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

namespace {
const QString kMeterA = QStringLiteral("KZ9-004711");
const QString kMeterB = QStringLiteral("KZ9-000042");

// Builds the VisitStart that every sample visit begins with: the meter's serial, model and an
// object holding a cal_date, then the tool version, the port text and the technician. The visits
// grid later shows the last three in that order after its first column.
VisitStart Visit(const QString& serial, const QString& model) {
    return {{serial, model, QJsonObject{{QStringLiteral("cal_date"), QStringLiteral("03/15/2026")}}},
            QStringLiteral("1.1.0"),
            QStringLiteral("COM3 (/dev/ttyUSB0)"),
            QStringLiteral("A. Technician")};
}

// Fills a SetRecord field by field. The origin defaults to Edit and the outcome to Accepted, so
// most sample sets read as accepted edits. A readBack of nullopt leaves the read-back cell empty,
// as the login and the no-reply set show in the records grid and the CSV.
SetRecord Set(int index, const QString& name, const QString& written, std::optional<QString> readBack,
              SetOrigin origin = SetOrigin::Edit, SetOutcome outcome = SetOutcome::Accepted) {
    SetRecord record;
    record.index = index;
    record.name = name;
    record.written = written;
    record.readBack = std::move(readBack);
    record.origin = origin;
    record.outcome = outcome;
    return record;
}

// Turns index/value pairs into snapshot lines. A null pointer becomes an empty optional, which the
// compare table shows as "No response" and the count label counts as without an answer.
QList<SnapshotLine> Lines(const QList<std::pair<int, const char*>>& values) {
    QList<SnapshotLine> lines;
    for (const auto& [index, value] : values)
        lines.append({index, value ? std::optional<QString>(QString::fromLatin1(value)) : std::nullopt});
    return lines;
}

// Two meters: B visited once; A visited twice, the second visit still under way, with snapshots as
// found and as left, an edit, a list choice, two curve points, a login, a set without a reply and two
// procedure results.
struct SampleHistory {
    // The whole history is written here in statement order, so record order and visit times follow
    // these calls. dir is declared before history, so the folder exists when History opens its
    // file inside it.
    SampleHistory() : history(HistoryChoice{false, dir.filePath(QStringLiteral("history.sqlite"))}) {
        history.beginVisit(Visit(kMeterB, QStringLiteral("KZ9 G 3.02")));
        // The value noted before a set becomes that set's "Before" cell. Meter B's record for 29
        // shows 1.000000 before 2 written.
        history.noteRead(29, QStringLiteral("1.000000"));
        history.recordSet(
            Set(29, QStringLiteral("zro_cutoff"), QStringLiteral("2"), QStringLiteral("2.000000")));
        history.endVisit();
        QThread::msleep(5); // visits of their own milliseconds, so that their order is known

        // The configuration as found, with the high flow limit given.
        const auto found = [](const char* highFlowLimit) {
            // Index 103 has no value in either as-found snapshot, so it stays "No response" on
            // both sides of any comparison.
            return Lines({{22, "2"},
                          {29, "0.500000"},
                          {60, "0.5"},
                          {61, "0.0"},
                          {62, "1.0"},
                          {63, "10.0"},
                          {102, highFlowLimit},
                          {103, nullptr}});
        };
        // The id is kept so that tests can compare it with the window's chosen visit and look up
        // its end time.
        firstVisitOfA = history.beginVisit(Visit(kMeterA, QStringLiteral("KZ9 Vs 4.12 rev B")));
        history.recordSnapshot(SnapshotKind::AsFound, found("140.0"));
        // This set of 102 to 150 is why the second visit finds 150.0. Comparing the two as-found
        // snapshots marks only row 102, with 140.0 against 150.0.
        history.recordSet(
            Set(102, QStringLiteral("HiFloLmt"), QStringLiteral("150"), QStringLiteral("150.0")));
        history.endVisit();
        QThread::msleep(5);

        // This visit never ends. The visits grid shows it as "under way", and the window chooses
        // it when it opens.
        visit = history.beginVisit(Visit(kMeterA, QStringLiteral("KZ9 Vs 4.12 rev B")));
        history.recordSnapshot(SnapshotKind::AsFound, found("150.0"));
        history.noteRead(29, QStringLiteral("0.500000"));
        history.recordSet(
            Set(29, QStringLiteral("zro_cutoff"), QStringLiteral("0.75"), QStringLiteral("0.750000")));
        // No read is noted before this set, so its Before cell is blank. Its as-found value "2" in
        // the visit record comes from the snapshot instead.
        history.recordSet(Set(22, QStringLiteral("FlowUnitCode"), QStringLiteral("3"), QStringLiteral("3"),
                              SetOrigin::List));
        history.noteRead(62, QStringLiteral("1.0"));
        // The two Curve sets at 62 and 63 move curve 1's second point from (1.0, 10.0) to (1.2,
        // 12.5), as curvesAsFoundAndAsLeft expects.
        history.recordSet(Set(62, QStringLiteral("volt 2"), QStringLiteral("1.2"), QStringLiteral("1.200000"),
                              SetOrigin::Curve));
        history.noteRead(63, QStringLiteral("10.0"));
        history.recordSet(Set(63, QStringLiteral("flow 2"), QStringLiteral("12.5"),
                              QStringLiteral("12.500000"), SetOrigin::Curve));
        // The login set's written value is shown as "****" in the grid, the CSV and the report,
        // and the report must not contain the written text.
        history.recordSet(
            Set(24, QStringLiteral("password"), QStringLiteral("secret"), std::nullopt, SetOrigin::Login));
        history.noteRead(103, QStringLiteral("2.0"));
        // A NoReply set without a read-back shows as "no reply". The visit record counts it as
        // unchanged, keeping the noted "2.0" as found.
        history.recordSet(Set(103, QStringLiteral("LoFloLmt"), QStringLiteral("1.0"), std::nullopt,
                              SetOrigin::Edit, SetOutcome::NoReply));
        history.noteRead(40, QStringLiteral("0.8"));
        // A Recall set carries the file it came from in originDetail. The detail fills the last
        // grid and CSV column and appears in the change's origins as "recall <path>".
        SetRecord recall = Set(40, QStringLiteral("filter"), QStringLiteral("0.5"),
                               QStringLiteral("0.500000"), SetOrigin::Recall);
        recall.originDetail = QStringLiteral("/home/tech/plant 3.cfg");
        history.recordSet(recall);
        // Builds one calibration point as a JSON object. The report must show each point as its
        // own row with its start count, final count, iterations and last reading.
        const auto point = [](const char* name, int start, int final, int iterations, double reading) {
            return QJsonObject{{QStringLiteral("point"), QLatin1String(name)},
                               {QStringLiteral("start count"), start},
                               {QStringLiteral("final count"), final},
                               {QStringLiteral("iterations"), iterations},
                               {QStringLiteral("last reading"), reading}};
        };
        history.recordResult(
            QStringLiteral("4-20 mA calibration"),
            {{QStringLiteral("points"), QJsonArray{point("flow 4 mA", 800, 812, 3, 4.001),
                                                   point("flow 20 mA", 4000, 4031, 4, 19.998)}}});
        history.recordResult(QStringLiteral("zero check"),
                             {{QStringLiteral("zero"), 0.012}, {QStringLiteral("span"), 99.87}});
        // Against the second as-found snapshot, 22, 29, 62 and 63 differ, while 60, 61, 102 and
        // 103 do not. That gives "4 of 8 values differ", with 103 the one without an answer.
        history.recordSnapshot(SnapshotKind::AsLeft, Lines({{22, "3"},
                                                            {29, "0.750000"},
                                                            {60, "0.5"},
                                                            {61, "0.0"},
                                                            {62, "1.200000"},
                                                            {63, "12.500000"},
                                                            {102, "150.0"},
                                                            {103, nullptr}}));
    }

    // A fresh HistoryQueries on the history's own database at each call, so queries see every
    // record written so far.
    HistoryQueries queries() const { return HistoryQueries(history.database()); }
    QString path() const { return history.filePath(); }

    // Declared before history, so it is made first and removed last, outliving the file History
    // keeps open in it.
    QTemporaryDir dir;
    History history;
    // Visit ids set by the constructor: the first, finished visit of meter A and the visit still
    // under way.
    qint64 firstVisitOfA = 0;
    qint64 visit = 0;
};

// A Module1 without a meter, as the tool has before it connects: prompts and the file picker.
struct NoMeter {
    // Member order matters: ports is built from &settings, and module from all three members above
    // it.
    ScriptedPrompts prompts;
    MemorySettings settings;
    ComPortMap ports{&settings};
    Module1 module{&prompts, &settings, &ports};
    NoMeter() { UseFileSelectWindow(module); }
};

// A grid's lines below its titles, cells joined by " | ", a marked line starting with "* "; the
// columns in skip are left out.
QStringList GridLines(const FlexGrid& grid, const QList<int>& skip = {}) {
    // Row 0 holds the titles, so reading starts at row 1. A line is marked when the font of its
    // column-0 item is bold. For example, a bold row with cells 22, FlowUnitCode, 2 and 3 becomes
    // "* 22 | FlowUnitCode | 2 | 3".
    QStringList lines;
    for (int row = 1; row < grid.Rows(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid.Cols(); ++col)
            if (!skip.contains(col))
                cells << grid.TextMatrix(row, col);
        const bool marked = grid.item(row, 0)->font().bold();
        lines << (marked ? "* " : "") + cells.join(" | ");
    }
    return lines;
}

// Fails the test, naming the text, when no entry matches. QVERIFY2 returns only from this helper,
// so the caller goes on after a failure that is already recorded.
void Choose(QComboBox* list, const QString& text) {
    const int entry = list->findText(text);
    QVERIFY2(entry >= 0, qPrintable(text));
    list->setCurrentIndex(entry);
}

// When the program is not on the path, the returned note takes the place of the output. PdfPages
// then finds no "Pages:" line and returns 0, so the caller's check fails with the note in view.
// Standard error is not read, and the wait is at most 60 seconds.
QString Run(const QString& program, const QStringList& arguments) {
    const QString tool = QStandardPaths::findExecutable(program);
    if (tool.isEmpty())
        return QStringLiteral("%1 (poppler-utils) is not installed").arg(program);
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// With MultilineOption, ^ and $ match at each line of pdfinfo's output. The first "Pages: N" line
// gives N, and any other output gives 0.
int PdfPages(const QString& pdf) {
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption)
            .match(Run(QStringLiteral("pdfinfo"), {pdf}));
    return pages.hasMatch() ? pages.captured(1).toInt() : 0;
}

// The text of one page of a PDF, laid out as the page shows it.
QString PdfText(const QString& pdf, int page) {
    // Passing the same page to -f and -l limits the text to that page, and "-" sends it to
    // standard output.
    return Run(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                QString::number(page), pdf, QStringLiteral("-")});
}

// The helper process: writes the report of VISIT in the history file HISTORY to PDF, with Qt Gui only.
const QLatin1String kReportClient("--report-client");

// Arguments 2, 3 and 4 are the history file, the visit id and the PDF path, since argument 1 is
// kReportClient. The exit code is 3 when the file cannot be opened, 4 when no record is collected
// for the visit, 5 when writing fails, and 0 on success. reportText accepts only 0 and shows the
// error text otherwise.
int ReportClient(int argc, char* argv[]) {
    // A QGuiApplication rather than a QApplication, so the report is made with no widgets, as a
    // client without them would make it.
    QGuiApplication app(argc, argv);
    HistoryConnection connection;
    QString error;
    if (!connection.open(app.arguments().at(2), true, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 3;
    }
    std::optional<VisitRecord> record =
        VisitRecord::Collect(HistoryQueries(connection.database()), app.arguments().at(3).toLongLong());
    if (!record)
        return 4;
    if (!ServiceReport(std::move(*record)).write(app.arguments().at(4), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 5;
    }
    return 0;
}

// Whether one line of text holds every word given.
bool LineHolds(const QString& text, const QStringList& words) {
    // Each word must stand whole, bounded by whitespace or the line's ends, and is escaped so that
    // dots in "4.001" are literal. So "29" does not match inside "129", and the words may come in
    // any order on the line. A word holding a space, such as "A. Technician", must appear as that
    // exact phrase.
    for (const QString& line : text.split(u'\n')) {
        const bool all = std::all_of(words.cbegin(), words.cend(), [&](const QString& word) {
            return QRegularExpression(QStringLiteral("(^|\\s)") + QRegularExpression::escape(word) +
                                      QStringLiteral("(\\s|$)"))
                .match(line)
                .hasMatch();
        });
        if (all)
            return true;
    }
    return false;
}
} // namespace

// Each test builds its own SampleHistory and NoMeter, so no test depends on records another made.
class TestServiceRecord : public QObject {
    Q_OBJECT
private slots:
    void windowListsMetersVisitsAndRecords();
    void snapshotsCompared();
    void visitExportedAsCsv();
    void verifyHistorySaysIntactOrNamesTheRecord();
    void historyOffSaysSo_data();
    void historyOffSaysSo();
    void technicianAndSnapshotButtons();
    void curvesAsFoundAndAsLeft();
    void reportText();
    void mainWindowReportsTheVisitUnderWay();
    void screenshots();
};

void TestServiceRecord::windowListsMetersVisitsAndRecords() {
    SampleHistory sample;
    NoMeter tool;
    Form_history window(tool.module, sample.history);
    // The status line names the history file in native separators.
    QCOMPARE(window.Label_status->text(), "History: " + QDir::toNativeSeparators(sample.path()));
    // Latest visit first; the visit under way is the one shown.
    QCOMPARE(GridLines(*window.Grid_meters, {2}),
             (QStringList{"KZ9-004711 | KZ9 Vs 4.12 rev B | 2", "KZ9-000042 | KZ9 G 3.02 | 1"}));
    QCOMPARE(window.chosenVisit(), sample.visit);
    // Column 0 is left out. The ended visit's row starts with its end time as RecordTime formats
    // it with false.
    QCOMPARE(GridLines(*window.Grid_visits, {0}),
             (QStringList{"under way | A. Technician | COM3 (/dev/ttyUSB0) | 1.1.0",
                          RecordTime(sample.queries().visit(sample.firstVisitOfA)->endedMs.value(), false) +
                              " | A. Technician | COM3 (/dev/ttyUSB0) | 1.1.0"}));
    // The visit's records in the order they were made. The login shows "****" and no read-back,
    // and only the recall has a detail.
    const QStringList all{"29 | zro_cutoff | 0.500000 | 0.75 | 0.750000 | accepted | edit | ",
                          "22 | FlowUnitCode |  | 3 | 3 | accepted | list | ",
                          "62 | volt 2 | 1.0 | 1.2 | 1.200000 | accepted | curve | ",
                          "63 | flow 2 | 10.0 | 12.5 | 12.500000 | accepted | curve | ",
                          "24 | password |  | **** |  | accepted | login | ",
                          "103 | LoFloLmt | 2.0 | 1.0 |  | no reply | edit | ",
                          "40 | filter | 0.8 | 0.5 | 0.500000 | accepted | recall | /home/tech/plant 3.cfg"};
    QCOMPARE(GridLines(*window.Grid_records, {0}), all);

    // The filters, alone and together; an index list of what the visit wrote.
    QCOMPARE(window.Combo_index->count(), 8);
    QCOMPARE(window.Combo_index->itemText(1), QString("22  FlowUnitCode"));
    Choose(window.Combo_index, "29  zro_cutoff");
    QCOMPARE(GridLines(*window.Grid_records, {0}), QStringList{all.at(0)});
    Choose(window.Combo_index, "All");
    Choose(window.Combo_origin, "curve");
    QCOMPARE(GridLines(*window.Grid_records, {0}), (QStringList{all.at(2), all.at(3)}));
    Choose(window.Combo_index, "63  flow 2");
    QCOMPARE(GridLines(*window.Grid_records, {0}), QStringList{all.at(3)});
    Choose(window.Combo_origin, "login");
    // One row means only the titles: no login set was made at index 63.
    QCOMPARE(window.Grid_records->Rows(), 1);
    // Both filters are reset so the steps below see every record of the visits they choose.
    Choose(window.Combo_origin, "Anything");

    // The earlier visit of the meter, then the other meter, chosen as a user does.
    MainWindowFixture::ClickCell(window.Grid_visits, 2, 0);
    QCOMPARE(window.chosenVisit(), sample.firstVisitOfA);
    QCOMPARE(GridLines(*window.Grid_records, {0}),
             QStringList{"102 | HiFloLmt |  | 150 | 150.0 | accepted | edit | "});
    // Row 2 of the meters grid is meter B, and choosing it shows its only visit: titles plus one
    // row.
    MainWindowFixture::ClickCell(window.Grid_meters, 2, 0);
    QCOMPARE(window.chosenSerial(), kMeterB);
    QCOMPARE(window.Grid_visits->Rows(), 2);
    QCOMPARE(GridLines(*window.Grid_records, {0}),
             QStringList{"29 | zro_cutoff | 1.000000 | 2 | 2.000000 | accepted | edit | "});
    QCOMPARE(window.Label_snapshot_count->text(), QString("No snapshot of this meter was recorded."));

    // A record made while the window is open shows without a click; the choices stay.
    MainWindowFixture::ClickCell(window.Grid_meters, 1, 0);
    QCOMPARE(window.chosenSerial(), kMeterA);
    QCOMPARE(window.chosenVisit(), sample.visit);
    Choose(window.Combo_origin, "edit");
    // This set arrives while the window is open. QTRY_COMPARE waits for the window to refresh to
    // titles plus the edits at 29, 103 and the new 30. Row 3 holds the new record, after the older
    // ones.
    sample.history.recordSet(
        Set(30, QStringLiteral("max_freq[Hz]"), QStringLiteral("500"), QStringLiteral("500")));
    QTRY_COMPARE(window.Grid_records->Rows(), 4);
    QCOMPARE(window.Grid_records->TextMatrix(3, 1), QString("30"));
    QCOMPARE(window.Combo_origin->currentText(), QString("edit"));
    // Checks that no scripted prompt is left unmet.
    QVERIFY(tool.prompts.done());
}

void TestServiceRecord::snapshotsCompared() {
    SampleHistory sample;
    NoMeter tool;
    Form_history window(tool.module, sample.history);
    // The meter's two latest snapshots, older first, as the compare table shows a file and a meter.
    QCOMPARE(window.Combo_first->count(), 3);
    QVERIFY(window.Combo_first->currentText().startsWith("as found "));
    QVERIFY(window.Combo_second->currentText().startsWith("as left "));
    QCOMPARE(window.Grid_snapshots->TextMatrix(0, 2), window.Combo_first->currentText());
    // Every index of the snapshots is listed. Only rows whose two values differ are bold, and a
    // missing answer shows "No response" on both sides without a mark.
    QCOMPARE(GridLines(*window.Grid_snapshots),
             (QStringList{"* 22 | FlowUnitCode | 2 | 3", "* 29 | zro_cutoff | 0.500000 | 0.750000",
                          "60 | volt 1 | 0.5 | 0.5", "61 | flow 1 | 0.0 | 0.0",
                          "* 62 | volt 2 | 1.0 | 1.200000", "* 63 | flow 2 | 10.0 | 12.500000",
                          "102 | HiFloLmt | 150.0 | 150.0", "103 | LoFloLmt | No response | No response"}));
    QCOMPARE(window.Label_snapshot_count->text(),
             QString("4 of 8 values differ (1 without an answer from the meter)"));

    // Any two of the meter's snapshots, across visits; a row that differed before is no longer marked.
    window.Combo_first->setCurrentIndex(0);
    window.Combo_second->setCurrentIndex(1);
    QCOMPARE(GridLines(*window.Grid_snapshots).mid(0, 2),
             (QStringList{"22 | FlowUnitCode | 2 | 2", "29 | zro_cutoff | 0.500000 | 0.500000"}));
    QCOMPARE(GridLines(*window.Grid_snapshots).at(6), QString("* 102 | HiFloLmt | 140.0 | 150.0"));
    QCOMPARE(window.Label_snapshot_count->text(),
             QString("1 of 8 values differ (1 without an answer from the meter)"));
}

void TestServiceRecord::visitExportedAsCsv() {
    SampleHistory sample;
    NoMeter tool;
    Form_history window(tool.module, sample.history);
    const QString name = sample.dir.filePath("visit.csv");
    // The name offered is made from the meter and the visit's start.
    QString offered;
    // The export waits on the file picker, so a timer polling every 5 ms answers it once it is
    // visible. The timer stops itself so it answers only once.
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        Form_file_select& picker = FileSelectWindow(tool.module);
        if (!picker.isVisible())
            return;
        watch.stop();
        // The offered name is read before AnswerPicker puts the chosen path in the picker.
        offered = picker.Combo1->currentText();
        AnswerPicker(picker, name);
    });
    watch.start(5);
    // Expectations are set before each click, since the prompt appears while the click is handled.
    tool.prompts.expectMessage("The visit's CSV file was saved as " + QDir::toNativeSeparators(name) + ".");
    QTest::mouseClick(window.Command_export, Qt::LeftButton);
    QVERIFY2(tool.prompts.done(), qPrintable(tool.prompts.report()));
    const QString stamp = QDateTime::fromMSecsSinceEpoch(sample.queries().visit(sample.visit)->startedMs)
                              .toString("yyyy-MM-dd-HHmm");
    // The offered name is "KZ9-", the serial, "-" and the visit's start in local time as
    // yyyy-MM-dd-HHmm, then ".csv".
    QCOMPARE(offered, "KZ9-KZ9-004711-" + stamp + ".csv");
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Records are separated by CR LF, so splitting on it gives the header, seven records and the
    // empty text after the last separator.
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    QCOMPARE(lines.size(), 9); // the header, seven records and the empty text after the last CR LF
    QCOMPARE(lines.at(0), QString("Time,Index,Parameter,Before,Written,Read back,Outcome,Origin,Detail"));
    QVERIFY(lines.at(1).endsWith(",29,zro_cutoff,0.500000,0.75,0.750000,accepted,edit,"));
    QVERIFY(lines.at(5).endsWith(",24,password,,****,,accepted,login,"));
    QVERIFY(lines.at(7).endsWith(",40,filter,0.8,0.5,0.500000,accepted,recall,/home/tech/plant 3.cfg"));
    file.close();

    // An existing file is replaced only after a yes; a folder that is not there is said.
    tool.prompts.expectMessage("The file " + QDir::toNativeSeparators(name) + " exists. Replace it?",
                               Prompts::Answer::Cancel);
    // Shrinking the file to 3 bytes marks it. Its size still being 3 after Cancel shows it was not
    // replaced.
    QFile::resize(name, 3);
    PickWhenShown(tool.module, name);
    QTest::mouseClick(window.Command_export, Qt::LeftButton);
    QCOMPARE(QFileInfo(name).size(), 3);
    // A path whose folder does not exist. The message must say so and that any earlier file of
    // that name is unchanged.
    const QString missing = sample.dir.filePath("gone/visit.csv");
    tool.prompts.expectMessage("The visit's CSV file was not saved to " + QDir::toNativeSeparators(missing) +
                               ": the folder " + QDir::toNativeSeparators(sample.dir.filePath("gone")) +
                               " does not exist. Any earlier file of that name is unchanged.");
    PickWhenShown(tool.module, missing);
    QTest::mouseClick(window.Command_export, Qt::LeftButton);
    QVERIFY2(tool.prompts.done(), qPrintable(tool.prompts.report()));
}

void TestServiceRecord::verifyHistorySaysIntactOrNamesTheRecord() {
    SampleHistory sample;
    NoMeter tool;
    Form_history window(tool.module, sample.history);
    const QString path = QDir::toNativeSeparators(sample.path());
    // The whole sample history checked as it was written reports intact, with its record count.
    tool.prompts.expectMessage("History " + path + " is intact: 19 records.");
    QTest::mouseClick(window.Command_verify, Qt::LeftButton);
    QVERIFY2(tool.prompts.done(), qPrintable(tool.prompts.report()));

    // A value written changed with SQLite, outside the tool.
    SetFilter cutoff;
    cutoff.index = 29;
    // The only set of 29 in the visit under way. Its seq and time are what the failure message
    // must name.
    const SetEntry changed = sample.queries().setsOf(sample.visit, cutoff).at(0);
    {
        // A separate named connection writes the file behind History's back. The block ends the
        // QSqlDatabase and query before removeDatabase, which Qt expects when a connection is
        // removed.
        QSqlDatabase outside = QSqlDatabase::addDatabase("QSQLITE", "outside");
        outside.setDatabaseName(sample.path());
        QVERIFY(outside.open());
        QSqlQuery update(outside);
        QVERIFY2(update.exec(
                     QString("UPDATE set_records SET value_written = '0.7' WHERE seq = %1").arg(changed.seq)),
                 qPrintable(update.lastError().text()));
    }
    QSqlDatabase::removeDatabase("outside");
    // The message names the changed record by seq, kind and ISO time, not just that the check
    // failed.
    tool.prompts.expectMessage(QString("History %1 is NOT intact: record %2 (set, %3) was changed or put in "
                                       "outside the tool.")
                                   .arg(path)
                                   .arg(changed.seq)
                                   .arg(QDateTime::fromMSecsSinceEpoch(changed.atMs).toString(Qt::ISODate)));
    QTest::mouseClick(window.Command_verify, Qt::LeftButton);
    QVERIFY2(tool.prompts.done(), qPrintable(tool.prompts.report()));
}

void TestServiceRecord::historyOffSaysSo_data() {
    QTest::addColumn<bool>("noHistory");
    QTest::addColumn<QString>("says");
    // With no history asked for, the status says so. In the other row, %1 takes the native path,
    // and the text goes on with a reason after "(".
    QTest::newRow("--no-history") << true << "History is off: this run keeps no history.";
    QTest::newRow("file that cannot be made") << false << "History is off: %1 cannot be used (";
}

void TestServiceRecord::historyOffSaysSo() {
    QFETCH(bool, noHistory);
    QFETCH(QString, says);
    QTemporaryDir dir;
    // A file in the way of the folder the history would be made in.
    QFile blocker(dir.filePath("not-a-folder"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath("not-a-folder/history.sqlite");
    // The --no-history row passes an empty path, so its message uses no path.
    History history(HistoryChoice{noHistory, noHistory ? QString() : path});
    NoMeter tool;
    HistoryWindowHooks hooks;
    // Any snapshot request through the hook while the history is off fails the test.
    hooks.recordSnapshot = [](SnapshotKind, std::function<void()>) {
        QFAIL("no snapshot while the history is off");
    };
    Form_history window(tool.module, history, hooks);
    QVERIFY2(window.Label_status->text().startsWith(says.arg(QDir::toNativeSeparators(path))),
             qPrintable(window.Label_status->text()));
    // Only title rows: there are no meters or records to show.
    QCOMPARE(window.Grid_meters->Rows(), 1);
    QCOMPARE(window.Grid_records->Rows(), 1);
    // Each button that needs the history is off, while Close stays usable.
    for (QPushButton* button : {window.Command_export, window.Command_report, window.Command_verify,
                                window.Command_record_found, window.Command_record_left})
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    QVERIFY(window.Command_close->isEnabled());
    QVERIFY(tool.prompts.done());
}

void TestServiceRecord::technicianAndSnapshotButtons() {
    SampleHistory sample;
    NoMeter tool;
    {
        // Nothing to call: the buttons that need it are off.
        Form_history window(tool.module, sample.history);
        QVERIFY(!window.Command_record_found->isEnabled());
        QVERIFY(!window.Command_technician->isEnabled());
        QCOMPARE(window.Label_technician->text(), QString("No name given"));
    }
    QString technician = "A. Technician";
    QList<SnapshotKind> asked;
    HistoryWindowHooks hooks;
    hooks.technician = [&] { return technician; };
    hooks.setTechnician = [&](const QString& name) { technician = name; };
    // Stands in for the link's reading of the meter, which ends when the test says so.
    std::function<void()> pending;
    // The hook records its snapshot at once but keeps the done callback. Calling pending later
    // stands for the reading ending, which re-enables the buttons.
    hooks.recordSnapshot = [&](SnapshotKind kind, std::function<void()> done) {
        asked.append(kind);
        sample.history.recordSnapshot(kind, Lines({{22, "3"}, {29, "0.8"}}));
        pending = std::move(done);
    };
    Form_history window(tool.module, sample.history, hooks);
    QCOMPARE(window.Label_technician->text(), technician);
    // Spaces around the typed name are trimmed before it is stored and shown.
    tool.prompts.expectInput("The technician's name, recorded with each visit:", "  B. Tech ", "Technician");
    QTest::mouseClick(window.Command_technician, Qt::LeftButton);
    QCOMPARE(technician, QString("B. Tech"));
    QCOMPARE(window.Label_technician->text(), QString("B. Tech"));
    // Empty input leaves the stored name as it was.
    tool.prompts.expectInput("The technician's name, recorded with each visit:", "", "Technician");
    QTest::mouseClick(window.Command_technician, Qt::LeftButton);
    QCOMPARE(technician, QString("B. Tech"));

    QVERIFY(window.Command_record_found->isEnabled());
    QTest::mouseClick(window.Command_record_left, Qt::LeftButton);
    // While the reading waits for the link or runs, a second click starts no second one.
    QVERIFY(!window.Command_record_found->isEnabled());
    QVERIFY(!window.Command_record_left->isEnabled());
    // With the buttons off, this click reaches no hook, so only one AsLeft request is made.
    QTest::mouseClick(window.Command_record_left, Qt::LeftButton);
    QCOMPARE(asked, QList<SnapshotKind>{SnapshotKind::AsLeft});
    // std::exchange takes the callback out and calls it, leaving pending empty for the next hook
    // call.
    std::exchange(pending, {})();
    QVERIFY(window.Command_record_found->isEnabled());
    QTest::mouseClick(window.Command_record_found, Qt::LeftButton);
    std::exchange(pending, {})();
    QCOMPARE(asked, (QList<SnapshotKind>{SnapshotKind::AsLeft, SnapshotKind::AsFound}));
    // Five snapshots: the sample's three plus the two made by the hook.
    QCOMPARE(window.Combo_first->count(), 5);
    // No meter, no visit: nothing to read from.
    sample.history.endVisit();
    QTRY_VERIFY(!window.Command_record_found->isEnabled());
    QVERIFY(!window.Command_record_left->isEnabled());
    QVERIFY2(tool.prompts.done(), qPrintable(tool.prompts.report()));
}

void TestServiceRecord::curvesAsFoundAndAsLeft() {
    SampleHistory sample;
    const std::optional<VisitRecord> record = VisitRecord::Collect(sample.queries(), sample.visit);
    QVERIFY(record);
    // Curve 1 only; point 1 from the snapshot, point 2 from its sets, the other points never read.
    QCOMPARE(record->curves.size(), 1);
    QCOMPARE(record->curves.at(0).curve, 1);
    QCOMPARE(record->curves.at(0).asFound, (QList<QPointF>{{0.5, 0.0}, {1.0, 10.0}}));
    QCOMPARE(record->curves.at(0).asLeft, (QList<QPointF>{{0.5, 0.0}, {1.2, 12.5}}));
    // An index found in a snapshot only, a password, and a set without a reply that left the value found.
    QCOMPARE(record->changes.size(), 7);
    QCOMPARE(record->changes.at(0).index, 22);
    QCOMPARE(record->changes.at(0).asFound, std::optional<QString>("2"));
    QCOMPARE(record->changes.at(1).index, 24);
    QCOMPARE(record->changes.at(1).asLeft, QString("****"));
    // The login is shown masked and is not counted as a change.
    QVERIFY(!record->changes.at(1).changed);
    QCOMPARE(record->changes.at(6).index, 103);
    QCOMPARE(record->changes.at(6).asFound, std::optional<QString>("2.0"));
    // The no-reply set keeps "2.0" from the noted read as found, even though the snapshot had no
    // answer at 103, and counts as unchanged.
    QVERIFY(!record->changes.at(6).changed);
    QVERIFY(record->changes.at(2).changed);
    QCOMPARE(record->changes.at(3).origins, QStringList{"recall /home/tech/plant 3.cfg"});
}

void TestServiceRecord::reportText() {
    SampleHistory sample;
    // Made as a client without widgets or a display makes it: a QGuiApplication on the offscreen
    // platform, reading the history file on its own connection.
    const QString pdf = sample.dir.filePath("report.pdf");
    // This same test program is run again with kReportClient, on the offscreen platform. It reads
    // the history file through its own connection while the sample's History still holds it.
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    client.setProcessEnvironment(environment);
    client.start(QCoreApplication::applicationFilePath(),
                 {kReportClient, sample.path(), QString::number(sample.visit), pdf});
    QVERIFY(client.waitForFinished(60000));
    QVERIFY2(client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0,
             client.readAllStandardError().constData());
    // At least two pages, each with a "Page n of N" line. The pages' text is joined for the checks
    // below.
    const int pages = PdfPages(pdf);
    QVERIFY2(pages >= 2, qPrintable(Run("pdfinfo", {pdf})));
    QString text;
    for (int page = 1; page <= pages; ++page) {
        const QString shown = PdfText(pdf, page);
        QVERIFY2(shown.contains(QString("Page %1 of %2").arg(page).arg(pages)), qPrintable(shown));
        text += shown;
    }
    QVERIFY(text.contains("KZ9 service report"));
    // pdftotext splits the label into words, so "Serial" and "number" are checked as two words on
    // the value's line.
    QVERIFY(LineHolds(text, {"Serial", "number", "KZ9-004711"}));
    QVERIFY(LineHolds(text, {"Technician", "A. Technician"}));
    // Each index written, as found and as left, with the read-back and the outcome.
    QVERIFY2(LineHolds(text, {"29", "zro_cutoff", "0.500000", "0.75", "0.750000", "accepted"}),
             qPrintable(text));
    QVERIFY(LineHolds(text, {"22", "FlowUnitCode", "2", "3", "accepted"}));
    QVERIFY(LineHolds(text, {"62", "1.0", "1.2", "1.200000"}));
    QVERIFY(LineHolds(text, {"63", "10.0", "12.5", "12.500000"}));
    QVERIFY(LineHolds(text, {"103", "2.0", "1.0", "no", "reply"}));
    QVERIFY(LineHolds(text, {"24", "password", "****"}));
    QVERIFY(LineHolds(text, {"40", "filter", "0.8", "0.5", "0.500000", "accepted", "recall"}));
    // The text written at login must never reach the report.
    QVERIFY(!text.contains("secret"));
    // The 4-20 mA counts, a row per point; the zero check's figures.
    QVERIFY2(LineHolds(text, {"flow", "4", "mA", "800", "812", "3", "4.001"}), qPrintable(text));
    QVERIFY(LineHolds(text, {"flow", "20", "mA", "4000", "4031", "4", "19.998"}));
    QVERIFY(LineHolds(text, {"span", "99.87"}));
    QVERIFY(text.contains("Calibration curve #1"));
    QVERIFY(!text.contains("Calibration curve #2"));
    QVERIFY(LineHolds(text, {"Signature:"}));
    QVERIFY(text.contains("Appendix: snapshots of the configuration"));

    // A report that cannot be written leaves the file that was there: in a folder that is not there,
    // and over the earlier report when the disk fills.
    QFile::resize(pdf, 10);
    ServiceReport report(*VisitRecord::Collect(sample.queries(), sample.visit));
    QString error;
    QVERIFY(!report.write(sample.dir.filePath("gone/report.pdf"), &error));
    QVERIFY(!error.isEmpty());
    {
        // The write must fail while the FileSizeLimit object lives. The block ends it before the
        // checks.
        const FileSizeLimit full(1000);
        error.clear();
        QVERIFY(!report.write(pdf, &error));
    }
    QVERIFY(!error.isEmpty());
    QCOMPARE(QFileInfo(pdf).size(), 10);
}

void TestServiceRecord::mainWindowReportsTheVisitUnderWay() {
    QTemporaryDir dir;
    History history(HistoryChoice{false, dir.filePath("history.sqlite")});
    // The main window with its first pass done, before ServiceRecord adds its report and history
    // behaviour to it.
    MainWindowFixture f;
    QVERIFY(f.waitForFirstPass());
    ServiceRecord record(*f.module, history);
    record.installOn(*f.form1());
    QCOMPARE(f.form1()->Command_report->text(), QString("Service report…"));

    // With no visit under way, the report button only points to the History window.
    f.prompts.expectMessage(
        "No meter visit is under way. The History window makes the report of an earlier visit.");
    QTest::mouseClick(f.form1()->Command_report, Qt::LeftButton);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));

    // A serial with "/" tests the default file name, which holds it as "_".
    history.beginVisit(Visit("KZ9/77", "KZ9 S 2.0"));
    history.recordSet(Set(29, "zro_cutoff", "0.9", QString("0.900000")));
    const QString pdf =
        dir.filePath(ServiceReport::DefaultFileName(*HistoryQueries(history.database()).visit(1)));
    QVERIFY(QFileInfo(pdf).fileName().startsWith("KZ9-KZ9_77-"));
    f.prompts.expectMessage("The service report was saved as " + QDir::toNativeSeparators(pdf) + ".");
    PickWhenShown(*f.module, pdf);
    QTest::mouseClick(f.form1()->Command_report, Qt::LeftButton);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // One page, since the visit has a single set and no snapshots or results.
    QCOMPARE(PdfPages(pdf), 1);
    QVERIFY(LineHolds(PdfText(pdf, 1), {"29", "zro_cutoff", "0.9", "0.900000"}));

    // The window opens on the visit under way.
    QTest::mouseClick(f.form1()->Command_history, Qt::LeftButton);
    QVERIFY(record.window() && record.window()->isVisible());
    QCOMPARE(record.window()->chosenSerial(), QString("KZ9/77"));
}

void TestServiceRecord::screenshots() {
    // Runs only when the folder variable is set, so normal runs make no images.
    const QString folder = qEnvironmentVariable("KZ9_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("KZ9_SCREENSHOT_DIR is not set");
    QVERIFY(QDir().mkpath(folder));
    SampleHistory sample;
    NoMeter tool;
    HistoryWindowHooks hooks;
    hooks.technician = [] { return QStringLiteral("A. Technician"); };
    hooks.setTechnician = [](const QString&) {};
    // This hook ends each reading at once, so the buttons stay usable in the image.
    hooks.recordSnapshot = [](SnapshotKind, std::function<void()> done) { done(); };
    Form_history window(tool.module, sample.history, hooks);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The extra wait lets the window finish painting before grab().
    QTest::qWait(300);
    QVERIFY(window.grab().save(QDir(folder).filePath("history-window.png")));

    // The report's page with the curve: the points the sample left unread read as found, and three
    // points edited.
    QList<SnapshotLine> curve;
    // Points 3 to 20 of curve 1 sit at indexes 58+2p (volt) and 59+2p (flow). For point 3, that is
    // indexes 64 and 65, with 0.4+0.9 giving "1.30" and 10·2^1.3 giving "24.6".
    for (int point = 3; point <= 20; ++point) {
        curve.append({58 + 2 * point, QString::number(0.4 + 0.3 * point, 'f', 2)});
        curve.append({59 + 2 * point, QString::number(10 * std::pow(point - 1, 1.3), 'f', 1)});
    }
    sample.history.recordSnapshot(SnapshotKind::AsFound, curve);
    // Curve sets at 73, 75 and 77 edit the flows of points 7, 8 and 9, with no name given.
    for (const auto& [index, flow] : {std::pair{73, "108.0"}, {75, "131.0"}, {77, "156.0"}})
        sample.history.recordSet(Set(index, {}, flow, QString(flow), SetOrigin::Curve));
    const QString pdf = sample.dir.filePath("report.pdf");
    ServiceReport report(*VisitRecord::Collect(sample.queries(), sample.visit));
    QString error;
    QVERIFY2(report.write(pdf, &error), qPrintable(error));
    int page = 1;
    // Stops at the first page holding the curve title, or at the last page.
    while (page < PdfPages(pdf) && !PdfText(pdf, page).contains("Calibration curve #1"))
        ++page;
    const QString prefix = sample.dir.filePath("page");
    // -singlefile writes one image at prefix plus ".png", at 70 dpi, of the chosen page only.
    Run("pdftoppm", {"-png", "-r", "70", "-f", QString::number(page), "-l", QString::number(page),
                     "-singlefile", pdf, prefix});
    // QFile::copy does not overwrite, so an older image is removed first.
    QFile::remove(QDir(folder).filePath("service-report.png"));
    QVERIFY(QFile::copy(prefix + ".png", QDir(folder).filePath("service-report.png")));
}

int main(int argc, char* argv[]) {
    // The helper mode is chosen before any application object is made, so the helper builds only
    // its QGuiApplication. It needs exactly the flag and three arguments.
    if (argc == 5 && QLatin1String(argv[1]) == kReportClient)
        return ReportClient(argc, argv);
    QApplication app(argc, argv);
    TestServiceRecord test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_service_record.moc"
