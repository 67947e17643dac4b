// The data acquisition against the emulator: the asking steps, the rows the meter is asked for and
// the exact cells of the workbook (read back by openpyxl, a spreadsheet reader of its own), the
// journal, the limits, failed reads and saves, the link shared with the other activities, the
// program's end during a run, the trend window, the main window's status line; and the workbook
// layer below it.
#include "Acquisition.h"
#include "AcquisitionFixture.h"
#include "AcquisitionSheet.h"
#include "ConfigScreenFixture.h"
#include "FileSizeLimit.h"
#include "FlexGrid.h"
#include "Form1.h"
#include "Form_file_select.h"
#include "Form_rs485.h"
#include "Form_trend.h"
#include "Form_unit_select.h"
#include "LiveScan.h"
#include "NumberText.h"
#include "ParameterList.h"
#include "PlotView.h"
#include "ScreenWindowsFixture.h"
#include "WorkbookSaver.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>

namespace {
const QString kNeedsXls = "File need to have a .xls extension";
const QString kOverwrite = "File exist, overwrite ?";
const QStringList kHeaders = {"s:Time Stamp", "s:Time (sec)", "s:Gas_temp", "s:Dsp ComCheck", "s:Flow_Sim"};

// openpyxl reads the workbook; each cell comes back as "n:<number>" (up to 15 significant digits,
// as the journal writes numbers), "s:<text>", or "" when empty; each worksheet as its rows from row 1.
const char* kReader = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(open(sys.argv[1], "rb"))
def cell(v):
    if v is None: return ""
    if isinstance(v, (int, float)): return "n:" + format(v, ".15g")
    return "s:" + str(v)
print(json.dumps([{"title": s.title, "rows": [[cell(v) for v in r] for r in s.iter_rows(values_only=True)]}
                  for s in book.worksheets]))
)";

struct Sheet {
    QString title;
    QList<QStringList> rows;
};

// The interpreter of the system, which has the openpyxl package that the install script installs.
QList<Sheet> ReadWorkbook(const QString& path) {
    QProcess python;
    python.start("/usr/bin/python3", {"-c", kReader, path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("openpyxl could not read %s: %s", qPrintable(path),
                 python.readAllStandardError().constData());
        return {};
    }
    QList<Sheet> sheets;
    for (const QJsonValue& sheet : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        Sheet read{sheet["title"].toString(), {}};
        for (const QJsonValue& row : sheet["rows"].toArray()) {
            QStringList cells;
            for (const QJsonValue& cell : row.toArray())
                cells << cell.toString();
            // openpyxl pads every row to the widest one; the padding is no cell.
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            read.rows << cells;
        }
        sheets << read;
    }
    return sheets;
}

QStringList FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A journal line as the workbook's cells: the time stamp a text, the rest numbers, texts or empty.
QStringList AsCells(const QString& line) {
    QStringList cells;
    const QStringList fields = line.split(',');
    for (int i = 0; i < fields.size(); ++i) {
        const QString& field = fields.at(i);
        bool number = false;
        field.toDouble(&number);
        cells << (field.isEmpty() ? QString() : i > 0 && number ? "n:" + field : "s:" + field);
    }
    while (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    return cells;
}

QString JournalFailure(const QString& workbook, const QString& error) {
    return "The journal " + workbook + ".csv cannot be written: " + error +
           ". The acquisition goes on; only the workbook keeps its rows.";
}

// The variable grid's first lines, name and value, as each row of the run is taken; the run's end
// clears them for the live scan.
void RecordGrid(AcquisitionFixture& f, int lines, QList<QStringList>& shown) {
    QObject::connect(&f.acq(), &Acquisition::sampled, &f.acq(), [&f, lines, &shown] {
        QStringList texts;
        for (int line = 1; line <= lines; ++line)
            texts << f.form().MSFlexGrid1->TextMatrix(line, 1) << f.form().MSFlexGrid1->TextMatrix(line, 2);
        shown << texts;
    });
}

QStringList Repeated(const QStringList& group, int times) {
    QStringList all;
    for (int i = 0; i < times; ++i)
        all << group;
    return all;
}

} // namespace

class TestAcquisition : public QObject {
    Q_OBJECT
private slots:
    void indexesAsTyped_data();
    void indexesAsTyped();
    void indexNames_data();
    void indexNames();
    void runWritesWorkbookAndJournal();
    void elapsedGrowsByNominalPeriod_data();
    void elapsedGrowsByNominalPeriod();
    void askingSteps_data();
    void askingSteps();
    void limitsRefused_data();
    void limitsRefused();
    void failedReadIsNoZero();
    void unwritableFileKeepsEveryRow();
    void finalSaveFailureKeepsRows_data();
    void finalSaveFailureKeepsRows();
    void statusShownUntilStop();
    void otherButtonsBetweenSamples();
    void configurationScreenSharesLink();
    void stopDuringRowFinishesIt();
    void scanSwitchedOffAfterEachRow();
    void exitDuringRunSavesFirst_data();
    void exitDuringRunSavesFirst();
    void trendFollowsRun();
    void trendKeepsLastHour();
    void rowLimitOpensNewWorksheet();
    void workbookReplacedWhole();
    void saverNeverDoubles();
    void saveLeavesInterfaceLive();
    void runAtLinePace();
    void screenshot();
};

void TestAcquisition::indexesAsTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("indexes");
    QTest::newRow("blanks around commas") << "12, 6,45" << QList<int>{12, 6, 45};
    QTest::newRow("halves to even") << "12.5,13.5, 0.5" << QList<int>{12, 14, 0};
    QTest::newRow("trailing comma is index 0") << "7," << QList<int>{7, 0};
    QTest::newRow("text after the number") << "21abc, x" << QList<int>{21, 0};
}

void TestAcquisition::indexesAsTyped() {
    QFETCH(QString, typed);
    QFETCH(QList<int>, indexes);
    QCOMPARE(AcquisitionPlanning::ParseIndexes(typed), indexes);
}

