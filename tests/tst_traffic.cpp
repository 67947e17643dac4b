// The traffic window and the link's record behind it: the lines shown for real exchanges with the
// emulator, passwords masked in the window and in the saved file, the filter, Pause, the limit of
// lines kept, Copy and Save, a lost and returning port and the farewell.
#include "Form1.h"
#include "Form_file_select.h"
#include "Form_traffic.h"
#include "LinkFixture.h"
#include "LinkHold.h"
#include "LinkRecorder.h"
#include "MainWindowFixture.h"
#include "ParameterList.h"
#include "PickerAnswer.h"
#include "SerialPortControl.h"
#include "TrafficModel.h"
#include "TrafficText.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {
// A row as the window shows it, its time left out: direction, line, "(t)" where a reply time is
// shown, and the note after a slash.
QString ShownRow(const QAbstractItemModel& rows, int row) {
    // Example: direction RX, line "R 17 2<CR>" and reply time "3.4 ms" give "RX R 17 2<CR> (t)". A
    // note row with no line, as after a lost reply, gives "-- / no reply within 200 ms".
    const auto cell = [&](int column) { return rows.index(row, column).data().toString(); };
    QString text = cell(TrafficModel::DirectionColumn);
    if (const QString line = cell(TrafficModel::LineColumn); !line.isEmpty())
        text += u' ' + line;
    const QString reply = cell(TrafficModel::ReplyColumn);
    // A time not of the form digits, point, one digit, " ms" is kept in the text, so a failing
    // comparison shows the odd value.
    if (!reply.isEmpty()) {
        // A reply time is a real measure: only its form is known.
        if (QRegularExpression(QStringLiteral("^\\d+\\.\\d ms$")).match(reply).hasMatch())
            text += QStringLiteral(" (t)");
        else
            text += QStringLiteral(" (bad time ") + reply + u')';
    }
    if (const QString note = cell(TrafficModel::NoteColumn); !note.isEmpty())
        text += QStringLiteral(" / ") + note;
    return text;
}

// Collects rows from from to the end; with a mark taken earlier it yields only the rows added
// since.
QStringList ShownRows(const QAbstractItemModel& rows, int from = 0) {
    QStringList shown;
    for (int row = from; row < rows.rowCount(); ++row)
        shown.append(ShownRow(rows, row));
    return shown;
}

// Lets an open traffic window take in what the link recorded.
void Settle() {
    // Two refresh periods make sure at least one refresh tick has run, and processEvents then
    // delivers what that tick posted.
    QTest::qWait(2 * Form_traffic::kRefreshMs);
    QCoreApplication::processEvents();
}

// The link to the emulator with the traffic window open on it.
struct TrafficFixture : LinkFixture {
    // The window is built after the LinkFixture base, so module already exists when window takes
    // *module. It is shown at once so it refreshes while the test runs.
    explicit TrafficFixture(const QStringList& args = {}) : LinkFixture(args) { window.show(); }

    // This is the model the table shows, which the filter narrows, not the whole record.
    QAbstractItemModel& rows() const { return *window.List_traffic->model(); }
    // The rows shown after those there were when mark was taken.
    QStringList since(int mark) {
        Settle();
        return ShownRows(rows(), mark);
    }

    Form_traffic window{*module};
};
} // namespace

// Most slots drive the link through module->Transact, so the rows checked come from real exchanges
// with the emulator rather than made-up records.
class TestTraffic : public QObject {
    Q_OBJECT
private slots:
    void masking_data();
    void masking();
    void exchanges_data();
    void exchanges();
    void loginPasswordsMaskedInWindowAndFile();
    void filterByIndex();
    void followsNewestAfterFilterChange();
    void pauseKeepsWhatIsShown();
    void keepsTheNewestLines();
    void copySelectedOrAll();
    void save_data();
    void save();
    void replaceAsksFirst();
    void lostPortRecordedOnceWithCount();
    void screenshot();
};

