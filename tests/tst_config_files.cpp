// The configuration files of the configuration screen against the emulator: "Save cfg to file",
// "Recall Cfg from file" and "Compare cfg with file" clicked on the real screen, the file picker
// answered as a user answers it, and the exact requests the meter received, the file's bytes and
// the boxes' texts asserted.
#include "ConfigFile.h"
#include "ConfigFiles.h"
#include "ConfigScreenFixture.h"
#include "FlexGrid.h"
#include "Form1.h"
#include "Form_cfg_compare.h"
#include "Form_file_select.h"
#include "Form_unit_select.h"
#include "PickerAnswer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

namespace {

// The box a recall shows when the picked file fails its check; recallChecksTheWholeFileFirst
// expects it and not one set request after it.
const QString kReadError = "Error detected with reading the file";
// The start of the box shown when a read-back differs from the file's line; recallMismatch_data
// appends the file's line, five blanks, "KZ9=" and the meter's reply, e.g. "R 30 5     KZ9=R 30
// 1000.000000".
const QString kMismatch = "Error in setting data into KZ9.\r\nFile=";
// The reads that follow the last line of a recall and of a compare's write, before the screen's
// refresh; EndsWithRefresh expects them in exactly this order and spelling.
const QStringList kUnitReads{"R 022", "R 038", "R 036"};

// The confirmation text expected before a save, with the name exactly as it was typed into the
// picker.
QString SaveQuestion(const QString& name) {
    return "Saving configuration to " + name + " ?";
}

// The confirmation text expected before a recall; it holds two blanks before the warning, and
// expectMessage is given the whole string.
QString RecallQuestion(const QString& name) {
    return "Recall configuration from " + name + " ?  ** Current calibration data will be lost **";
}

namespace fs = std::filesystem;

// Only the permission bits are kept, so the tests can compare the result with owner_read |
// owner_write alone.
fs::perms Mode(const QString& path) {
    return fs::status(path.toStdString()).permissions() & fs::perms::mask;
}

// An empty array when the file cannot be opened, so a missing file reads the same as an empty one.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// False when the file cannot be opened or fewer bytes were written than given; WriteOnly truncates
// an existing file first.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file of the given lines, each ended with CR LF.
bool WriteLines(const QString& path, const QStringList& lines) {
    // An empty entry in lines becomes a bare CR LF, i.e. an empty line inside the file, which the
    // recall check rejects (the "empty line" row of recallChecksTheWholeFileFirst).
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + "\r\n";
    return WriteBytes(path, bytes);
}

// The screen's index list in the form ConfigIndexes gives; the save's reads and the file's lines
// follow its order, so indexOf on it gives a line's position in the file.
QList<int> ConfigIndexesOf(const Form_unit_select* screen) {
    return ConfigIndexes(screen->ConfigIndexList);
}

// The configuration screen opened at access level 2, its live readings stopped unless a test wants
// them.
struct FilesFixture : OpenScreenFixture {
    // controls go to OpenScreenFixture unchanged; the tests give emulator control lines such as
    // "drop 29" or "lock 30". Timer1 is started only when a screen was opened and liveReadings is
    // true.
    explicit FilesFixture(const QStringList& controls = {}, bool liveReadings = false,
                          EmulatorProcess::Pacing pacing = EmulatorProcess::Pacing::Fast)
        : OpenScreenFixture({}, controls, false, pacing) {
        if (screen && liveReadings)
            screen->Timer1.start();
    }

    // A test also needs the index list filled, since the save, the check and ConfigIndexesOf all
    // go through it.
    bool ready() const { return OpenScreenFixture::ready() && !screen->ConfigIndexList.isEmpty(); }
    // The module's file select window, the one the file buttons open.
    Form_file_select& picker() const { return FileSelectWindow(*module); }

    // Answers the file name picker, once it shows, with name typed into its name box and OK; an
    // empty name answers Cancel.
    void pickFile(const QString& name) {
        // The answer waits until the picker shows, so it must be set up before the press: the
        // press does not return until the procedure has ended.
        onceWhen([this] { return picker().isVisible(); }, [this, name] { AnswerPicker(picker(), name); });
    }