void TestAcquisition::indexNames_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::newRow("base row") << "" << 45 << "Flow_Sim";
    QTest::newRow("no row carries it") << "" << 250 << "Index 250";
    QTest::newRow("model row") << "KZ9 G" << 211 << "GasCrvSel";
    QTest::newRow("base row first") << "KZ9 G" << 20 << "MassTotal";
    QTest::newRow("model row past its base row") << "KZ9 Vs" << 156 << "ZRO lapsed time";
    QTest::newRow("base row 136 beyond the model's end") << "KZ9 Vr" << 136 << "Index 136";
}

void TestAcquisition::indexNames() {
    QFETCH(QString, model);
    QFETCH(int, index);
    QFETCH(QString, name);
    ParameterTable table = BuildParameterTable();
    ApplyModelRows(table, model);
    QCOMPARE(AcquisitionRow::IndexName(table, index), name);
}

void TestAcquisition::runWritesWorkbookAndJournal() {
    QList<QStringList> shown;
    AcquisitionFixture f;
    QVERIFY(f.ready);
    RecordGrid(f, 3, shown);
    const QString file = f.path("run.xls");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    f.start("12, 6,45", "0.5", {file});
    QVERIFY(f.waitRows(4));
    QVERIFY(f.form().Command_trend->isEnabled());
    QVERIFY(!f.form().Timer3.isActive());
    QVERIFY(f.stop());
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const int rows = int(f.acq().samples());
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.prompts.history().at(1).defaultText, QString("1"));

    // The meter was asked for the three indexes in order, row after row, and nothing else.
    const QStringList log = f.requests();
    QCOMPARE(log.mid(0, 3 * rows), Repeated({"R 012", "R 006", "R 045"}, rows));
    if (log.size() > 3 * rows)
        QCOMPARE(log.at(3 * rows), QString("R 000")); // the scan, back after "Stop acquisition"
    QVERIFY(f.form().Timer3.isActive());
    QVERIFY(!f.form().Command_trend->isEnabled());

    const QList<Sheet> book = ReadWorkbook(file);
    QCOMPARE(book.size(), 1);
    QCOMPARE(book[0].title, QString("Sheet1"));
    QCOMPARE(book[0].rows.size(), 9 + rows);
    for (int r = 0; r < 8; ++r)
        QVERIFY2(book[0].rows.at(r).isEmpty(), qPrintable(QString("row %1").arg(r + 1)));
    QCOMPARE(book[0].rows.at(8), kHeaders);
    const QRegularExpression stamp("^s:\\d\\d/\\d\\d/\\d\\d  \\d\\d:\\d\\d:\\d\\d  $");
    QSet<QString> temperatures;
    for (int r = 0; r < rows; ++r) {
        const QStringList& row = book[0].rows.at(9 + r);
        QCOMPARE(row.size(), 5);
        QVERIFY2(stamp.match(row.at(0)).hasMatch(), qPrintable(row.at(0)));
        const QDateTime taken =
            QDateTime::fromString(row.at(0).mid(2).trimmed(), "dd/MM/yy  HH:mm:ss").addYears(100);
        QVERIFY(taken >= before && taken <= after);
        QCOMPARE(row.at(1), "n:" + QString::number(r * 0.5));
        for (int c = 2; c < 5; ++c)
            QVERIFY2(row.at(c).startsWith("n:"), qPrintable(row.at(c)));
        temperatures << row.at(2);
    }
    // The meter's gas temperature moves: the rows record changing numbers.
    QVERIFY(temperatures.size() > 1);

    // The journal holds the same rows, header line first.
    const QStringList journal = FileLines(file + ".csv");
    QCOMPARE(journal.size(), 1 + rows);
    QCOMPARE(journal.at(0), QString("Time Stamp,Time (sec),Gas_temp,Dsp ComCheck,Flow_Sim"));
    for (int r = 0; r < rows; ++r)
        QCOMPARE(AsCells(journal.at(1 + r)), book[0].rows.at(9 + r));

    // The grid showed each row as it was taken: name, then the value as a signed number text.
    const QStringList names = {"Gas_temp", "Dsp ComCheck", "Flow_Sim"};
    QCOMPARE(shown.size(), rows);
    for (int r = 0; r < rows; ++r) {
        QStringList expected;
        for (int i = 0; i < 3; ++i)
            expected << names.at(i) << SignedNumberText(book[0].rows.at(9 + r).at(2 + i).mid(2).toDouble());
        QCOMPARE(shown.at(r), expected);
    }
}

void TestAcquisition::elapsedGrowsByNominalPeriod_data() {
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("minRows");
    // Reads take longer than the period: ticks do not queue, the column still grows by the period.
    QTest::newRow("shorter than the reads") << "0.001" << 1 << 5;
    QTest::newRow("rounded to whole ms") << "0.0125" << 12 << 5;
    // A period that rounds to 0 ms never ticks: one row, then the run waits for "Stop".
    QTest::newRow("rounds to 0 ms") << "0.0004" << 0 << 1;
}

void TestAcquisition::elapsedGrowsByNominalPeriod() {
    QFETCH(QString, rate);
    QFETCH(int, intervalMs);
    QFETCH(int, minRows);
    AcquisitionFixture f;
    QVERIFY(f.ready);
    f.start("45", rate, {f.path("rate.xls")});
    QVERIFY(f.waitRows(minRows));
    QCOMPARE(f.form().Timer4.interval(), intervalMs);
    if (intervalMs == 0) {
        QTest::qWait(500);
        QCOMPARE(f.acq().samples(), 1);
        QVERIFY(!f.form().Timer4.isActive());
    }
    QVERIFY(f.stop());
    const int rows = int(f.acq().samples());
    // No row after "Stop acquisition": as many rows as reads.
    QCOMPARE(f.requests().mid(0, rows), Repeated({"R 045"}, rows));
    QCOMPARE(f.requests().count("R 045"), rows);
    const QList<Sheet> book = ReadWorkbook(f.path("rate.xls"));
    QCOMPARE(book.size(), 1);
    QCOMPARE(book[0].rows.size(), 9 + rows);
    for (int r = 0; r < rows; ++r)
        QCOMPARE(book[0].rows.at(9 + r).at(1), "n:" + QString::number(r * intervalMs / 1000.0, 'g', 15));
}