// After a set of index 24 or 42, written with two or three digits and any blanks, everything up to
// the last CR shows as "****". This holds even for an empty password, a missing blank, or a CR and
// a control byte inside it. Index 124, index 240 and a value of 24 are left alone, as is a read
// request, whose reply is masked instead.
void TestTraffic::masking_data() {
    QTest::addColumn<QString>("before"); // the request sent before, if any
    QTest::addColumn<bool>("sent");      // the text is written rather than received
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("login") << "" << true << "S 024 2222\r"
                           << "S 024 ****<CR>";
    QTest::newRow("farewell") << "" << true << "S 24 ?\r"
                              << "S 24 ****<CR>";
    QTest::newRow("user password two digits") << "" << true << "S 42 abc\r"
                                              << "S 42 ****<CR>";
    QTest::newRow("user password three digits") << "" << true << "S 042 abc\r"
                                                << "S 042 ****<CR>";
    QTest::newRow("blanks the meter skips") << "" << true << "S  24 pw\r"
                                            << "S  24 ****<CR>";
    QTest::newRow("empty password") << "" << true << "S 024 \r"
                                    << "S 024 ****<CR>";
    QTest::newRow("no blank after index") << "" << true << "S 024pw\r"
                                          << "S 024****<CR>";
    QTest::newRow("control character in password") << "" << true << "S 024 a\rb\x01\r"
                                                   << "S 024 ****<CR>";
    QTest::newRow("read of password") << "" << true << "R 042\r"
                                      << "R 042<CR>";
    QTest::newRow("index 124") << "" << true << "S 124 5\r"
                               << "S 124 5<CR>";
    QTest::newRow("index 240") << "" << true << "S 240 5\r"
                               << "S 240 5<CR>";
    QTest::newRow("value 24") << "" << true << "S 029 24\r"
                              << "S 029 24<CR>";
    // Received text is masked by what was sent before it. An echo after a login is masked up to
    // its CR even when garbled beyond recognition.
    QTest::newRow("login echo") << "S 024 2222\r" << false << "S 24 2222\r"
                                << "S 24 ****<CR>";
    QTest::newRow("login echo garbled") << "S 024 2222\r" << false
                                        << "\x01S 2\x02"
                                           "4 2222\r"
                                        << "****<CR>";
    QTest::newRow("user password read") << "R 042\r" << false << "R 42 Zq9x\r"
                                        << "R 42 ****<CR>";
    // A wrong echo that names a password index may carry that password: it is masked too.
    QTest::newRow("echo of index 24 to another request") << "R 023\r" << false << "R 24 pw\r"
                                                         << "R 24 ****<CR>";
    QTest::newRow("level") << "R 017\r" << false << "R 17 2\r"
                           << "R 17 2<CR>";
    // Masking stops at the first CR: the late echo is masked, and the reply behind it is shown as
    // it came.
    QTest::newRow("late echo before another reply") << "R 023\r" << false << "xyS 24 pw\rR 23 x\r"
                                                    << "xyS 24 ****<CR>R 23 x<CR>";
    // Control bytes, bytes past 127, '<' and '\' are shown as \x and two upper-case hex digits, so
    // a shown <CR> or <LF> can only be a real CR or LF.
    QTest::newRow("control characters")
        << "R 023\r" << false << QString::fromLatin1("\x01\x7f\xe9<\\R 23 x\r\n")
        << "\\x01\\x7F\\xE9\\x3C\\x5CR 23 x<CR><LF>";
}

void TestTraffic::masking() {
    QFETCH(QString, before);
    QFETCH(bool, sent);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // The recorder is fed directly, with no link. before is recorded as a sent request so the
    // masking can look back at it, and only the newest record is formatted.
    LinkRecorder recorder;
    if (!before.isEmpty())
        recorder.sent(before);
    if (sent)
        recorder.sent(text);
    else
        recorder.received(text);
    QCOMPARE(TrafficText::Line(recorder.at(recorder.total() - 1)), shown);
}