    // Clicks one of the screen's buttons; its procedure runs to its end inside the click.
    void press(const QString& name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    // Picker answer and confirmation are both set up first, for the same reason as in pickFile;
    // the confirmation takes expectMessage's default answer.
    void save(const QString& name) {
        pickFile(name);
        prompts.expectMessage(SaveQuestion(name));
        press("Command_save_cfg");
    }

    // The meter's replies to the reads of indexes, each as the file holds it.
    QStringList replies(const QList<int>& indexes) {
        // Each read goes straight through the module's Transact with a CR ending it, not through
        // the screen; the tests check requests() before they call this or meterValue.
        QStringList lines;
        for (const int index : indexes) {
            QString reply;
            module->Transact(QStringLiteral("R %1\r").arg(index), reply);
            lines << reply;
        }
        return lines;
    }

    // The value is the text after the reply's second blank: "R 29 0.500000" gives "0.500000".
    QString meterValue(int index) { return ValueAfterSecondBlank(replies({index}).first()); }

    // Each fixture has its own folder, so a listing of it shows only what the test and the
    // procedure under test created.
    QTemporaryDir dir;
};

// The requests of a recall of lines that the meter took at the first attempt.
QStringList RecallRequests(const QStringList& lines) {
    // Each line gives a set, its R turned into S, then the read-back made of its first two fields:
    // "R 29 0.75" gives "S 29 0.75", "R 29". A line the meter did not take at once adds more
    // requests (see recallMismatch_data).
    QStringList requests;
    for (const QString& line : lines)
        requests << "S" + line.mid(1) << line.section(' ', 0, 1);
    return requests;
}

// The compare table's lines as "  29 | zro_cutoff | 0.75 | 0.500000", a star in front of each marked
// line, the header first.
QStringList TableRows(const Form_cfg_compare* table) {
    // Row 0 is the header; each row's cells are joined with " | " in column order.
    const FlexGrid& grid = *table->Grid_compare;
    QStringList rows;
    for (int row = 0; row < grid.Rows(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid.Cols(); ++col)
            cells << grid.TextMatrix(row, col);
        // A row counts as marked when its first cell has the table's mark colour; the other cells'
        // colours are not looked at.
        const bool marked = grid.item(row, 0)->background().color() == Form_cfg_compare::kMarkColour;
        rows << (marked ? "* " : "  ") + cells.join(" | ");
    }
    return rows;
}

// The end of a recall: the unit codes, then a full refresh.
bool EndsWithRefresh(const QStringList& requests, qsizetype from) {
    // Everything from from onwards must match exactly, so any request after the refresh, or one
    // more attempt of a line, makes this false.
    return requests.mid(from) == kUnitReads + RefreshRequests();
}

} // namespace

// The slots ending in _data feed the slot of the same name without it, one run per row.
class TestConfigFiles : public QObject {
    Q_OBJECT
private slots:
    void configFileChecks_data();
    void configFileChecks();
    void shownLines_data();
    void shownLines();
    void saveWritesEveryReplyAsALine();
    void saveWithUnansweredIndexes();
    void saveThatCannotWrite_data();
    void saveThatCannotWrite();
    void stoppedByTheScreen_data();
    void stoppedByTheScreen();
    void liveReadingsGoOnDuringASave();
    void recallOfAnUnchangedFile();
    void recallMismatch_data();
    void recallMismatch();
    void recallChecksTheWholeFileFirst_data();
    void recallChecksTheWholeFileFirst();
    void recallStoppedBeforeWriting_data();
    void recallStoppedBeforeWriting();
    void recallNeedsLevelTwo();
    void compareShowsWhatARecallWouldChange();
    void compareWritesTheDifferingRows();
    void compareWriteSendsNothing_data();
    void compareWriteSendsNothing();
    void allThreeAtLinePace();
};

void TestConfigFiles::configFileChecks_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("lines"); // -1: the file fails the check
    // The check accepts both line endings and a last line without one.
    QTest::newRow("CR LF lines") << QByteArray("R 22 2\r\nR 29 0.5\r\n") << 2;
    QTest::newRow("LF lines and no end on the last") << QByteArray("R 22 2\nR 29 0.5") << 2;
    // Two blanks after the index are enough; the value may be empty.
    QTest::newRow("empty value") << QByteArray("R 29 \r\n") << 1;
    // Three digits with leading zeros are taken as the index they spell; four digits (a later row)
    // are not.
    QTest::newRow("leading zeros") << QByteArray("R 029 0.5\r\n") << 1;
    // One empty line anywhere fails the whole file, not just that line.
    QTest::newRow("empty line") << QByteArray("R 22 2\r\n\r\nR 29 0.5\r\n") << -1;
    QTest::newRow("empty file") << QByteArray() << -1;
    QTest::newRow("other letter") << QByteArray("S 29 0.5\r\n") << -1;
    QTest::newRow("no blank after R") << QByteArray("R29 0.5\r\n") << -1;
    QTest::newRow("one blank only") << QByteArray("R 29\r\n") << -1;
    // 23 is not in BuildConfigIndexList, so the line fails even though its form is right.
    QTest::newRow("not in the list") << QByteArray("R 23 KZ9\r\n") << -1;
    QTest::newRow("four digits") << QByteArray("R 0029 0.5\r\n") << -1;
    QTest::newRow("index not digits") << QByteArray("R \t29 0.5\r\n") << -1;
    // A file one byte over kMaxConfigFileSize fails whatever its content.
    QTest::newRow("larger than any configuration") << QByteArray(kMaxConfigFileSize + 1, 'R') << -1;
}

void TestConfigFiles::configFileChecks() {
    QFETCH(QByteArray, content);
    QFETCH(int, lines);
    // The index list is built without a screen, so the check runs here without the emulator.
    const auto checked = CheckConfigFile(content, ConfigIndexes(Form_unit_select::BuildConfigIndexList()));
    // A failed check gives -1, matching the data's convention for "fails".
    QCOMPARE(checked ? int(checked->size()) : -1, lines);
}

void TestConfigFiles::shownLines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ordinary") << "R 29 0.500000"
                              << "R 29 0.500000";
    // Index 42's value is masked whatever it is.
    QTest::newRow("password") << "R 42 1111"
                              << "R 42 ****";
    // The index "042" is still 42, and its whole value, blank included, becomes four stars.
    QTest::newRow("password with leading zero") << "R 042 ab c"
                                                << "R 042 ****";
    // Each control character is shown as its hexadecimal code in angle brackets.
    QTest::newRow("control characters") << "R 29 5\x01\x7f"
                                        << "R 29 5<01><7f>";
    // An empty line stays empty.
    QTest::newRow("empty") << ""
                           << "";
}