void TestAcquisition::askingSteps_data() {
    QTest::addColumn<QStringList>("picks");
    QTest::addColumn<QStringList>("boxes"); // message boxes in order, each "text" or "text|Cancel"
    QTest::addColumn<QString>("existing");  // a file there before
    QTest::addColumn<bool>("runs");
    QTest::newRow("picker cancelled") << QStringList{""} << QStringList{} << QString() << false;
    QTest::newRow("no .xls, then cancelled")
        << QStringList{"notes.txt", ""} << QStringList{kNeedsXls} << QString() << false;
    QTest::newRow("no .xls twice, then a workbook") << QStringList{"notes.txt", "run", "run.xls"}
                                                    << QStringList{kNeedsXls, kNeedsXls} << QString() << true;
    QTest::newRow("pattern left as it was, then cancelled")
        << QStringList{"*.xls", ""}
        << QStringList{"The name *.xls holds a wildcard (* or ?): type the name of the file to write."}
        << QString() << false;
    QTest::newRow("existing file: Cancel")
        << QStringList{"run.xls"} << QStringList{kOverwrite + "|Cancel"} << "run.xls" << false;
    QTest::newRow("existing journal: Cancel")
        << QStringList{"run.xls"} << QStringList{kOverwrite + "|Cancel"} << "run.xls.csv" << false;
    QTest::newRow("existing file: OK replaces it")
        << QStringList{"run.xls"} << QStringList{kOverwrite} << "run.xls" << true;
}

void TestAcquisition::askingSteps() {
    QFETCH(QStringList, picks);
    QFETCH(QStringList, boxes);
    QFETCH(QString, existing);
    QFETCH(bool, runs);
    AcquisitionFixture f;
    QVERIFY(f.ready);
    const QString file = f.path("run.xls");
    const QByteArray earlier = "not a workbook: an earlier file of that name";
    if (!existing.isEmpty()) {
        QFile old(f.path(existing));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(earlier);
    }
    QStringList names;
    for (const QString& pick : picks)
        names << (pick.isEmpty() || pick.startsWith('*') ? pick : f.path(pick));
    f.script("45", "1");
    for (const QString& box : boxes)
        f.prompts.expectMessage(box.section('|', 0, 0),
                                box.endsWith("|Cancel") ? Prompts::Answer::Cancel : Prompts::Answer::Ok);
    f.acquire(names);
    QVERIFY(MainWindowFixture::waitUntil([&] { return f.prompts.pending() == 0 && f.picks.isEmpty(); }));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    if (!runs) {
        QCOMPARE(f.acq().state(), Acquisition::State::Idle);
        // Nothing written, nothing asked of the meter; the scan stays off, the grid empty.
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files),
                 existing.isEmpty() ? QStringList{} : QStringList{existing});
        if (!existing.isEmpty()) {
            QFile old(f.path(existing));
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), earlier);
        }
        QVERIFY(!f.form().Timer3.isActive());
        QCOMPARE(f.form().MSFlexGrid1->TextMatrix(1, 1), QString());
        f.emulator.clearLog();
        QTest::qWait(600);
        QCOMPARE(f.requests(), QStringList{});
        // "Stop acquisition" brings the scan back, as "Scan enable/disable" would.
        QTest::mouseClick(f.form().Command_stop, Qt::LeftButton);
        QVERIFY(f.form().Timer3.isActive());
        return;
    }
    QVERIFY(f.waitRows(1));
    QVERIFY(f.stop());
    const QList<Sheet> book = ReadWorkbook(file);
    QCOMPARE(book.size(), 1);
    QCOMPARE(book[0].rows.at(8), (QStringList{"s:Time Stamp", "s:Time (sec)", "s:Flow_Sim"}));
    QCOMPARE(book[0].rows.size(), 9 + int(f.acq().samples()));
}

void TestAcquisition::limitsRefused_data() {
    QTest::addColumn<QString>("indexes");
    QTest::addColumn<QString>("rate"); // null: not asked
    QTest::addColumn<QString>("box");
    QTest::newRow("22 indexes") << "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21" << QString()
                                << "At most 21 indexes can be collected at a time; 22 were entered.";
    QTest::newRow("index above 300") << "12, 301" << QString()
                                     << "Index 301 cannot be collected: a meter index is from 0 to 300.";
    QTest::newRow("negative index") << "-1" << QString()
                                    << "Index -1 cannot be collected: a meter index is from 0 to 300.";
    QTest::newRow("negative period") << "12"
                                     << "-0.5"
                                     << "The sample rate must be from 0 to 65.535 seconds.";
    QTest::newRow("period above 65.535 s") << "12"
                                           << "65.536"
                                           << "The sample rate must be from 0 to 65.535 seconds.";
}

void TestAcquisition::limitsRefused() {
    QFETCH(QString, indexes);
    QFETCH(QString, rate);
    QFETCH(QString, box);
    AcquisitionFixture f;
    QVERIFY(f.ready);
    f.script(indexes, rate);
    f.prompts.expectMessage(box);
    f.acquire({});
    QVERIFY(MainWindowFixture::waitUntil([&] { return f.prompts.pending() == 0; }));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    f.emulator.clearLog();
    QCOMPARE(f.acq().state(), Acquisition::State::Idle);
    QVERIFY(!FileSelectWindow(*f.module).isVisible());
    QVERIFY(!f.form().Command_trend->isEnabled());
    QTest::qWait(600);
    QCOMPARE(f.requests(), QStringList{});
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{});
}