// Each row holds control lines for the emulator, one request, the rows it must add and the
// requests the meter saw. Example: "drop 23 1" loses one reply, so the request goes out twice and
// the second attempt gets the firmware reply. Plain "drop 23" loses both, and after the second 200
// ms wait the exchange is given up.
void TestTraffic::exchanges_data() {
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("meter"); // the requests the meter received

    const QString firmware = "R 23 KZ9 S 4.12 rev B<CR> (t)";
    QTest::newRow("read") << QStringList{} << "R 023\r" << QStringList{"TX R 023<CR>", "RX " + firmware}
                          << QStringList{"R 023"};
    QTest::newRow("set") << QStringList{} << "S 029 12.5\r"
                         << QStringList{"TX S 029 12.5<CR>", "RX S 29 12.500000<CR> (t)"}
                         << QStringList{"S 029 12.5"};
    QTest::newRow("no reply, second attempt")
        << QStringList{"drop 23 1"} << "R 023\r"
        << QStringList{"TX R 023<CR>", "-- / no reply within 200 ms", "TX R 023<CR> / second attempt",
                       "RX " + firmware}
        << QStringList{"R 023", "R 023"};
    QTest::newRow("silent meter") << QStringList{"drop 23"} << "R 023\r"
                                  << QStringList{"TX R 023<CR>", "-- / no reply within 200 ms",
                                                 "TX R 023<CR> / second attempt",
                                                 "-- / no reply within 200 ms",
                                                 "-- / failed after two attempts"}
                                  << QStringList{"R 023", "R 023"};
    // A reply whose echo names index 22 is shown, marked as a mismatch and retried; the same reply
    // twice ends the exchange.
    QTest::newRow("echo mismatch") << QStringList{"reply 23 R 22 x"} << "R 023\r"
                                   << QStringList{"TX R 023<CR>",
                                                  "RX R 22 x<CR> (t)",
                                                  "-- / echo mismatch",
                                                  "TX R 023<CR> / second attempt",
                                                  "RX R 22 x<CR> (t)",
                                                  "-- / echo mismatch",
                                                  "-- / failed after two attempts"}
                                   << QStringList{"R 023", "R 023"};
    // Noise before the reply spoils only the first attempt's echo; the table expects the second
    // reply clean.
    QTest::newRow("noise before the reply")
        << QStringList{"noise \\x01\\x02"} << "R 023\r"
        << QStringList{"TX R 023<CR>", "RX \\x01\\x02" + firmware, "-- / echo mismatch",
                       "TX R 023<CR> / second attempt", "RX " + firmware}
        << QStringList{"R 023", "R 023"};
    // "R 0234" has a four-digit index, so it is refused before sending: one row, no reply and
    // nothing at the meter.
    QTest::newRow("refused") << QStringList{} << "R 0234\r"
                             << QStringList{"-- R 0234<CR> / not sent: not a valid request"} << QStringList{};
}

void TestTraffic::exchanges() {
    QFETCH(QStringList, controls);
    QFETCH(QString, request);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, meter);
    TrafficFixture f({"--model", "S"});
    for (const QString& line : controls)
        QVERIFY(f.emulator.control(line));
    const int mark = f.rows().rowCount();
    QString reply;
    // Transact's result is not checked, because failing exchanges are part of the table and the
    // rows show how they failed.
    f.module->Transact(request, reply);
    QCOMPARE(f.since(mark), rows);
    QCOMPARE(f.requests(), meter);
}