void TestConfigFiles::shownLines() {
    QFETCH(QString, line);
    QFETCH(QString, shown);
    QCOMPARE(ShownConfigLine(line), shown);
}

void TestConfigFiles::saveWritesEveryReplyAsALine() {
    FilesFixture f;
    QVERIFY(f.ready());
    const QString name = f.dir.filePath("meter.txt");
    // Counts every text the box shows while the save runs, one per line written.
    QSignalSpy shown(f.screen->Textfile, &QLineEdit::textChanged);
    f.save(name);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));

    // One read per configuration index, in list order, the index as the list writes it.
    const QList<int> indexes = ConfigIndexesOf(f.screen);
    // The list has 93 indexes; the file and the box counts below rest on that.
    QCOMPARE(indexes.size(), 93);
    QStringList reads;
    for (const int index : indexes)
        reads << QStringLiteral("R %1").arg(index);
    // Exactly these reads and nothing else: a save sends no set and no refresh.
    QCOMPARE(f.requests(), reads);

    // Each line is the reply as the meter gave it, with CR LF.
    const QStringList replies = f.replies(indexes);
    // 93 lines joined with CR LF plus one after the last give the file's exact bytes.
    QCOMPARE(FileBytes(name), (replies.join("\r\n") + "\r\n").toLatin1());
    QCOMPARE(replies.at(0), QString("R 22 2"));
    QVERIFY(replies.contains("R 34 KZ9-004711"));
    QVERIFY(replies.contains("R 102 140.0"));
    QVERIFY(replies.contains("R 42 1111"));
    // The file holds the password: its owner alone may read it.
    QCOMPARE(Mode(name), fs::perms::owner_read | fs::perms::owner_write);

    // The box showed each line, the password masked, and is hidden again.
    QCOMPARE(shown.size(), 93);
    // The first text shown is the first index's reply, in the same order as the reads.
    QCOMPARE(shown.at(0).first().toString(), QString("R 22 2"));
    // The spy stores each signal's arguments as a list, hence the one-element QVariantList.
    QVERIFY(shown.contains(QVariantList{"R 42 ****"}));
    QVERIFY(!shown.contains(QVariantList{"R 42 1111"}));
    // The box is used only while the procedure runs.
    QVERIFY(f.screen->Textfile->isHidden());
    // The link is released after the save.
    QCOMPARE(f.module->LinkBusy, kFalse);
}

void TestConfigFiles::saveWithUnansweredIndexes() {
    // The emulator leaves indexes 29 and 102 unanswered.
    FilesFixture f({"drop 29", "drop 102"});
    QVERIFY(f.ready());
    // A save over an older file replaces it; an existing file keeps no rights it had.
    const QString name = f.dir.filePath("meter.txt");
    // An older file is there first, so the save must replace it.
    QVERIFY(WriteBytes(name, "old\r\n"));
    // ReadOther is set here so the test shows the save removes it.
    QVERIFY(QFile::setPermissions(name,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    f.pickFile(name);
    f.prompts.expectMessage(SaveQuestion(name));
    // Two of 93 give the counts in the box; the file is still written.
    f.prompts.expectMessage("The configuration was saved to " + name +
                            ", but 2 of the 93 indexes did not answer. Their lines are empty, and the "
                            "file cannot be recalled.");
    f.press("Command_save_cfg");
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));

    // 93 lines each ended with CR LF split into 94 parts, the last one empty.
    const QStringList lines = QString::fromLatin1(FileBytes(name)).split("\r\n");
    QCOMPARE(lines.size(), 94); // and nothing after the last CR LF
    QCOMPARE(lines.last(), QString());
    const QList<int> indexes = ConfigIndexesOf(f.screen);
    // An unanswered index leaves an empty line at its place, so the other lines keep their
    // positions.
    QCOMPARE(lines.at(indexes.indexOf(29)), QString());
    QCOMPARE(lines.at(indexes.indexOf(102)), QString());
    // Index 30, answered, keeps its full reply.
    QCOMPARE(lines.at(indexes.indexOf(30)), QString("R 30 1000.000000"));
    // The two silent indexes plus the empty part after the last CR LF.
    QCOMPARE(lines.count(QString()), 3);
    QCOMPARE(Mode(name), fs::perms::owner_read | fs::perms::owner_write);
    // Each silent index was asked twice.
    QCOMPARE(f.requests().count("R 29"), 2);
}

void TestConfigFiles::saveThatCannotWrite_data() {
    QTest::addColumn<QString>("name"); // "DIR/" stands for the test's folder
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("box"); // empty: none
    // The picker's wildcard pattern left as the name is refused before anything is written.
    QTest::newRow("wildcard left in the name")
        << "*.txt" << true
        << "The configuration was not saved to *.txt: the name holds a wildcard (* or ?). Any earlier "
           "file of that name is unchanged.";
    // The box names the folder that is missing as well as the file.
    QTest::newRow("missing folder") << "DIR/gone/meter.txt" << true
                                    << "The configuration was not saved to DIR/gone/meter.txt: the folder "
                                       "DIR/gone does not exist. Any earlier file of that name is unchanged.";
    // sub is made by the test below, so the name is a folder's.
    QTest::newRow("a folder's name") << "DIR/sub" << true
                                     << "The configuration was not saved to DIR/sub: Filename refers to a "
                                        "directory. Any earlier file of that name is unchanged.";
    // Cancel on the confirmation ends the save with no further box.
    QTest::newRow("confirmation cancelled") << "DIR/meter.txt" << false << "";
    // An empty name answers the picker with Cancel, so no confirmation is asked either.
    QTest::newRow("picker cancelled") << "" << false << "";
}