void TestAcquisition::failedReadIsNoZero() {
    QList<QStringList> shown;
    AcquisitionFixture f;
    QVERIFY(f.ready);
    RecordGrid(f, 3, shown);
    QVERIFY(f.emulator.control("drop 6"));
    QVERIFY(f.emulator.control("nan 45"));
    const QString file = f.path("faults.xls");
    f.start("12,6,45", "0.2", {file});
    QVERIFY(f.waitRows(2));
    QVERIFY(f.stop());
    const int rows = int(f.acq().samples());
    // Two attempts for the silent index, as every checked exchange makes.
    QCOMPARE(f.requests().mid(0, 4), (QStringList{"R 012", "R 006", "R 006", "R 045"}));
    QCOMPARE(shown.size(), rows);
    for (const QStringList& texts : shown) {
        QCOMPARE(texts.at(3), QString("no response"));
        QCOMPARE(texts.at(5), QString("NaN"));
    }
    const QList<Sheet> book = ReadWorkbook(file);
    QCOMPARE(book.size(), 1);
    const QStringList journal = FileLines(file + ".csv");
    for (int r = 0; r < rows; ++r) {
        const QStringList& row = book[0].rows.at(9 + r);
        QCOMPARE(row.size(), 5);
        QVERIFY(row.at(2).startsWith("n:"));
        QCOMPARE(row.at(3), QString()); // no 0 where the meter did not answer
        QCOMPARE(row.at(4), QString("s:NaN"));
        QVERIFY(journal.at(1 + r).endsWith(",,NaN"));
    }
}

void TestAcquisition::unwritableFileKeepsEveryRow() {
    AcquisitionFixture f;
    QVERIFY(f.ready);
    f.form().setSavePeriodForTests(300);
    const QString folder = f.path("later");
    const QString file = folder + "/run.xls";
    f.script("12", "0.1");
    f.prompts.expectMessage("The journal " + file +
                            ".csv cannot be written: No such file or directory. The "
                            "acquisition goes on; only the workbook keeps its rows.");
    const QString failure = "The workbook could not be saved as " + file + ": the folder " + folder +
                            " does not exist. The acquisition goes on and keeps every row; the next save "
                            "tries again.";
    f.prompts.expectMessage(failure);
    f.acquire({file});
    // Told once, however many saves fail.
    QVERIFY(MainWindowFixture::waitUntil([&] { return f.prompts.pending() == 0; }));
    QVERIFY(f.waitRows(f.acq().samples() + 10));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.prompts.seen().count(failure), 1);
    QVERIFY(f.prompts.history().last().notice);
    QCOMPARE(f.acq().state(), Acquisition::State::Sampling);

    // The folder appears: the next save writes every row taken so far.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(MainWindowFixture::waitUntil([&] { return QFile::exists(file); }));
    QVERIFY(f.stop());
    const QList<Sheet> book = ReadWorkbook(file);
    QCOMPARE(book.size(), 1);
    QCOMPARE(book[0].rows.size(), 9 + int(f.acq().samples()));
    QCOMPARE(book[0].rows.at(9).at(1), QString("n:0"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"run.xls"});
}

void TestAcquisition::finalSaveFailureKeepsRows_data() {
    QTest::addColumn<QString>("journal");    // "unopened", "fails at row 3" or "whole"
    QTest::addColumn<QStringList>("rescue"); // the picker's answers after Yes; none: No to the box
    QTest::addColumn<QString>("savedAs");    // the workbook that ends up with the rows, if any
    QTest::newRow("journal never opened, saved at the second try")
        << "unopened" << QStringList{"gone/other.xls", "other.xls"} << "other.xls";
    QTest::newRow("an append failed, saved under another name")
        << "fails at row 3" << QStringList{"other.xls"} << "other.xls";
    QTest::newRow("every row in the journal, declined") << "whole" << QStringList{} << QString();
    QTest::newRow("every row in the journal, picker cancelled") << "whole" << QStringList{""} << QString();
}

void TestAcquisition::finalSaveFailureKeepsRows() {
    QFETCH(QString, journal);
    QFETCH(QStringList, rescue);
    QFETCH(QString, savedAs);
    AcquisitionFixture f;
    QVERIFY(f.ready);
    // A workbook in a folder that does not exist, or one whose name a folder takes during the run.
    const QString file = journal == "unopened" ? f.path("later/run.xls") : f.path("run.xls");
    const QString reason = journal == "unopened" ? "the folder " + f.path("later") + " does not exist"
                                                 : "a folder has that name";
    f.script("12,6", "0.1");
    std::optional<FileSizeLimit> limit;
    if (journal == "unopened") {
        f.prompts.expectMessage(JournalFailure(file, "No such file or directory"));
    } else if (journal == "fails at row 3") {
        // The disk fills once two rows are in the journal; it has room again once that is told.
        QObject::connect(&f.acq(), &Acquisition::sampled, [&] {
            if (f.acq().samples() == 2)
                limit.emplace(QFileInfo(file + ".csv").size());
        });
        f.prompts.expectMessage(JournalFailure(file, "File too large"), [&] {
            limit.reset();
            return Prompts::Answer::Ok;
        });
    }
    f.acquire({file});
    QVERIFY(f.waitRows(1));
    if (journal != "unopened")
        QVERIFY(QDir().mkpath(file));
    QVERIFY(f.waitRows(4));
    QVERIFY(!limit);

    // No row follows "Stop acquisition" here: the rows are counted before it.
    const int rows = int(f.acq().samples());
    const QString holding =
        journal == "unopened" ? "No row of the run is in " + file + ".csv."
        : journal == "whole"
            ? "Every row of the run is in " + file + ".csv."
            : QString("Rows 3 to %1 of the run are missing from %2.csv.").arg(rows).arg(file);
    const auto box = [&](const QString& workbook, const QString& why) {
        return "The workbook could not be saved as " + workbook + ": " + why + ". " + holding +
               " Save the workbook under another name?";
    };
    f.prompts.expectMessage(box(file, reason), rescue.isEmpty() ? Prompts::Answer::No : Prompts::Answer::Yes);
    for (int i = 0; i + 1 < rescue.size(); ++i)
        f.prompts.expectMessage(
            box(f.path(rescue.at(i)),
                "the folder " + QFileInfo(f.path(rescue.at(i))).path() + " does not exist"),
            Prompts::Answer::Yes);
    for (const QString& name : rescue)
        f.picks << (name.isEmpty() ? name : f.path(name));
    QSignalSpy ended(&f.acq(), &Acquisition::ended);
    QTest::mouseClick(f.form().Command_stop, Qt::LeftButton);
    QVERIFY(MainWindowFixture::waitUntil([&] { return f.acq().state() == Acquisition::State::Idle; }));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QVERIFY(f.picks.isEmpty());
    QCOMPARE(ended.size(), 1);
    QCOMPARE(f.acq().samples(), rows);

    // The journal holds what the box said, whole lines only.
    const QStringList lines = FileLines(file + ".csv");
    const int kept = journal == "unopened" ? -1 : journal == "whole" ? rows : 2;
    QCOMPARE(lines.size(), kept + 1);
    if (!savedAs.isEmpty()) {
        const QList<Sheet> book = ReadWorkbook(f.path(savedAs));
        QCOMPARE(book.size(), 1);
        QCOMPARE(book[0].rows.size(), 9 + rows);
        for (int r = 0; r < kept; ++r)
            QCOMPARE(AsCells(lines.at(1 + r)), book[0].rows.at(9 + r));
    }
    // Nothing else was written: no workbook when the user declined, no file left by a failed save.
    QStringList files = QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden);
    QStringList expected;
    if (journal != "unopened")
        expected << "run.xls.csv";
    if (!savedAs.isEmpty())
        expected << savedAs;
    files.sort();
    expected.sort();
    QCOMPARE(files, expected);
}