void TestTraffic::loginPasswordsMaskedInWindowAndFile() {
    MainWindowFixture f({"--model", "S"}, false);
    // The emulator's user password is set to Zq9x7, which the read of index 42 later returns. The
    // login uses 2222, and neither string may survive in the window or the saved file.
    QVERIFY(f.emulator.control("password 1 Zq9x7"));
    f.connectThroughPortChoice();
    Form1* form = f.form1();
    QVERIFY(form);
    // Waits up to 30 s for the parameter list to finish displaying, then for the first pass,
    // before the window is opened.
    QSignalSpy displayed(&form->parameterList(), &ParameterList::displayEnded);
    QVERIFY(displayed.wait(30000));
    QVERIFY(f.waitForFirstPass());
    QTest::mouseClick(form->Command_traffic, Qt::LeftButton);
    Form_traffic* window = form->traffic();
    QVERIFY(window && window->isVisible());
    f.prompts.expectInput("Please Enter password", "2222");
    QTest::mouseClick(form->Command_configure, Qt::LeftButton);
    // waitUntil polls until the login through Configure has raised the access level to 2.
    QVERIFY(f.waitUntil([&] { return f.module->AccessLevel == 2; }));
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // The meter got the password as the protocol needs it.
    QVERIFY(f.requests().contains("S 024 2222"));
    // Saved through the window's own button: the file holds the lines as masked.
    Settle();
    QTemporaryDir dir;
    const QString name = dir.filePath("traffic.txt");
    PickWhenShown(*f.module, name);
    QTest::mouseClick(window->Command_save, Qt::LeftButton);
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    QVERIFY(!saved.contains("2222") && !saved.contains("Zq9x7"));
    // In the file each line is two blanks, the direction, two blanks and the line, ended by CR LF;
    // an RX line goes on with two blanks and its reply time.
    QVERIFY(saved.contains("  TX  S 024 ****<CR>\r\n"));
    QVERIFY(saved.contains("  RX  R 42 ****<CR>  "));

    // Exit is called directly. The window outlives the program's end, so its rows can still be
    // read after the farewell.
    form->Exit();
    QVERIFY(f.programEnded);
    Settle();
    const QStringList shown = ShownRows(*window->List_traffic->model());
    for (const QString& row : shown)
        QVERIFY2(!row.contains("2222") && !row.contains("Zq9x7"), qPrintable(row));
    const qsizetype login = shown.indexOf("TX S 024 ****<CR>");
    QVERIFY(login >= 0);
    // The login is followed by a read of index 17, whose reply "R 17 2" matches the access level
    // reached.
    QCOMPARE(shown.mid(login, 4),
             (QStringList{"TX S 024 ****<CR>", "RX S 24 ****<CR> (t)", "TX R 017<CR>", "RX R 17 2<CR> (t)"}));
    const qsizetype read = shown.indexOf("TX R 042<CR>");
    QVERIFY(read >= 0);
    QCOMPARE(shown.at(read + 1), QString("RX R 42 ****<CR> (t)"));
    // Every way out says farewell, and the window shows it.
    const qsizetype farewell = shown.indexOf("-- / farewell");
    QVERIFY(farewell >= 0);
    QCOMPARE(shown.mid(farewell),
             (QStringList{"-- / farewell", "TX S 24 ****<CR>", "RX S 24 ****<CR> (t)", "-- / port closed"}));
}

void TestTraffic::filterByIndex() {
    TrafficFixture f;
    QString reply;
    // Four exchanges give eight rows, a TX and an RX for each.
    for (const char* request : {"R 023\r", "R 017\r", "R 029\r", "R 023\r"})
        QVERIFY(f.module->Transact(request, reply));
    f.since(0);
    const int all = f.rows().rowCount();
    QCOMPARE(all, 8);
    // "23" matches the request "R 023" and the echo "R 23" alike, so two exchanges give four rows.
    QTest::keyClicks(f.window.Text_filter, "23");
    QCOMPARE(f.rows().rowCount(), 4);
    for (int row = 0; row < 4; ++row)
        QVERIFY(ShownRow(f.rows(), row).contains(" R 23 ") || ShownRow(f.rows(), row).contains(" R 023<CR>"));
    // A comma adds a second index: 4 rows for 23 and 2 for 017 make 6, and Label_count counts the
    // rows shown.
    QTest::keyClicks(f.window.Text_filter, ", 017");
    QCOMPARE(f.rows().rowCount(), 6);
    QCOMPARE(f.window.Label_count->text(), QString("6 lines"));
    f.window.Text_filter->clear();
    // Only index numbers can be typed: a letter is refused, and the filter stays off.
    QTest::keyClicks(f.window.Text_filter, "x");
    QCOMPARE(f.window.Text_filter->text(), QString());
    QCOMPARE(f.rows().rowCount(), all);
    // A number no index can have shows nothing, not everything.
    QTest::keyClicks(f.window.Text_filter, "99999999999");
    QCOMPARE(f.rows().rowCount(), 0);
}