void TestConfigFiles::saveThatCannotWrite() {
    QFETCH(QString, name);
    QFETCH(bool, confirm);
    QFETCH(QString, box);
    FilesFixture f;
    QVERIFY(f.ready());
    QVERIFY(QDir(f.dir.path()).mkdir("sub"));
    // Every DIR is replaced, in the name and in the box text alike.
    name.replace("DIR", f.dir.path());
    box.replace("DIR", f.dir.path());
    f.pickFile(name);
    // The confirmation is expected only when a name was typed.
    if (!name.isEmpty())
        f.prompts.expectMessage(SaveQuestion(name), confirm ? Prompts::Answer::Ok : Prompts::Answer::Cancel);
    if (!box.isEmpty())
        f.prompts.expectMessage(box);
    // All answers are set up before the click, since the procedure runs inside it.
    f.press("Command_save_cfg");
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // Nothing read, nothing written.
    QCOMPARE(f.requests(), QStringList());
    // Hidden entries are listed too, so a leftover temporary file would show here.
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"sub"});
    // A relative name: this looks in the working folder for a file literally named "*.txt".
    QVERIFY(!QFile::exists("*.txt"));
}

void TestConfigFiles::stoppedByTheScreen_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("closeAt"); // the request after which the screen goes
    QTest::addColumn<QString>("neverSent");
    // The save is stopped after "R 60", partway through the list; "R 127" is the list's last read.
    // The recall stops after its first set; the second line's set must not follow.
    QTest::newRow("save") << "Command_save_cfg"
                          << "R 60"
                          << "R 127";
    QTest::newRow("recall") << "Command_recall_cfg"
                            << "S 29 0.75"
                            << "S 30 900";
}

void TestConfigFiles::stoppedByTheScreen() {
    QFETCH(QString, button);
    QFETCH(QString, closeAt);
    QFETCH(QString, neverSent);
    FilesFixture f;
    QVERIFY(f.ready());
    // The button decides which confirmation is expected.
    const bool save = button == "Command_save_cfg";
    // A save would replace this file; a recall writes it into the meter.
    const QString name = f.dir.filePath("meter.txt");
    // Three lines whose indexes are all in the list, so a recall passes its check and starts
    // setting.
    const QByteArray old = "R 29 0.75\r\nR 30 900\r\nR 40 0.25\r\n";
    QVERIFY(WriteBytes(name, old));
    f.pickFile(name);
    // This answer runs when the confirmation shows: it sets up the Exit click for the moment
    // closeAt is logged, then lets the procedure go on with OK.
    f.prompts.expectMessage(save ? SaveQuestion(name) : RecallQuestion(name), [&] {
        // The screen goes (its Exit) while the procedure is half-way through.
        f.onceWhen([&] { return f.requests().contains(closeAt); },
                   [&] { QTest::mouseClick(f.screen->Command_exit, Qt::LeftButton); });
        return Prompts::Answer::Ok;
    });
    // A QPointer turns null when the screen is deleted; f.screen would not.
    QPointer<Form_unit_select> screen = f.screen;
    f.press(button);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // Polled, since the screen may be deleted only after the click returns.
    QTRY_VERIFY(!screen);
    // Nothing after the close: no further exchange of the procedure, no refresh.
    const QStringList requests = f.requests();
    QVERIFY(!requests.contains(neverSent));
    QVERIFY(!requests.contains("R 052"));
    // The link is released even though the procedure did not reach its end.
    QCOMPARE(f.module->LinkBusy, kFalse);
    // The main form's Timer3 runs again after the screen has gone.
    QVERIFY(f.form1()->Timer3.isActive());
    // The earlier file as it was, and no half-written one beside it.
    QCOMPARE(FileBytes(name), old);
    // Only files are listed here; sub is not made in this test.
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"meter.txt"});
}

void TestConfigFiles::liveReadingsGoOnDuringASave() {
    // Every reply a little late, so that the save spans several ticks of the live readings.
    FilesFixture f({}, true);
    // Live readings are running in this fixture.
    QVERIFY(f.ready());
    QVERIFY(f.emulator.control("delay * 15"));
    const QString name = f.dir.filePath("meter.txt");
    f.save(name);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    const QStringList requests = f.requests();
    // "R 22" is the list's first read and "R 127" its last, so the slice between them covers the
    // save.
    const qsizetype first = requests.indexOf("R 22");
    const qsizetype last = requests.indexOf("R 127");
    QVERIFY(first >= 0 && last > first);
    // The slice ends before "R 127", the save's last read.
    const QStringList during = requests.mid(first, last - first);
    QVERIFY2(during.contains("R 015") && during.contains("R 013"), qPrintable(during.join(',')));
    // The live reads went between the save's exchanges, never into them: the file is complete.
    const QStringList lines = QString::fromLatin1(FileBytes(name)).split("\r\n");
    // 94 parts and only the trailing one empty: no line was lost or mixed with a live reply.
    QCOMPARE(lines.size(), 94);
    QCOMPARE(lines.count(QString()), 1);
}