void TestAcquisition::statusShownUntilStop() {
    AcquisitionFixture f;
    QVERIFY(f.ready);
    QLabel* status = f.form().Label_acq;
    QVERIFY(!status->isVisible());
    f.start("12,6,45", "0.1", {f.path("status.xls")});
    QVERIFY(f.waitRows(3));
    // The file, the rows taken so far and the time since the run began.
    QVERIFY(status->isVisible());
    const QRegularExpression shown("^Acquiring data to status\\.xls: (\\d+) rows, 00:00:\\d\\d$");
    const QRegularExpressionMatch match = shown.match(status->text());
    QVERIFY2(match.hasMatch(), qPrintable(status->text()));
    QCOMPARE(match.captured(1).toLongLong(), f.acq().samples());
    QCOMPARE(status->toolTip(), f.path("status.xls"));
    QVERIFY(f.stop());
    QVERIFY(!status->isVisible());
    QCOMPARE(status->text(), QString());

    // No line of the run stays in the grid: the scan's next pass shows its own lines only.
    QSignalSpy passes(&f.form().scan(), &LiveScan::passEnded);
    QVERIFY(passes.wait(5000));
    const FlexGrid& grid = *f.form().MSFlexGrid1;
    QCOMPARE(grid.TextMatrix(1, 1), QString());
    QCOMPARE(grid.TextMatrix(1, 2), QString());
    QCOMPARE(grid.TextMatrix(2, 1), QString("FlowEng"));
    for (int line = 1; line < 22; ++line)
        QVERIFY2(!QStringList({"Gas_temp", "Dsp ComCheck", "Flow_Sim"}).contains(grid.TextMatrix(line, 1)),
                 qPrintable(grid.TextMatrix(line, 1)));

    // A run that waits for "Stop acquisition" after its one row: the time goes on each second.
    f.start("45", "0", {f.path("one.xls")});
    QVERIFY(f.waitRows(1));
    QVERIFY(MainWindowFixture::waitUntil(
        [&] { return status->text() == "Acquiring data to one.xls: 1 row, 00:00:02"; }, 5000));
    QVERIFY(f.stop());
    QVERIFY(!status->isVisible());
}

void TestAcquisition::otherButtonsBetweenSamples() {
    AcquisitionFixture f;
    QVERIFY(f.ready);
    // A slow reply makes each row last a while, so that the clicks below come while one is read.
    QVERIFY(f.emulator.control("delay 6 20"));
    f.start("12,6", "0.05", {f.path("shared.xls")});
    QVERIFY(f.waitRows(3));
    // Display Parameters and a change of a value, each clicked while a row is being read.
    QSignalSpy displayed(&f.form().parameterList(), &ParameterList::displayEnded);
    f.onceWhen([&] { return f.form().ActivityRunning() && f.acq().samples() > 3; },
               [&] { QTest::mouseClick(f.form().Command_display, Qt::LeftButton); });
    QVERIFY(displayed.wait(20000));
    const qint64 afterDisplay = f.acq().samples();
    f.prompts.expectInput("Enter Value", "12.5");
    f.onceWhen([&] { return f.form().ActivityRunning() && f.acq().samples() > afterDisplay + 2; },
               [&] { MainWindowFixture::ClickCell(f.form().MSFlexGrid2, 31, 2); });
    QVERIFY(MainWindowFixture::waitUntil([&] { return f.requests().contains("S 029 12.5"); }));
    QVERIFY(f.waitRows(f.acq().samples() + 3));
    // A second click of "Acquire data to Excel file" asks nothing and starts nothing.
    QTest::mouseClick(f.form().Command_acq, Qt::LeftButton);
    QVERIFY(f.stop());
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));

    // Cut out the display's reads and the change's exchanges, each in one piece; what is left is rows.
    QStringList log = f.requests();
    QStringList display;
    for (int r = 0; r < 137; ++r)
        display << QString("R %1").arg(r, 3, 10, QChar('0'));
    display << "R 022"
            << "R 038"
            << "R 036";
    const int start = log.indexOf("R 000");
    QVERIFY(start > 0);
    QCOMPARE(log.mid(start, display.size()), display);
    log.remove(start, display.size());
    const QStringList change = {"S 029 12.5", "R 029", "R 022", "R 038", "R 036"};
    const int changed = log.indexOf(change.first());
    QCOMPARE(log.mid(changed, change.size()), change);
    log.remove(changed, change.size());
    const int rows = int(f.acq().samples());
    QCOMPARE(log.mid(0, 2 * rows), Repeated({"R 012", "R 006"}, rows));
    if (log.size() > 2 * rows)
        QCOMPARE(log.at(2 * rows), QString("R 000")); // the scan, back after "Stop acquisition"
    const QList<Sheet> book = ReadWorkbook(f.path("shared.xls"));
    QCOMPARE(book.size(), 1);
    QCOMPARE(book[0].rows.size(), 9 + rows);
}