void TestTraffic::followsNewestAfterFilterChange() {
    TrafficFixture f;
    QTableView* view = f.window.List_traffic;
    // The row at the foot of the view, as the user sees it.
    const auto lastShown = [&] { return view->indexAt(QPoint(1, view->viewport()->height() - 2)).row(); };
    // Each call makes times exchanges, alternating from 023 to 017, then lets the window catch up.
    const auto exchange = [&](int times) {
        QString reply;
        {
            // Held, so that no exchange waits for the link to settle.
            const LinkHold hold(*f.module);
            for (int n = 0; n < times; ++n)
                QVERIFY(f.module->Transact(n % 2 ? "R 017\r" : "R 023\r", reply));
        }
        Settle();
    };
    // 200 exchanges give 400 rows, and the view must stand on the last one.
    exchange(200);
    QCOMPARE(lastShown(), f.rows().rowCount() - 1);
    // Narrowed to one index, widened again letter by letter, and then cleared at once.
    QTest::keyClicks(f.window.Text_filter, "23");
    QCOMPARE(f.rows().rowCount(), 200);
    QCOMPARE(lastShown(), 199);
    // Two backspaces empty the filter one character at a time, bringing back all 400 rows.
    QTest::keyClick(f.window.Text_filter, Qt::Key_Backspace);
    QTest::keyClick(f.window.Text_filter, Qt::Key_Backspace);
    QCOMPARE(f.rows().rowCount(), 400);
    exchange(50);
    // Worked: 50 more exchanges add 100 rows, 500 in all. The last exchange has n = 49, which is
    // odd, so the foot row is the reply to R 017.
    QCOMPARE(f.rows().rowCount(), 500);
    QCOMPARE(lastShown(), 499);
    QCOMPARE(ShownRow(f.rows(), lastShown()), QString("RX R 17 0<CR> (t)"));
    // Typing a filter and clearing it in one step must still leave the view following the newest
    // rows.
    QTest::keyClicks(f.window.Text_filter, "17");
    f.window.Text_filter->clear();
    exchange(2);
    QCOMPARE(lastShown(), f.rows().rowCount() - 1);
}

void TestTraffic::pauseKeepsWhatIsShown() {
    TrafficFixture f;
    QString reply;
    QVERIFY(f.module->Transact("R 023\r", reply));
    // One exchange gives a TX and an RX, so before is 2.
    const int before = int(f.since(0).size());
    QTest::mouseClick(f.window.Command_pause, Qt::LeftButton);
    QVERIFY(f.module->Transact("R 017\r", reply));
    // While paused the window keeps its rows though the record grows, and the label says so.
    QCOMPARE(f.since(0).size(), before);
    QCOMPARE(f.window.Label_count->text(), QString("2 lines, paused"));
    QTest::mouseClick(f.window.Command_pause, Qt::LeftButton);
    // Nothing recorded meanwhile was lost.
    QCOMPARE(f.since(before), (QStringList{"TX R 017<CR>", "RX R 17 0<CR> (t)"}));
}

void TestTraffic::keepsTheNewestLines() {
    LinkRecorder recorder;
    // TrafficModel is driven without a window: catchUp takes in what the recorder has added since
    // the last call.
    TrafficModel model(recorder);
    const auto fill = [&](int from, int to) {
        for (int n = from; n < to; ++n)
            recorder.sent(QString::number(n));
        model.catchUp();
    };
    const auto line = [&](int row) { return model.index(row, TrafficModel::LineColumn).data().toString(); };
    fill(0, 9990);
    QCOMPARE(model.rowCount(), 9990);
    // Past the limit a few at a time, as an open window takes them in: the oldest go.
    fill(9990, 10050);
    QCOMPARE(model.rowCount(), LinkRecorder::kCapacity);
    QCOMPARE(line(0), QString("50"));
    QCOMPARE(line(LinkRecorder::kCapacity - 1), QString("10049"));
    // A day's worth while the window was closed: only the record's newest remain.
    fill(10050, 35000);
    QCOMPARE(model.rowCount(), LinkRecorder::kCapacity);
    QCOMPARE(line(0), QString("25000"));
    QCOMPARE(line(LinkRecorder::kCapacity - 1), QString("34999"));
    QCOMPARE(recorder.total(), 35000);
    QCOMPARE(recorder.firstSequence(), 25000);
}