void TestConfigFiles::recallOfAnUnchangedFile() {
    FilesFixture f;
    QVERIFY(f.ready());
    const QString name = f.dir.filePath("meter.txt");
    // A file saved from this very meter, so each set writes what is already there.
    f.save(name);
    const QByteArray saved = FileBytes(name);
    // One CR LF per index, 93 in all.
    QCOMPARE(saved.count("\r\n"), 93);
    // From here the log holds only the recall's requests.
    f.emulator.clearLog();

    // Every value set to what it already is, read back equal: no box at all.
    QSignalSpy shown(f.screen->Textfile, &QLineEdit::textChanged);
    f.pickFile(name);
    f.prompts.expectMessage(RecallQuestion(name));
    f.press("Command_recall_cfg");
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // SkipEmptyParts drops the empty part after the last CR LF, leaving the 93 lines.
    const QStringList lines = QString::fromLatin1(saved).split("\r\n", Qt::SkipEmptyParts);
    const QStringList requests = f.requests();
    // 93 lines, each a set and a read-back, give the first 186 requests.
    QCOMPARE(requests.mid(0, 2 * 93), RecallRequests(lines));
    QVERIFY(EndsWithRefresh(requests, 2 * 93));
    // The box showed each read-back, the password masked.
    QCOMPARE(shown.size(), 93);
    QCOMPARE(shown.at(0).first().toString(), QString("R 22 2"));
    QVERIFY(shown.contains(QVariantList{"R 42 ****"}));
    QVERIFY(!shown.contains(QVariantList{"R 42 1111"}));
    QCOMPARE(f.module->LinkBusy, kFalse);
    QVERIFY(f.screen->Textfile->isHidden());
    // The wait message is hidden again once the recall ends.
    QVERIFY(f.screen->Text_wait_msg->isHidden());

    // The meter holds what it held.
    f.emulator.clearLog();
    // A second file so the first stays as it was for the byte comparison.
    const QString again = f.dir.filePath("again.txt");
    f.save(again);
    QCOMPARE(FileBytes(again), saved);
}

void TestConfigFiles::recallMismatch_data() {
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("box"); // after kMismatch
    QTest::addColumn<bool>("goOn");   // OK, else Cancel
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("cutoff"); // index 29 in the meter afterwards

    // The meter keeps 140.3 for 140.26, so the read-back differs; the set and read are tried a
    // second time before the box shows.
    const QStringList rounded = {"S 102 140.26", "R 102", "S 102 140.26", "R 102"};
    // With OK the recall goes on to the next line, and 29 ends at the file's 0.75.
    QTest::newRow("meter rounds; OK goes on")
        << QStringList{} << QByteArray("R 102 140.26\r\nR 29 0.75\r\n") << "R 102 140.26     KZ9=R 102 140.3"
        << true << rounded + QStringList{"S 29 0.75", "R 29"} << "0.750000";
    // With Cancel no further line is sent, 29 keeps 0.500000, yet the unit reads and refresh still
    // follow.
    QTest::newRow("meter rounds; Cancel ends")
        << QStringList{} << QByteArray("R 102 140.26\r\nR 29 0.75\r\n") << "R 102 140.26     KZ9=R 102 140.3"
        << false << rounded << "0.500000";
    // The locked index keeps 1000.000000, so both attempts read back the old value.
    QTest::newRow("read-only index") << QStringList{"lock 30"} << QByteArray("R 30 5\r\n")
                                     << "R 30 5     KZ9=R 30 1000.000000" << true
                                     << QStringList{"S 30 5", "R 30", "S 30 5", "R 30"} << "0.500000";
    // Both the file's and the meter's password are shown as stars in the box.
    QTest::newRow("password masked in the box")
        << QStringList{"lock 42"} << QByteArray("R 42 2222\r\n") << "R 42 ****     KZ9=R 42 ****" << true
        << QStringList{"S 42 2222", "R 42", "S 42 2222", "R 42"} << "0.500000";
    // The link refuses the set request; only the read-back goes out.
    QTest::newRow("control character never sent")
        << QStringList{} << QByteArray("R 29 5\x01\r\n") << "R 29 5<01>     KZ9=R 29 0.500000" << true
        << QStringList{"R 29", "R 29"} << "0.500000";
    // Each set and read goes out twice with no answer, and the whole pair is tried again; the
    // cutoff still ends at 0.750000, and "KZ9=" stays empty.
    QTest::newRow("meter silent on the index")
        << QStringList{"drop 29"} << QByteArray("R 29 0.75\r\n") << "R 29 0.75     KZ9=" << true
        << QStringList{"S 29 0.75", "S 29 0.75", "R 29", "R 29", "S 29 0.75", "S 29 0.75", "R 29", "R 29"}
        << "0.750000";
}