void TestAcquisition::configurationScreenSharesLink() {
    AcquisitionFixture f;
    QVERIFY(f.ready);
    Form_unit_select::InstallOn(f.form());
    f.start("6,16", "0.1", {f.path("screen.xls")});
    QVERIFY(f.waitRows(2));
    f.prompts.expectInput("Please Enter password", "2222");
    QTest::mouseClick(f.form().Command_configure, Qt::LeftButton);
    auto* screen = f.form().findChild<Form_unit_select*>();
    QVERIFY(screen);
    // Rows go on while the screen is open and its live readings take their turns.
    QVERIFY(MainWindowFixture::waitUntil([&] { return f.requests().count("R 013") >= 2; }));
    const qint64 rows = f.acq().samples();
    QVERIFY(f.waitRows(rows + 3));
    // The RS485 window keeps the live readings off the link while it is open; the rows go on.
    QTest::mouseClick(screen->Command_rs485, Qt::LeftButton);
    QPointer<Form_rs485> rs485;
    QVERIFY(MainWindowFixture::waitUntil(
        [&] { return bool(rs485 = ScreenWindowsFixture::window<Form_rs485>("Form_rs485")); }));
    QVERIFY(f.waitRows(f.acq().samples() + 3));
    QVERIFY(f.module->LinkBusy);
    QTest::mouseClick(rs485->Command_exit, Qt::LeftButton);
    QTest::mouseClick(screen->Command_exit, Qt::LeftButton);
    QVERIFY(f.stop());
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));

    const QStringList log = f.requests();
    // The screen's refresh in one piece, each turn of its live readings in one piece, and each row's
    // two reads side by side: no exchange cut into another.
    const QStringList refresh = RefreshRequests();
    const int start = log.indexOf(refresh.first(), log.indexOf("R 017"));
    QCOMPARE(log.mid(start, refresh.size()), refresh);
    // (A row may come in the pause before the readings' unit codes: no exchange runs there.)
    const QStringList live = {"R 015", "R 117", "R 120", "R 008", "R 000", "R 020", "R 012", "R 013"};
    const QStringList units = {"R 022", "R 038", "R 036"};
    int turns = 0;
    for (int i = start + int(refresh.size()); i < log.size(); ++i) {
        if (log.at(i) == live.first()) {
            QCOMPARE(log.mid(i, live.size()), live);
            ++turns;
        }
        if (log.at(i) == units.first())
            QCOMPARE(log.mid(i, units.size()), units);
    }
    QVERIFY(turns >= 2);
    QCOMPARE(log.count("R 006"), int(f.acq().samples()));
    QCOMPARE(log.count("R 016"), int(f.acq().samples()));
    for (int i = 0; i < log.size(); ++i) {
        if (log.at(i) == "R 006")
            QCOMPARE(log.value(i + 1), QString("R 016"));
    }
}

void TestAcquisition::stopDuringRowFinishesIt() {
    AcquisitionFixture f;
    QVERIFY(f.ready);
    QVERIFY(f.emulator.control("delay 6 150"));
    const QString file = f.path("stop.xls");
    f.start("12,6,45", "0.1", {file});
    QVERIFY(f.waitRows(2));
    qint64 rowsAtStop = -1;
    f.onceWhen([&] { return f.requests().size() % 3 == 2 && f.module->Timer1().isActive(); },
               [&] {
                   rowsAtStop = f.acq().samples();
                   QTest::mouseClick(f.form().Command_stop, Qt::LeftButton);
               });
    QVERIFY(MainWindowFixture::waitUntil([&] { return f.acq().state() == Acquisition::State::Idle; }));
    // The row being read when "Stop acquisition" came is finished and kept; no row follows it.
    const int rows = int(f.acq().samples());
    QCOMPARE(rows, rowsAtStop + 1);
    const QStringList log = f.requests();
    QCOMPARE(log.mid(0, 3 * rows), Repeated({"R 012", "R 006", "R 045"}, rows));
    QCOMPARE(log.count("R 045"), rows);
    QCOMPARE(ReadWorkbook(file).value(0).rows.size(), 9 + rows);
    QVERIFY(f.form().Timer3.isActive());
}

void TestAcquisition::scanSwitchedOffAfterEachRow() {
    AcquisitionFixture f;
    QVERIFY(f.ready);
    f.start("45", "1", {f.path("scan.xls")});
    QVERIFY(f.waitRows(2));
    // The user switches the scan on during the run: it takes its passes between rows until the
    // next row switches it off again.
    QSignalSpy passes(&f.form().scan(), &LiveScan::passEnded);
    QTest::mouseClick(f.form().Command1, Qt::LeftButton);
    QVERIFY(f.form().Timer3.isActive());
    QVERIFY(passes.wait(5000));
    const qint64 rows = f.acq().samples();
    QVERIFY(f.waitRows(rows + 1));
    QVERIFY(!f.form().Timer3.isActive());
    QVERIFY(f.stop());
    // The pass came whole between two rows.
    const QStringList log = f.requests();
    const int pass = log.indexOf("R 000");
    QVERIFY(pass > 0);
    QCOMPARE(log.at(pass - 1), QString("R 045"));
    QCOMPARE(log.mid(pass, 20).count("R 045"), 0);
    QCOMPARE(log.count("R 045"), int(f.acq().samples()));
}

void TestAcquisition::exitDuringRunSavesFirst_data() {
    QTest::addColumn<bool>("midRow");
    QTest::newRow("window closed between rows") << false;
    QTest::newRow("Exit while a row is read") << true;
}