void TestTraffic::copySelectedOrAll() {
    TrafficFixture f;
    QString reply;
    QVERIFY(f.module->Transact("R 023\r", reply));
    QVERIFY(f.module->Transact("R 017\r", reply));
    f.since(0);
    // Two exchanges give four lines; the third is the request R 017, following two blanks, TX and
    // two blanks.
    const QStringList all = f.window.ShownLines(false);
    QCOMPARE(all.size(), 4);
    QVERIFY(all.at(2).endsWith("  TX  R 017<CR>"));
    QTest::mouseClick(f.window.Command_copy, Qt::LeftButton);
    // With nothing selected, Copy takes every shown line, each ended by a newline.
    QCOMPARE(QGuiApplication::clipboard()->text(), all.join('\n') + '\n');
    QItemSelectionModel* selection = f.window.List_traffic->selectionModel();
    // Row 3 is selected before row 1, yet the clipboard holds them in row order.
    selection->select(f.rows().index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(f.rows().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::mouseClick(f.window.Command_copy, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), all.at(1) + '\n' + all.at(3) + '\n');
}

// An empty box means no message is expected. Either the file is saved, or, in the cancelled row,
// the picker gives back no name and nothing happens.
void TestTraffic::save_data() {
    QTest::addColumn<QString>("name"); // in a fresh folder
    QTest::addColumn<QString>("box");  // %1 the whole name, %2 the folder; empty: saved

    QTest::newRow("saved") << "traffic.txt"
                           << "";
    QTest::newRow("folder missing") << "gone/traffic.txt"
                                    << "The traffic was not saved to %1: the folder %2/gone does not exist. "
                                       "Any earlier file of that name is unchanged.";
    QTest::newRow("wildcard") << "*.txt"
                              << "The traffic was not saved to %1: the name holds a wildcard (* or ?). "
                                 "Any earlier file of that name is unchanged.";
    QTest::newRow("cancelled") << ""
                               << "";
}

void TestTraffic::save() {
    QFETCH(QString, name);
    QFETCH(QString, box);
    TrafficFixture f;
    QString reply;
    // A login is recorded first, so the file can be checked for the masked password.
    QVERIFY(f.module->Transact("S 024 2222\r", reply));
    QVERIFY(f.module->Transact("R 023\r", reply));
    f.since(0);
    QTemporaryDir dir;
    // An empty name gives an empty path, which stands for a cancelled picker.
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    if (!box.isEmpty())
        f.prompts.expectMessage(
            box.arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(dir.path())));
    PickWhenShown(*f.module, path);
    QTest::mouseClick(f.window.Command_save, Qt::LeftButton);
    QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
    // The folder is listed to show that a failed or cancelled save leaves no file at all.
    const QStringList written = QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    if (name != "traffic.txt") {
        QCOMPARE(written, QStringList());
        return;
    }
    QCOMPARE(written, QStringList{"traffic.txt"});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // The file must equal the shown lines joined by CR LF, with one more at the end, written as
    // Latin-1.
    QCOMPARE(saved, (f.window.ShownLines(false).join("\r\n") + "\r\n").toLatin1());
    QVERIFY(!saved.contains("2222"));
    QVERIFY(saved.contains("  TX  S 024 ****<CR>\r\n"));
    QVERIFY(saved.contains("  RX  S 24 ****<CR>  "));
}

void TestTraffic::replaceAsksFirst() {
    TrafficFixture f;
    QString reply;
    QVERIFY(f.module->Transact("R 023\r", reply));
    f.since(0);
    QTemporaryDir dir;
    const QString path = dir.filePath("traffic.txt");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier notes\r\n");
    old.close();
    const QString question = "The file " + QDir::toNativeSeparators(path) + " exists. Replace it?";
    // Cancel comes first and must leave the earlier notes; Ok then replaces them with the shown
    // lines. The file exists both times, so the same question is expected twice.
    for (const auto answer : {Prompts::Answer::Cancel, Prompts::Answer::Ok}) {
        f.prompts.expectMessage(question, answer);
        PickWhenShown(*f.module, path);
        QTest::mouseClick(f.window.Command_save, Qt::LeftButton);
        QVERIFY2(f.prompts.done(), qPrintable(f.prompts.report()));
        // old is reopened each round, so the content read is what that save left.
        QVERIFY(old.open(QIODevice::ReadOnly));
        const QByteArray content = old.readAll();
        old.close();
        if (answer == Prompts::Answer::Cancel)
            QCOMPARE(content, QByteArray("earlier notes\r\n"));
        else
            QCOMPARE(content, (f.window.ShownLines(false).join("\r\n") + "\r\n").toLatin1());
    }
}