void TestConfigFiles::recallMismatch() {
    QFETCH(QStringList, controls);
    QFETCH(QByteArray, file);
    QFETCH(QString, box);
    QFETCH(bool, goOn);
    QFETCH(QStringList, requests);
    QFETCH(QString, cutoff);
    // The row's controls shape the meter's answers for this run.
    FilesFixture f(controls);
    QVERIFY(f.ready());
    const QString name = f.dir.filePath("edited.txt");
    QVERIFY(WriteBytes(name, file));
    f.pickFile(name);
    f.prompts.expectMessage(RecallQuestion(name));
    // Set inside the mismatch box's answer, while the recall waits on the user.
    bool heldDuringBox = false;
    f.prompts.expectMessage(kMismatch + box, [&] {
        // While the box is up the link stays held, the box of lines stays shown and the message
        // flashes.
        heldDuringBox =
            f.module->LinkBusy && f.screen->Textfile->isVisible() && f.screen->Timer_msg_flash.isActive();
        // Another file button meanwhile is not taken: no picker, no prompt.
        f.press("Command_save_cfg");
        // The save button pressed meanwhile opened no picker.
        heldDuringBox = heldDuringBox && f.picker().isHidden();
        return goOn ? Prompts::Answer::Ok : Prompts::Answer::Cancel;
    });
    f.press("Command_recall_cfg");
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QVERIFY(heldDuringBox);

    const QStringList sent = f.requests();
    // Only the row's requests lead the log; EndsWithRefresh checks the rest from the same point.
    QCOMPARE(sent.mid(0, requests.size()), requests);
    QVERIFY(EndsWithRefresh(sent, requests.size()));
    // The raw log holds no 0x01 byte, so the character went out in no request.
    QVERIFY(!f.emulator.log().contains('\x01'));
    QCOMPARE(f.module->LinkBusy, kFalse);
    QVERIFY(f.screen->Textfile->isHidden());
    // The flashing has stopped after the recall.
    QVERIFY(!f.screen->Timer_msg_flash.isActive());
    f.emulator.control("clear");
    // The meter's value of index 29 after the recall, given as the reply shows it.
    QCOMPARE(f.meterValue(29), cutoff);
}

void TestConfigFiles::recallChecksTheWholeFileFirst_data() {
    QTest::addColumn<QString>("fifthLine");
    // An empty fifth line.
    QTest::newRow("empty line") << "";
    QTest::newRow("not a reply") << "S 29 0.75";
    QTest::newRow("one blank only") << "R 29";
    // A line of the right form whose index is not in the list.
    QTest::newRow("index outside the list") << "R 23 KZ9 4.12";
}

void TestConfigFiles::recallChecksTheWholeFileFirst() {
    QFETCH(QString, fifthLine);
    FilesFixture f;
    QVERIFY(f.ready());
    const QString name = f.dir.filePath("bad.txt");
    // Four good lines before the bad one and one after it; the whole file is checked before any
    // line is sent.
    QVERIFY(WriteLines(name, {"R 25 100", "R 26 1", "R 27 90", "R 28 -10", fifthLine, "R 29 0.75"}));
    f.pickFile(name);
    f.prompts.expectMessage(RecallQuestion(name));
    f.prompts.expectMessage(kReadError);
    f.press("Command_recall_cfg");
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // Not one set request: the meter is as it was, and nothing needs refreshing.
    QCOMPARE(f.requests(), QStringList());
    // Index 25 still holds its own value, not the file's 100.
    QCOMPARE(f.meterValue(25), QString("150.000000"));
    QCOMPARE(f.module->LinkBusy, kFalse);
    QVERIFY(f.screen->Textfile->isHidden());
    QVERIFY(f.screen->Text_wait_msg->isHidden());
}

void TestConfigFiles::recallStoppedBeforeWriting_data() {
    QTest::addColumn<QString>("picked"); // "DIR/" stands for the test's folder
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("box");
    // Cancel on the confirmation: no box after it.
    QTest::newRow("confirmation cancelled") << "DIR/meter.txt" << false << "";
    QTest::newRow("picker cancelled") << "" << false << "";
    // A name that does not exist; the box carries the system's error text.
    QTest::newRow("file that cannot be opened")
        << "DIR/missing.txt" << true << "Cannot read the file DIR/missing.txt: No such file or directory";
}

void TestConfigFiles::recallStoppedBeforeWriting() {
    QFETCH(QString, picked);
    QFETCH(bool, confirm);
    QFETCH(QString, box);
    // Live readings run, so the test can see them going on afterwards.
    FilesFixture f({}, true);
    QVERIFY(f.ready());
    picked.replace("DIR", f.dir.path());
    box.replace("DIR", f.dir.path());
    QVERIFY(WriteLines(f.dir.filePath("meter.txt"), {"R 29 0.75"}));
    bool heldWhilePicking = false;
    // The outer answer samples LinkBusy as soon as the picker shows, then sets up the picker's own
    // answer.
    f.onceWhen([&] { return f.picker().isVisible(); },
               [&] {
                   // The link is held while the picker is open.
                   heldWhilePicking = bool(f.module->LinkBusy);
                   f.pickFile(picked);
               });
    // A confirmation only when a name was typed.
    if (!picked.isEmpty())
        f.prompts.expectMessage(RecallQuestion(picked),
                                confirm ? Prompts::Answer::Ok : Prompts::Answer::Cancel);
    if (!box.isEmpty())
        f.prompts.expectMessage(box);
    f.press("Command_recall_cfg");
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QVERIFY(heldWhilePicking);
    // The link is released however the recall stopped.
    QCOMPARE(f.module->LinkBusy, kFalse);
    // The meter untouched, and the live readings going on.
    f.emulator.clearLog();
    // The live readings timer runs again after the recall.
    QVERIFY(f.screen->Timer1.isActive());
    // Waits up to 3000 ms for a live read after the log was cleared.
    QVERIFY(f.waitUntil([&] { return f.requests().contains("R 015"); }, 3000));
    // No set request at all, live reads aside.
    QVERIFY(!f.requests().join('\n').contains("S "));
    // The cutoff keeps its value, not the file's 0.75.
    QCOMPARE(f.meterValue(29), QString("0.500000"));
}