void TestAcquisition::exitDuringRunSavesFirst() {
    QFETCH(bool, midRow);
    AcquisitionFixture f;
    QVERIFY(f.ready);
    const QString file = f.path("exit.xls");
    // A late reply to the row's second read gives Exit its moment.
    if (midRow)
        QVERIFY(f.emulator.control("delay 6 150"));
    f.start("12,6,45", "0.1", {file});
    QVERIFY(f.waitRows(3));
    if (midRow) {
        f.onceWhen([&] { return f.requests().size() % 3 == 2 && f.module->Timer1().isActive(); },
                   [&] { QTest::mouseClick(f.form().Command3, Qt::LeftButton); });
        QVERIFY(MainWindowFixture::waitUntil([&] { return f.programEnded; }));
    } else {
        QVERIFY(MainWindowFixture::waitUntil([&] { return !f.form().ActivityRunning(); }));
        f.form().close();
    }
    QVERIFY(f.programEnded);
    QCOMPARE(f.acq().state(), Acquisition::State::Idle);
    // The workbook was written before the farewell, with every complete row and nothing more.
    const int rows = int(f.acq().samples());
    const QStringList log = f.requests();
    QCOMPARE(log.last(), QString("S 24 ?"));
    QCOMPARE(log.mid(0, 3 * rows), Repeated({"R 012", "R 006", "R 045"}, rows));
    const QList<Sheet> book = ReadWorkbook(file);
    QCOMPARE(book.size(), 1);
    QCOMPARE(book[0].rows.size(), 9 + rows);
    QCOMPARE(FileLines(file + ".csv").size(), 1 + rows);
    QTest::qWait(300);
    QCOMPARE(f.acq().samples(), rows);
}

void TestAcquisition::trendFollowsRun() {
    AcquisitionFixture f;
    QVERIFY(f.ready);
    QVERIFY(!f.form().Command_trend->isEnabled());
    f.start("12,6", "0.1", {f.path("trend.xls")});
    QVERIFY(f.waitRows(3));
    QTest::mouseClick(f.form().Command_trend, Qt::LeftButton);
    Form_trend* trend = f.form().trend();
    QVERIFY(trend && trend->isVisible());
    QCOMPARE(trend->lines().size(), 2);
    QCOMPARE(trend->lines().at(0).name, QString("Gas_temp"));
    QCOMPARE(trend->lines().at(1).name, QString("Dsp ComCheck"));
    QVERIFY(f.stop());
    // One point per row, at the row's elapsed time and value.
    const int rows = int(f.acq().samples());
    QCOMPARE(trend->lines().at(0).points.size(), rows);
    const QList<Sheet> book = ReadWorkbook(f.path("trend.xls"));
    QCOMPARE(book.size(), 1);
    for (int r = 0; r < rows; ++r) {
        const QPointF point = trend->lines().at(0).points.at(r);
        QCOMPARE("n:" + QString::number(point.x(), 'g', 15), book[0].rows.at(9 + r).at(1));
        QCOMPARE("n:" + QString::number(point.y(), 'g', 15), book[0].rows.at(9 + r).at(2));
    }
    QVERIFY(!f.form().Command_trend->isEnabled());
    // A new run starts the trend afresh.
    f.start("45", "0.1", {f.path("trend2.xls")});
    QVERIFY(f.waitRows(1));
    QCOMPARE(trend->lines().size(), 1);
    QCOMPARE(trend->lines().at(0).name, QString("Flow_Sim"));
    QVERIFY(f.stop());
}

void TestAcquisition::trendKeepsLastHour() {
    Form_trend trend;
    trend.begin({"a", "b"});
    for (int s = 0; s <= 4000; s += 100)
        trend.addSample(s, {double(s % 7), s == 4000 ? WorkbookCell{} : WorkbookCell{-1.0 * s}});
    QCOMPARE(trend.lines().at(0).points.at(0).x(), 400.0);
    QCOMPARE(trend.lines().at(0).points.size(), 37);
    // A failed read adds no point.
    QCOMPARE(trend.lines().at(1).points.size(), 36);
    const PlotLayout hour = trend.view()->layOut();
    QCOMPARE(hour.x.low, 400.0);
    QCOMPARE(hour.x.high, 4000.0);
    QVERIFY(hour.y.low < -3900 && hour.y.high > 6);
    // A line hidden from the legend no longer sets the value axis.
    trend.view()->setSeriesVisible(1, false);
    trend.addSample(4100, {3.0, 1.0});
    const PlotLayout shown = trend.view()->layOut();
    QCOMPARE(shown.x.low, 500.0);
    QVERIFY(shown.y.low > -100 && shown.y.low <= 0 && shown.y.high >= 6);
}

void TestAcquisition::rowLimitOpensNewWorksheet() {
    // A worksheet of 12 rows stands for one of 1,048,576: rows 10 to 12 fill it.
    AcquisitionSheet sheet(12);
    sheet.begin({"Flow Eng"});
    const QDateTime start(QDate(2024, 12, 31), QTime(23, 59, 58));
    for (int i = 0; i < 5; ++i)
        sheet.addSample({start.addSecs(i), i * 1.5, {i == 3 ? WorkbookCell{} : WorkbookCell{10.0 + i}}});
    QTemporaryDir dir;
    const QString file = dir.filePath("limit.xls");
    QString error;
    QVERIFY2(WriteWorkbook(sheet.content(), file, &error), qPrintable(error));
    const QList<Sheet> book = ReadWorkbook(file);
    QCOMPARE(book.size(), 2);
    QCOMPARE(book[1].title, QString("Sheet2"));
    const QStringList header = {"s:Time Stamp", "s:Time (sec)", "s:Flow Eng"};
    QCOMPARE(book[0].rows.mid(8), (QList<QStringList>{header,
                                                      {"s:31/12/24  23:59:58  ", "n:0", "n:10"},
                                                      {"s:31/12/24  23:59:59  ", "n:1.5", "n:11"},
                                                      {"s:01/01/25  00:00:00  ", "n:3", "n:12"}}));
    QCOMPARE(book[1].rows.mid(8),
             (QList<QStringList>{
                 header, {"s:01/01/25  00:00:01  ", "n:4.5"}, {"s:01/01/25  00:00:02  ", "n:6", "n:14"}}));
    for (int r = 0; r < 8; ++r)
        QVERIFY(book[1].rows.at(r).isEmpty());
}