void TestTraffic::lostPortRecordedOnceWithCount() {
    QTemporaryDir dir;
    // --link names a path inside the temporary folder, removed with it at the end.
    const QString link = dir.filePath("meter");
    TrafficFixture f({"--link", link});
    // The spy is set up before the loss so the later portRestored is caught.
    QSignalSpy restored(&f.module->MSComm1(), &SerialPortControl::portRestored);
    QString reply;
    QVERIFY(f.module->Transact("R 001\r", reply));
    const QStringList beforeLoss = f.since(0);
    QVERIFY(f.emulator.control("unplug"));
    // The result is ignored: this exchange is the one that finds the port gone.
    f.module->Transact("R 001\r", reply);
    QTRY_VERIFY(f.module->MSComm1().lost());
    QVERIFY(f.since(beforeLoss.size()).contains("-- / port lost"));
    // A request refused for its form is another line: the count after it starts afresh.
    f.module->Transact("R 0234\r", reply);
    const int mark = int(f.since(0).size());
    // More exchanges than the record keeps lines, as a long loss gives from the live scan; held, so
    // that no exchange waits for the link to settle.
    std::optional<LinkHold> hold(std::in_place, *f.module);
    // kCapacity refused exchanges still make one line, so the rows from before the loss are not
    // pushed out of the record.
    for (int n = 0; n < LinkRecorder::kCapacity; ++n)
        f.module->Transact("R 001\r", reply);
    // Worked: the expected counts are two per refused exchange, so kCapacity runs show 20000. The
    // R 017 that follows joins that run though its request differs, making 20002. The refused R
    // 0234 ends the run, and the next R 017 starts a new one at 2.
    const QStringList midway = f.since(mark);
    f.module->Transact("R 017\r", reply);
    f.module->Transact("R 0234\r", reply);
    f.module->Transact("R 017\r", reply);
    // reset ends the hold before the replug, which a scoped LinkHold could not do mid-function.
    hold.reset();
    QVERIFY(f.emulator.control("replug"));
    QVERIFY(restored.wait(3000));
    // This exchange's reply is reused in the expected rows below.
    QVERIFY(f.module->Transact("R 001\r", reply));
    // One line for each run of refused exchanges, its count taken in while the window was open.
    QCOMPARE(midway, QStringList{"-- R 001<CR> / not sent: the port is not open (20000 requests)"});
    QCOMPARE(f.since(mark), (QStringList{"-- R 001<CR> / not sent: the port is not open (20002 requests)",
                                         "-- R 0234<CR> / not sent: not a valid request",
                                         "-- R 017<CR> / not sent: the port is not open (2 requests)",
                                         "-- / port restored", "TX R 001<CR>", "RX " + reply + "<CR> (t)"}));
    // What led to the loss is all still there, and a saved copy carries the count.
    QCOMPARE(ShownRows(f.rows()).mid(0, beforeLoss.size()), beforeLoss);
    QVERIFY(f.window.ShownLines(false).at(mark).endsWith(
        "  --  R 001<CR>  not sent: the port is not open (20002 requests)"));
}

void TestTraffic::screenshot() {
    // Runs only when KZ9_SCREENSHOT_DIR names a folder, where the grabbed window is saved as
    // traffic.png.
    const QString folder = qEnvironmentVariable("KZ9_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("KZ9_SCREENSHOT_DIR is not set");
    // At the line's real pace, so that the reply times are those of a meter.
    MainWindowFixture f({"--model", "S"}, true, EmulatorProcess::Pacing::Paced);
    QVERIFY(f.waitForFirstPass(60000));
    QTest::mouseClick(f.form1()->Command_traffic, Qt::LeftButton);
    Form_traffic* window = f.form1()->traffic();
    QVERIFY(window);
    // One lost reply during the live scan, and its second attempt, brought into view; the view stays
    // there while the scan goes on below.
    QVERIFY(f.emulator.control("drop 9 1"));
    QAbstractItemModel& rows = *window->List_traffic->model();
    QVERIFY(f.waitUntil([&] { return ShownRows(rows).contains("TX R 009<CR> / second attempt"); }));
    const int lost = int(ShownRows(rows).indexOf("-- / no reply within 200 ms"));
    // The lost reply's row is centred, and 300 ms are given for the view to repaint before the
    // grab.
    window->List_traffic->scrollTo(rows.index(lost, 0), QAbstractItemView::PositionAtCenter);
    QTest::qWait(300);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(window->grab().save(QDir(folder).filePath("traffic.png")));
}

QTEST_MAIN(TestTraffic)
#include "tst_traffic.moc"