void TestConfigFiles::recallNeedsLevelTwo() {
    FilesFixture f;
    QVERIFY(f.ready());
    // The level is set on the module directly, below the 2 that recall needs.
    f.module->AccessLevel = 1;
    f.prompts.expectMessage("This critical data Need Access level 2 to change");
    f.press("Command_recall_cfg");
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // Refused before the picker opens.
    QVERIFY(f.picker().isHidden());
    QCOMPARE(f.requests(), QStringList());
    QCOMPARE(f.module->LinkBusy, kFalse);
}

void TestConfigFiles::compareShowsWhatARecallWouldChange() {
    // Index 103 gets no answer from the meter.
    FilesFixture f({"drop 103"});
    QVERIFY(f.ready());
    const QString name = f.dir.filePath("other-meter.txt");
    // Seven lines: 22, 30 and 102 hold what the meter holds, 29, 34 and 42 differ, and 103 will
    // get no answer.
    QVERIFY(WriteLines(name, {"R 22 2", "R 29 0.75", "R 30 1000", "R 34 KZ9-004712", "R 42 2222",
                              "R 102 140.0", "R 103 1.0"}));
    f.pickFile(name);
    bool progressShown = false;
    bool heldDuringReads = true;
    // Found by object name; it is hidden before the compare starts.
    QProgressBar* progress = f.screen->findChild<QProgressBar*>("Progress_compare");
    QVERIFY(progress && progress->isHidden());
    // Records whether the bar ever showed with its maximum at the file's 7 lines and a value past
    // 0, and whether the link was held at each step.
    connect(progress, &QProgressBar::valueChanged, [&](int value) {
        progressShown = progressShown || (progress->isVisible() && progress->maximum() == 7 && value > 0);
        heldDuringReads = heldDuringReads && f.module->LinkBusy;
    });
    f.press("Command_compare_cfg");
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QVERIFY(progressShown);
    QVERIFY(heldDuringReads);
    QVERIFY(progress->isHidden());
    QCOMPARE(f.module->LinkBusy, kFalse);

    // Reads only, one for each line of the file (twice for the silent index).
    QCOMPARE(f.requests(), (QStringList{"R 22", "R 29", "R 30", "R 34", "R 42", "R 102", "R 103", "R 103"}));

    // The table belongs to the screen's ConfigFiles child.
    Form_cfg_compare* table = f.screen->findChild<ConfigFiles*>()->compareTable();
    QVERIFY(table && table->isVisible());
    QCOMPARE(table->windowTitle(), QString("Compare cfg with file"));
    QCOMPARE(table->Label_file->text(), "File: " + name);
    // 1000 and 1000.000000 are not marked, so values are not compared as text; the password row is
    // marked though both sides show stars, and the silent 103 shows "No response" and is marked.
    QCOMPARE(TableRows(table),
             (QStringList{"  Index | Parameter | File | Meter", "  22 | FlowUnitCode | 2 | 2",
                          "* 29 | zro_cutoff | 0.75 | 0.500000", "  30 | max_freq[Hz] | 1000 | 1000.000000",
                          "* 34 | serial_nb | KZ9-004712 | KZ9-004711", "* 42 | password | **** | ****",
                          "  102 | HiFloLmt | 140.0 | 140.0", "* 103 | LoFloLmt | 1.0 | No response"}));
    // 29, 34, 42 and 103 make the four; the one without an answer is counted again in the bracket.
    QCOMPARE(table->Label_count->text(),
             QString("4 of 7 values differ (1 without an answer from the meter)"));
    QCOMPARE(table->Command_write->text(), QString("Write file values to meter"));
    QVERIFY(table->Command_write->isEnabled());

    // A picture of the table is saved only when this variable names a folder.
    const QString folder = qEnvironmentVariable("KZ9_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        table->raise();
        QTest::qWait(300);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(table->grab().save(QDir(folder).filePath("compare-table.png")));
    }
    QTest::mouseClick(table->Command_close, Qt::LeftButton);
    // Polled, since the table may be deleted after the click returns.
    QTRY_VERIFY(!f.screen->findChild<ConfigFiles*>()->compareTable());
}