void TestAcquisition::workbookReplacedWhole() {
    QTemporaryDir dir;
    const QString file = dir.filePath("whole.xls");
    Workbook book;
    book.Add();
    book.setCell(1, 1, QString("first"));
    QString error;
    QVERIFY2(WriteWorkbook(book.content(), file, &error), qPrintable(error));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    // Not a number a workbook can hold: kept as text rather than making the file unreadable.
    book.setCell(2, 2, std::numeric_limits<double>::infinity());
    book.setCell(2, 1, 2.0);
    QVERIFY2(WriteWorkbook(book.content(), file, &error), qPrintable(error));
    QCOMPARE(ReadWorkbook(file).value(0).rows, (QList<QStringList>{{"s:first"}, {"n:2", "s:inf"}}));
    QCOMPARE(QFile::permissions(file) & 0x7777,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"whole.xls"});

    // A save that cannot be written says why and leaves no file behind.
    QVERIFY(!WriteWorkbook(book.content(), dir.filePath("gone/whole.xls"), &error));
    QCOMPARE(error, "the folder " + dir.filePath("gone") + " does not exist");
    QVERIFY(QDir().mkpath(dir.filePath("taken.xls")));
    QVERIFY(!WriteWorkbook(book.content(), dir.filePath("taken.xls"), &error));
    QCOMPARE(error, QString("a folder has that name"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"whole.xls"});
    QVERIFY(!book.setCell(Workbook::kMaxRows + 1, 1, 1.0));
}

void TestAcquisition::saverNeverDoubles() {
    QTemporaryDir dir;
    const QString file = dir.filePath("saves.xls");
    WorkbookSaver saver;
    QSignalSpy saved(&saver, &WorkbookSaver::saved);
    Workbook book;
    book.Add();
    for (int rows = 1; rows <= 3; ++rows) {
        book.setCell(rows, 1, double(rows));
        saver.save(book.content(), file);
    }
    // The first runs; of the two asked for meanwhile only the last follows it.
    QVERIFY(saver.busy());
    QVERIFY(MainWindowFixture::waitUntil([&] { return !saver.busy(); }));
    QCOMPARE(saved.size(), 2);
    QCOMPARE(saved.at(1).at(0).toBool(), true);
    QCOMPARE(ReadWorkbook(file).value(0).rows, (QList<QStringList>{{"n:1"}, {"n:2"}, {"n:3"}}));
    // finish() writes what runs and what waits before it returns.
    book.setCell(4, 1, 4.0);
    saver.save(book.content(), file);
    book.setCell(5, 1, 5.0);
    saver.save(book.content(), file);
    saver.finish();
    QVERIFY(!saver.busy());
    QCOMPARE(saved.size(), 4);
    QCOMPARE(ReadWorkbook(file).value(0).rows.size(), 5);
}

void TestAcquisition::saveLeavesInterfaceLive() {
    // A workbook of a long run is written while the scan keeps taking its passes.
    AcquisitionFixture f;
    QVERIFY(f.ready);
    AcquisitionSheet sheet;
    sheet.begin(QStringList(21, "Flow Eng"));
    const QDateTime start = QDateTime::currentDateTime();
    for (int i = 0; i < 86400; ++i) {
        QList<WorkbookCell> values;
        for (int v = 0; v < 21; ++v)
            values << WorkbookCell{i * 0.001 + v};
        sheet.addSample({start.addSecs(i), double(i), values});
    }
    WorkbookSaver saver;
    QSignalSpy saved(&saver, &WorkbookSaver::saved);
    int passesDuringSave = 0;
    QObject::connect(&f.form().scan(), &LiveScan::passEnded, [&] { passesDuringSave += saved.isEmpty(); });
    saver.save(sheet.content(), f.path("large.xls"));
    QVERIFY(saved.wait(120000));
    QVERIFY(saved.at(0).at(0).toBool());
    QVERIFY2(passesDuringSave >= 1, "no scan pass ended while the workbook was written");
    QVERIFY(QFileInfo(f.path("large.xls")).size() > 1000000);
}

void TestAcquisition::runAtLinePace() {
    // 9600 baud: the flow and the gas temperature at 1 s, read by openpyxl as the layout says.
    AcquisitionFixture f({}, EmulatorProcess::Pacing::Paced);
    QVERIFY(f.ready);
    const QString file = f.path("paced.xls");
    f.start("0,12", "1", {file});
    QVERIFY(f.waitRows(4));
    QVERIFY(f.stop());
    const int rows = int(f.acq().samples());
    QCOMPARE(f.requests().mid(0, 2 * rows), Repeated({"R 000", "R 012"}, rows));
    const QList<Sheet> book = ReadWorkbook(file);
    QCOMPARE(book.size(), 1);
    QCOMPARE(book[0].rows.at(8), (QStringList{"s:Time Stamp", "s:Time (sec)", "s:Flow Eng", "s:Gas_temp"}));
    QSet<QString> flows;
    for (int r = 0; r < rows; ++r) {
        QCOMPARE(book[0].rows.at(9 + r).at(1), "n:" + QString::number(r));
        flows << book[0].rows.at(9 + r).at(2);
    }
    QVERIFY(flows.size() > 1);
}

void TestAcquisition::screenshot() {
    const QString folder = qEnvironmentVariable("KZ9_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("KZ9_SCREENSHOT_DIR is not set");
    AcquisitionFixture f;
    QVERIFY(f.ready);
    f.start("0,12", "0.5", {f.path("shot.xls")});
    QVERIFY(f.waitRows(40, 60000));
    QTest::mouseClick(f.form().Command_trend, Qt::LeftButton);
    Form_trend* trend = f.form().trend();
    QVERIFY(trend);
    QTest::qWait(500);
    // The main window and the trend window side by side, as they stand during the run.
    const QPixmap main = f.form().grab();
    const QPixmap plot = trend->grab();
    QPixmap both(main.width() + plot.width() + 10, std::max(main.height(), plot.height()));
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, main);
    painter.drawPixmap(main.width() + 10, 0, plot);
    painter.end();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(both.save(QDir(folder).filePath("acquisition-trend.png")));
    QVERIFY(f.stop());
}

QTEST_MAIN(TestAcquisition)
#include "tst_acquisition.moc"