void TestConfigFiles::compareWritesTheDifferingRows() {
    FilesFixture f;
    QVERIFY(f.ready());
    const QString name = f.dir.filePath("other-meter.txt");
    // 29 and 34 differ from the meter; 22, 30 and 102 do not.
    QVERIFY(WriteLines(name, {"R 22 2", "R 29 0.75", "R 30 1000", "R 34 KZ9-004712", "R 102 140.0"}));
    f.pickFile(name);
    f.press("Command_compare_cfg");
    QPointer<Form_cfg_compare> table = f.screen->findChild<ConfigFiles*>()->compareTable();
    QVERIFY(table);
    // No bracket when every index answered.
    QCOMPARE(table->Label_count->text(), QString("2 of 5 values differ"));
    // From here the log holds only what the write sends.
    f.emulator.clearLog();

    // The confirmation counts the differing rows only.
    f.prompts.expectMessage("Write the file's values of 2 differing parameters to the meter? The other "
                            "parameters are left as they are.");
    // Row by row: the first row written shows what the meter holds before the second goes out.
    QStringList rowsWhenSecondSent;
    // Taken when the second set is logged: rows 2 to 4 are 29, 30 and 34 after the header and 22.
    f.onceWhen([&] { return f.requests().contains("S 34 KZ9-004712"); },
               [&] { rowsWhenSecondSent = TableRows(table); });
    QTest::mouseClick(table->Command_write, Qt::LeftButton);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // Row 29 already shows the meter's new value, unmarked, while 34 is still marked.
    QCOMPARE(rowsWhenSecondSent.mid(2, 3),
             (QStringList{"  29 | zro_cutoff | 0.75 | 0.750000", "  30 | max_freq[Hz] | 1000 | 1000.000000",
                          "* 34 | serial_nb | KZ9-004712 | KZ9-004711"}));

    // The two differing lines as a recall sends them, nothing for the equal ones; then the compare
    // read again, the unit codes and the screen's refresh.
    QCOMPARE(f.requests(), QStringList({"S 29 0.75", "R 29", "S 34 KZ9-004712", "R 34", "R 22", "R 29",
                                        "R 30", "R 34", "R 102"}) +
                               kUnitReads + RefreshRequests());
    // The table stays open after the write.
    QVERIFY(table);
    QCOMPARE(TableRows(table).mid(1),
             (QStringList{"  22 | FlowUnitCode | 2 | 2", "  29 | zro_cutoff | 0.75 | 0.750000",
                          "  30 | max_freq[Hz] | 1000 | 1000.000000",
                          "  34 | serial_nb | KZ9-004712 | KZ9-004712", "  102 | HiFloLmt | 140.0 | 140.0"}));
    // The count is updated after the write's rereads.
    QCOMPARE(table->Label_count->text(), QString("0 of 5 values differ"));
    // With no row differing, the write button is disabled.
    QVERIFY(!table->Command_write->isEnabled());
    QCOMPARE(f.module->LinkBusy, kFalse);
    // The screen's refresh shows the serial number written from the file.
    QCOMPARE(f.screen->Text_serial_nb->text(), QString("Serial Nb=KZ9-004712"));
}

void TestConfigFiles::compareWriteSendsNothing_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("box");
    // At level 1 the box is a refusal; answered with OK, still nothing goes out.
    QTest::newRow("access level 1") << 1 << "This critical data Need Access level 2 to change";
    // One differing parameter gives the singular wording.
    QTest::newRow("confirmation cancelled")
        << 2
        << "Write the file's value of 1 differing parameter to the meter? The other parameters are left as "
           "they are.";
}

void TestConfigFiles::compareWriteSendsNothing() {
    QFETCH(int, level);
    QFETCH(QString, box);
    FilesFixture f;
    QVERIFY(f.ready());
    const QString name = f.dir.filePath("other-meter.txt");
    QVERIFY(WriteLines(name, {"R 22 2", "R 29 0.75"}));
    f.pickFile(name);
    f.press("Command_compare_cfg");
    Form_cfg_compare* table = f.screen->findChild<ConfigFiles*>()->compareTable();
    QVERIFY(table);
    const QStringList shown = TableRows(table);
    f.emulator.clearLog();
    // The level is changed after the compare has run, before the write is clicked.
    f.module->AccessLevel = level;
    // OK for the refusal, Cancel for the confirmation.
    f.prompts.expectMessage(box, level < 2 ? Prompts::Answer::Ok : Prompts::Answer::Cancel);
    QTest::mouseClick(table->Command_write, Qt::LeftButton);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    QCOMPARE(f.requests(), QStringList());
    // The table and its count stay as they were, and the button stays enabled.
    QCOMPARE(TableRows(table), shown);
    QCOMPARE(table->Label_count->text(), QString("1 of 2 values differ"));
    QVERIFY(table->Command_write->isEnabled());
}

void TestConfigFiles::allThreeAtLinePace() {
    // The meter at 9600 baud: a save, a compare of what was saved, and a recall of a few lines.
    FilesFixture f({}, false, EmulatorProcess::Pacing::Paced);
    // Replies come at the line's pace in this fixture.
    QVERIFY(f.ready());
    const QString name = f.dir.filePath("meter.txt");
    f.save(name);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // 93 lines, and no empty line among them: every index answered at this pace.
    QCOMPARE(FileBytes(name).count("\r\n"), 93);
    QCOMPARE(FileBytes(name).count("\r\n\r\n"), 0);

    f.pickFile(name);
    f.press("Command_compare_cfg");
    Form_cfg_compare* table = f.screen->findChild<ConfigFiles*>()->compareTable();
    QVERIFY(table);
    // A compare of the file just saved finds no row differing.
    QCOMPARE(table->Label_count->text(), QString("0 of 93 values differ"));
    QVERIFY(!table->Command_write->isEnabled());
    // Closed directly, without its close button.
    table->close();

    const QString edited = f.dir.filePath("edited.txt");
    // Three lines not in list order; the recall sends them in file order.
    const QStringList lines = {"R 29 0.75", "R 102 120.0", "R 34 KZ9-000815"};
    QVERIFY(WriteLines(edited, lines));
    f.emulator.clearLog();
    f.pickFile(edited);
    f.prompts.expectMessage(RecallQuestion(edited));
    f.press("Command_recall_cfg");
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // Three lines, each a set and a read-back, give the first six requests.
    QCOMPARE(f.requests().mid(0, 6), RecallRequests(lines));
    QVERIFY(EndsWithRefresh(f.requests(), 6));
    // The refresh shows the serial number from the recalled file.
    QCOMPARE(f.screen->Text_serial_nb->text(), QString("Serial Nb=KZ9-000815"));
}

// QTEST_MAIN makes the application object and runs each private slot in declared order.
QTEST_MAIN(TestConfigFiles)
#include "tst_config_files.moc"
