// kz9ctl run as a process against the emulator: what it prints, its exit status and the exact
// requests the meter received.
#include "ConfigFile.h"
#include "EmulatorProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

// Outcome of one finished kz9ctl run: its exit code and everything it wrote to standard output and
// standard error, decoded as UTF-8; code stays -1 until the run fills it.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Each test runs kz9ctl as a separate process against a fresh emulator and then checks three
// things: the printed text, the exit code, and the request list the emulator recorded.
class TestKz9ctl : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsWithNamesAndUnits();
    void readJson();
    void writeSetsAndReadsBack_data();
    void writeSetsAndReadsBack();
    void historyListsVisitsAndReports();
    void reportModuleWhereInstalled_data();
    void reportModuleWhereInstalled();
    void technicianFromSettings();
    void watchRows();
    void watchJson();
    void watchInterruptedSaysFarewell_data();
    void watchInterruptedSaysFarewell();
    void saveThenRecallIsNoDifference();
    void saveStopsAtFirstMissedIndex();
    void compareShowsDifferingRows();
    void recallOnlyDifferentWritesOneLine();
    void badInput_data();
    void badInput();
    void noMeter();
    void traceMasksPasswords();
    void pipedIntoHeadEndsWithFarewell_data();
    void pipedIntoHeadEndsWithFarewell();

private:
    // The settings and the default history file of this test's own.
    QProcessEnvironment environment(const QByteArray& password) const {
        // Starts from the caller's environment but always drops KZ9_PASSWORD, so an outer setting
        // can never log in a run that the test means to run without a password.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("KZ9_PASSWORD"));
        if (!password.isEmpty())
            env.insert(QStringLiteral("KZ9_PASSWORD"), QString::fromLatin1(password));
        // No display: kz9ctl needs none, its report included.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        // Points the settings and the service history into this test's temporary folder, so every
        // run reads only what the test wrote (config/kz9-service.conf,
        // data/kz9-service/history.sqlite).
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        return env;
    }
    void start(QProcess& process, const QStringList& args, const QByteArray& password = {},
               const QString& program = QStringLiteral(KZ9CTL_PATH)) {
        // The environment is rebuilt for every start, so a password given to one run never carries
        // over to the next.
        process.setProcessEnvironment(environment(password));
        // With standard input from the null device no run can sit waiting on a terminal; a write
        // without a password must fail instead (see the "no password" row).
        process.setStandardInputFile(QProcess::nullDevice());
        // Every run talks to the emulator's device: --port comes first and the test's own
        // arguments follow it.
        process.start(program, QStringList{"--port", m_emulator->devicePath()} + args);
    }
    Run run(const QStringList& args, const QByteArray& password = {},
            const QString& program = QStringLiteral(KZ9CTL_PATH)) {
        QProcess process;
        start(process, args, password, program);
        // Waits with no timeout; a hung kz9ctl hangs the test rather than returning a partial Run.
        process.waitForFinished(-1);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    // All files a test makes live under its temporary folder, which init replaces for each test.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // The desktop tool's default history file under this test's XDG_DATA_HOME.
    QString historyFile() const { return path("data/kz9-service/history.sqlite"); }

    // Replaced in init and destroyed in cleanup, so each test's requests() and log() start empty.
    std::unique_ptr<EmulatorProcess> m_emulator;
    // Replaced in init: the history and settings of one test are gone before the next starts.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// What a run that logs in sends first: the identity its visit is recorded under, then the login.
const QStringList kVisitStart{"R 023", "R 034", "R 059", "R 016"};
// The serial number the emulator reports; the history groups visits under it.
const QString kSerial = QStringLiteral("KZ9-004711");

// Name of the user the test runs as, which the history shows as technician when no setting names
// one; empty when the lookup finds no entry.
QString LoginName() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// The request every run that logged in ends with, even after a refused password or an
// interruption.
const QString kFarewell = QStringLiteral("S 24 ?");

// A failed emulator start stops the test here with the emulator's own error text.
void TestKz9ctl::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_emulator = std::make_unique<EmulatorProcess>();
    QVERIFY2(m_emulator->isReady(), qPrintable(m_emulator->errorString()));
}

// Only the emulator is stopped here; the temporary folder lives until the next init replaces it.
void TestKz9ctl::cleanup() {
    m_emulator.reset();
}

// Read output is one line per index: index, name and value separated by tabs, the value as the
// meter sent it.
void TestKz9ctl::readsWithNamesAndUnits() {
    const Run r = run({"read", "23", "29"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, QStringLiteral("23\tSoft.Version\tKZ9 4.12 rev B\n29\tzro_cutoff\t.5\n"));
    // No login, so no farewell: the two reads and nothing else.
    QCOMPARE(m_emulator->requests(), QStringList({"R 023", "R 029"}));
}

// JSON output is one array holding one object per index, with the value kept as the meter's text
// ".5", not as a number.
void TestKz9ctl::readJson() {
    const Run r = run({"--json", "read", "29"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("[{\"index\":29,\"name\":\"zro_cutoff\",\"value\":\".5\"}]\n"));
}

// With history on, the run first reads the meter's identity for its visit and creates the history
// file; with --no-history it does neither.
void TestKz9ctl::writeSetsAndReadsBack_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("visitStart");
    QTest::newRow("recorded") << QStringList() << kVisitStart;
    QTest::newRow("no history") << QStringList{"--no-history"} << QStringList();
}

void TestKz9ctl::writeSetsAndReadsBack() {
    QFETCH(QStringList, options);
    QFETCH(QStringList, visitStart);
    // The password is passed through KZ9_PASSWORD, never as an argument.
    const Run r = run(options + QStringList{"write", "29", "12.5"}, "2222");
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, QStringLiteral("29\tzro_cutoff\t12.5\n"));
    // After the visit start: the login with the password, R 017, the set, a read-back whose answer
    // is what gets printed, and the farewell.
    QCOMPARE(m_emulator->requests(),
             visitStart + QStringList({"S 024 2222", "R 017", "S 029 12.5", "R 029", kFarewell}));
    // The history file exists only in the row whose visit was recorded.
    QCOMPARE(QFileInfo::exists(historyFile()), !visitStart.isEmpty());
}

void TestKz9ctl::historyListsVisitsAndReports() {
    // Two visits to the same meter, each writing index 29 once, give the history below its two
    // rows.
    QCOMPARE(run({"write", "29", "12.5"}, "2222").code, 0);
    QCOMPARE(run({"write", "29", "-3"}, "2222").code, 0);

    // A timestamp to the minute, used for both the start and the end of a visit.
    const QString minute = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d");
    Run r = run({"history"});
    QCOMPARE(r.code, 0);
    // With no serial, history prints one line per meter: serial, version, the number of visits (2
    // here) and a time.
    QVERIFY2(
        QRegularExpression("^" + kSerial + "\t KZ9 4.12 rev \t2\t" + minute + "\n$").match(r.out).hasMatch(),
        qPrintable(r.out));
    // Latest first; each visit wrote one value besides its login and farewell.
    r = run({"history", kSerial});
    QCOMPARE(r.code, 0);
    // The port column shows the port name followed by the device in brackets, as in the no-answer
    // error.
    const QString port = "COM1 \\(" + QRegularExpression::escape(m_emulator->devicePath()) + "\\)";
    // Columns of one visit: number, start, end, technician, port, and the count of values written,
    // which is 1 because the login and the farewell are not counted.
    const QString visit = "\t" + minute + "\t" + minute + "\t" + QRegularExpression::escape(LoginName()) +
                          "\t" + port + "\t1\n";
    QVERIFY2(QRegularExpression("^(\\d+)" + visit + "(\\d+)" + visit + "$").match(r.out).hasMatch(),
             qPrintable(r.out));
    // The first column of the first line is the latest visit and the first column of the second
    // line the earlier one; they are checked against the report contents below.
    const QString latest = r.out.section('\t', 0, 0);
    const QString earlier = r.out.section('\n', 1, 1).section('\t', 0, 0);

    // The report of a visit: the meter and what was written, through the desktop tool's report.
    for (const auto& [asked, written] : {std::pair{QStringLiteral("last"), QStringLiteral("-3")},
                                         std::pair{earlier, QStringLiteral("12.5")}}) {
        const QString pdf = path("report-" + asked + ".pdf");
        r = run({"report", asked, "-o", pdf});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        QProcess text;
        // pdftotext writes the PDF's text to standard output ("-"); -layout keeps row contents on
        // one line, so index, name and value can be matched together.
        text.start(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
        QVERIFY(text.waitForFinished());
        const QString shown = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(shown.contains(kSerial), qPrintable(shown));
        QVERIFY2(QRegularExpression("29 +zro_cutoff .*" + QRegularExpression::escape(written) + "\\b")
                     .match(shown)
                     .hasMatch(),
                 qPrintable(shown));
    }
    // Visit numbers grow, so the visit listed first really is the newer one.
    QCOMPARE(latest.toLongLong() > earlier.toLongLong(), true);

    // Nothing the history does not hold, and nothing written then.
    const QString missing = path("missing.pdf");
    // An unknown visit is a usage error (code 2) and leaves no PDF behind, as the check below
    // confirms.
    r = run({"report", "99999", "-o", missing});
    QCOMPARE(r.code, 2);
    QCOMPARE(r.err, "kz9ctl: visit 99999 is not in the service history " + historyFile() + "\n");
    r = run({"history", "KZ9-000000"});
    QCOMPARE(r.code, 2);
    QCOMPARE(r.err, "kz9ctl: no meter KZ9-000000 in the service history " + historyFile() + "\n");
    QVERIFY(!QFileInfo::exists(missing));
}

void TestKz9ctl::reportModuleWhereInstalled_data() {
    // An empty folder means the module is not copied at all; "." puts it next to the program.
    QTest::addColumn<QString>("folder"); // the module's, from the program's; empty: none
    QTest::addColumn<QString>("source"); // the file put there as the module
    // The start of the error line, with {root} the installation's folder; none when the report is written.
    QTest::addColumn<QString>("error");
    // The module as built, copied in by the rows that need a real report module.
    const QString module = QStringLiteral(KZ9CTL_REPORT_MODULE_PATH);
    const QString from = QStringLiteral(KZ9CTL_MODULE_FROM_PROGRAM);
    QTest::newRow("installed") << from << module << QString();
    QTest::newRow("missing") << QString() << QString()
                             << "the report module {name} is missing (looked in {root}/bin and {root}/lib";
    // The program copied in place of the module gives a file that cannot be loaded as a library.
    QTest::newRow("not a library") << from << QStringLiteral(KZ9CTL_PATH)
                                   << "cannot load the report module {module}: ";
    // A real shared library that lacks kz9ctl_report_main, taken from Qt's own SQL driver plugins.
    QTest::newRow("another library")
        << "." << QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/sqldrivers/libqsqlite.so"
        << "{module} is no report module of kz9ctl's (it has no kz9ctl_report_main)";
}

void TestKz9ctl::reportModuleWhereInstalled() {
    QFETCH(QString, folder);
    QFETCH(QString, source);
    QFETCH(QString, error);
    // kz9ctl as installed: root/bin/kz9ctl, and its report module where the row puts it.
    QVERIFY(QDir().mkpath(path("root/bin")));
    // Canonical, because the expected error text is compared to the folders kz9ctl names, which
    // would differ if the temporary path went through a symlink.
    const QString root = QFileInfo(path("root")).canonicalFilePath();
    const QString program = root + "/bin/kz9ctl";
    // A copy of the program under root/bin, so it looks for its module relative to its own
    // location and not the build's.
    QVERIFY(QFile::copy(QStringLiteral(KZ9CTL_PATH), program));
    const QString name = QFileInfo(QStringLiteral(KZ9CTL_REPORT_MODULE_PATH)).fileName();
    // cleanPath folds "bin/./name" for the "." row into "bin/name"; for the empty row the path is
    // only used in the message.
    const QString module = QDir::cleanPath(root + "/bin/" + folder + "/" + name);
    if (!folder.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(module).path()));
        QVERIFY2(QFile::copy(source, module), qPrintable(source));
    }
    // Only a report that should succeed needs a visit in the history; the write uses the build's
    // kz9ctl, which shares this test's history file.
    if (error.isEmpty())
        QCOMPARE(run({"write", "29", "12.5"}, "2222").code, 0);

    const QString pdf = path("report.pdf");
    // The installed copy runs the report; no password is needed just to read the history.
    const Run r = run({"report", "last", "-o", pdf}, {}, program);
    if (error.isEmpty()) {
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(5), QByteArray("%PDF-"));
    } else {
        // Fills the row's placeholders, e.g. {root} becomes the canonical root found above.
        error.replace("{root}", root).replace("{name}", name).replace("{module}", module);
        QVERIFY2(r.err.startsWith("kz9ctl: " + error), qPrintable(r.err));
        // The error must be exactly one line, ending in its single newline.
        QVERIFY2(r.err.endsWith('\n') && r.err.count('\n') == 1, qPrintable(r.err));
        // A module that is missing or unusable ends with code 6 and writes no PDF.
        QCOMPARE(r.code, 6);
        QVERIFY(!QFileInfo::exists(pdf));
    }
}

void TestKz9ctl::technicianFromSettings() {
    // The same file kz9ctl reads, because XDG_CONFIG_HOME points at the test's config folder.
    QSettings settings(path("config/kz9-service.conf"), QSettings::IniFormat);
    settings.setValue("History/Technician", "Ada Brown");
    // Written to disk before kz9ctl starts, since kz9ctl reads the file from disk.
    settings.sync();
    QCOMPARE(run({"write", "29", "1"}, "2222").code, 0);
    const Run r = run({"history", kSerial});
    // Field 3 of the first visit line is the technician: number, start, end, technician.
    QCOMPARE(r.out.section('\t', 3, 3), QStringLiteral("Ada Brown"));
}

void TestKz9ctl::watchRows() {
    // The first read of 29 goes unanswered twice: an empty field, and the run goes on.
    QVERIFY(m_emulator->control("drop 29 2"));
    // Three rows of index 29 then index 23, a quarter second apart.
    const Run r = run({"watch", "29", "23", "--period", "0.25", "--count", "3"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    // Each read that goes unanswered is sent once more: two R 029 before the first R 023, then one
    // request per index per row.
    QCOMPARE(m_emulator->requests(),
             QStringList({"R 029", "R 029", "R 023", "R 029", "R 023", "R 029", "R 023"}));
    const QStringList lines = r.out.split('\n');
    // Header, three rows, and the empty string after the final newline: 5 parts.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(0), QStringLiteral("Time Stamp,Time (sec),zro_cutoff,Soft.Version"));
    // A stamp of two-digit fields followed by two spaces; each row is that stamp and then a comma.
    const QString stamp = QStringLiteral("\\d\\d/\\d\\d/\\d\\d  \\d\\d:\\d\\d:\\d\\d  ");
    // Elapsed seconds follow --period (0, 0.25, 0.5); the first row has an empty zro_cutoff
    // because both of its reads went unanswered, and later rows print 0.5, not ".5".
    const QStringList rows{",0,,KZ9 4.12 rev B", ",0.25,0.5,KZ9 4.12 rev B", ",0.5,0.5,KZ9 4.12 rev B"};
    for (int i = 0; i < rows.size(); ++i)
        QVERIFY2(QRegularExpression("^" + stamp + QRegularExpression::escape(rows.at(i)) + "$")
                     .match(lines.at(i + 1))
                     .hasMatch(),
                 qPrintable(lines.at(i + 1)));
    QCOMPARE(lines.last(), QString());
}

void TestKz9ctl::watchJson() {
    // "drop 23" with no count leaves every read of 23 unanswered in this run, as both rows below
    // show.
    QVERIFY(m_emulator->control("drop 23"));
    const Run r = run({"--json", "watch", "29", "23", "--count", "2", "--period", "0.1"});
    QCOMPARE(r.code, 0);
    // JSON watch prints one object per line rather than one array.
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject row = QJsonDocument::fromJson(lines.at(i).toUtf8()).object();
        QVERIFY(QDateTime::fromString(row.value("time").toString(), Qt::ISODateWithMs).isValid());
        // Elapsed is exactly the row number times the period: 0 and then 0.1.
        QCOMPARE(row.value("elapsed").toDouble(), i * 0.1);
        // A value is a number, or null where the read failed.
        QCOMPARE(row.value("values").toArray(),
                 QJsonArray({QJsonObject{{"index", 29}, {"name", "zro_cutoff"}, {"value", 0.5}},
                             QJsonObject{{"index", 23}, {"name", "Soft.Version"}, {"value", QJsonValue()}}}));
    }
}

void TestKz9ctl::watchInterruptedSaysFarewell_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

void TestKz9ctl::watchInterruptedSaysFarewell() {
    QFETCH(int, signal);
    QProcess process;
    // No --count, so the watch runs until it receives the signal; --login makes it log in first so
    // that the farewell can be checked.
    start(process, {"--login", "watch", "1", "--period", "0.1"}, "2222");
    QByteArray out;
    // Waits for the header plus two rows, so the login is over and the reads are running before
    // the signal; 10 s per read.
    while (out.count('\n') < 3 && process.waitForReadyRead(10000))
        out += process.readAllStandardOutput();
    QVERIFY2(out.count('\n') >= 3, out.constData());
    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(10000));
    // A normal exit with code 130 shows that kz9ctl handled the signal instead of being killed by
    // it.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    const QStringList sent = m_emulator->requests();
    // Seven requests: the four of the visit start, the login, R 017, and the first read of index
    // 1.
    QCOMPARE(sent.mid(0, 7), kVisitStart + QStringList({"S 024 2222", "R 017", "R 001"}));
    QCOMPARE(sent.last(), kFarewell);
    // Only two sets in the whole run: the login and the farewell.
    QCOMPARE(sent.filter(QRegularExpression("^S ")).size(), 2);
}

// A backup with a line missing is no backup: the save ends at the index that did not answer and
// leaves no file.
void TestKz9ctl::saveStopsAtFirstMissedIndex() {
    // The indexes in the order save reads them; the third one is made to go unanswered.
    const QList<int> indexes = ConfigIndexes(ConfigFileIndexList());
    const int missed = indexes.at(2);
    QVERIFY(m_emulator->control(QStringLiteral("drop %1").arg(missed)));
    const QString file = path("meter.cfg");
    const Run r = run({"save", file});
    // No answer gives code 3, and the error names both the index and the file it left untouched.
    QCOMPARE(r.code, 3);
    QCOMPARE(r.err,
             QStringLiteral("kz9ctl: index %1 did not answer; %2 is unchanged\n").arg(missed).arg(file));
    QVERIFY(!QFileInfo::exists(file));
    // The save asks as the configuration screen does: "R 22".
    const auto read = [](int index) { return QStringLiteral("R %1").arg(index); };
    const QStringList sent = m_emulator->requests();
    // The first two indexes are read once each; every request after them is for the missed index,
    // so the save reads nothing past it.
    QCOMPARE(sent.mid(0, 2), QStringList({read(indexes.at(0)), read(indexes.at(1))}));
    QVERIFY(sent.size() > 2);
    for (const QString& request : sent.mid(2))
        QCOMPARE(request, read(missed));
}

// A saved file recalled onto the same meter must leave compare with nothing to report.
void TestKz9ctl::saveThenRecallIsNoDifference() {
    const QString file = path("meter.cfg");
    QCOMPARE(run({"save", file}).code, 0);
    // The saved file is readable by neither group nor others.
    QCOMPARE(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // Save does not log in: 93 requests, one read per line of the file.
    QCOMPARE(m_emulator->requests().size(), 93);
    // The save's requests are cleared, so the checks below see only the recall's.
    m_emulator->clearLog();
    const Run recall = run({"recall", file}, "2222");
    QCOMPARE(recall.code, 0);
    const QStringList sent = m_emulator->requests();
    QCOMPARE(sent.mid(0, 6), kVisitStart + QStringList({"S 024 2222", "R 017"}));
    QCOMPARE(sent.last(), kFarewell);
    // Each of the 93 lines set once and read back once.
    QCOMPARE(sent.filter(QRegularExpression("^S \\d+ ")).size() - 2, 93);
    const Run compare = run({"compare", file});
    QCOMPARE(compare.code, 0);
    // No difference: exit 0 and nothing printed.
    QCOMPARE(compare.out, QString());
}

void TestKz9ctl::compareShowsDifferingRows() {
    const QString file = path("meter.cfg");
    QCOMPARE(run({"save", file}).code, 0);
    QVERIFY(m_emulator->control("set 29 12.5"));
    const Run r = run({"compare", file});
    // A difference gives exit 1; the file value stays as the file holds it (0.500000) and the
    // meter value as read (12.5).
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QStringLiteral("29\tzro_cutoff\tfile 0.500000\tmeter 12.5\n"));
    const Run json = run({"--json", "compare", file});
    QCOMPARE(json.code, 1);
    // The keys of the JSON object come out in alphabetical order.
    QCOMPARE(json.out, QStringLiteral("[{\"file\":\"0.500000\",\"index\":29,\"meter\":\"12.5\",\"name\":"
                                      "\"zro_cutoff\"}]\n"));
}

void TestKz9ctl::recallOnlyDifferentWritesOneLine() {
    const QString file = path("meter.cfg");
    QCOMPARE(run({"save", file}).code, 0);
    QVERIFY(m_emulator->control("set 29 12.5"));
    // The save's requests are cleared, so only the recall's sets are checked.
    m_emulator->clearLog();
    QCOMPARE(run({"recall", "--only-different", file}, "2222").code, 0);
    const QStringList sets = m_emulator->requests().filter(QRegularExpression("^S "));
    // Apart from the login and the farewell, only the one differing index is set, in the form
    // recall sends it.
    QCOMPARE(sets, QStringList({"S 024 2222", "S 29 0.500000", kFarewell}));
    // After that single set, compare finds no difference.
    QCOMPARE(run({"compare", file}).code, 0);
}

// Every row must fail before the port is used: code 2, nothing on standard output, no bytes to the
// meter.
void TestKz9ctl::badInput_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");
    QTest::newRow("unknown command") << QStringList{"frob"} << QByteArray()
                                     << "kz9ctl: unknown command frob (kz9ctl --help lists them)\n"
                                     << 2;
    QTest::newRow("index out of range") << QStringList{"read", "23", "400"} << QByteArray()
                                        << "kz9ctl: index 400 is not a parameter index (0 to 300)\n"
                                        << 2;
    QTest::newRow("index no number") << QStringList{"read", "x1"} << QByteArray()
                                     << "kz9ctl: index x1 is not a parameter index (0 to 300)\n"
                                     << 2;
    QTest::newRow("value no number") << QStringList{"write", "29", "abc"} << QByteArray("2222")
                                     << "kz9ctl: value abc for index 29 is not a number\n"
                                     << 2;
    // Values that are not finite numbers, or carry text after the digits, are refused like "abc".
    for (const char* value : {"nan", "inf", "1.5x"})
        QTest::newRow(qPrintable(QStringLiteral("value %1").arg(value)))
            << QStringList{"write", "29", value} << QByteArray("2222")
            << QStringLiteral("kz9ctl: value %1 for index 29 is not a number\n").arg(value) << 2;
    QTest::newRow("missing file") << QStringList{"recall", "/nonexistent/meter.cfg"} << QByteArray("2222")
                                  << "kz9ctl: cannot read the file /nonexistent/meter.cfg: No such file or "
                                     "directory\n"
                                  << 2;
    QTest::newRow("no password") << QStringList{"write", "29", "1"} << QByteArray()
                                 << "kz9ctl: write needs a password: set KZ9_PASSWORD, give --password-file "
                                    "FILE or run it on a terminal\n"
                                 << 2;
    // Row helper for errors that need no password: adds the "kz9ctl: " prefix, the newline and
    // code 2; it is also used for rows that are not about watch.
    const auto watchRow = [](const char* name, const QStringList& args, const QString& message) {
        QTest::newRow(name) << args << QByteArray() << "kz9ctl: " + message + "\n" << 2;
    };
    watchRow("unknown option", {"read", "-x", "29"}, "unknown option -x");
    watchRow("watch without index", {"watch", "--count", "3"}, "watch takes one or more indexes");
    watchRow("watch index out of range", {"watch", "29", "301"},
             "index 301 is not a parameter index (0 to 300)");
    // Zero, negative, non-numeric, nan and inf periods share one message.
    for (const char* period : {"0", "-1", "abc", "nan", "inf"})
        watchRow(qPrintable(QStringLiteral("watch period %1").arg(period)),
                 {"watch", "29", "--period", period},
                 QStringLiteral("--period %1 is not a number of seconds above 0").arg(period));
    // A period that is positive but below the allowed range gets a different message from a period
    // that is not positive.
    watchRow("watch period below a millisecond", {"watch", "29", "--period", "0.0001"},
             "--period 0.0001 is outside 0.001 to 2147483.647 seconds");
    // Counts must be whole and positive; "1.5" is refused like "x".
    for (const char* count : {"0", "-2", "1.5", "x"})
        watchRow(qPrintable(QStringLiteral("watch count %1").arg(count)), {"watch", "29", "--count", count},
                 QStringLiteral("--count %1 is not a whole number above 0").arg(count));
    watchRow("watch period without value", {"watch", "29", "--period"}, "--period needs a value");
    watchRow("both history options", {"--history", "h.sqlite", "--no-history", "write", "29", "1"},
             "--history and --no-history exclude each other");
    watchRow("no history file", {"--history", "/nonexistent/h.sqlite", "history"},
             "cannot read the service history /nonexistent/h.sqlite: there is no such file");
    watchRow("report without file", {"report", "last"}, "report takes a visit number or last, and -o FILE");
    watchRow("report into no folder", {"report", "last", "-o", "/nonexistent/r.pdf"},
             "cannot write /nonexistent/r.pdf: the folder /nonexistent does not exist");
    // --password is refused outright, even though a password value follows it.
    QTest::newRow("password as argument")
        << QStringList{"--password", "2222", "write", "29", "1"} << QByteArray()
        << "kz9ctl: a password is never taken from the command line: set "
           "KZ9_PASSWORD or give --password-file FILE\n"
        << 2;
}

void TestKz9ctl::badInput() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, password);
    QFETCH(QString, message);
    QFETCH(int, code);
    const Run r = run(args, password);
    QCOMPARE(r.err, message);
    QCOMPARE(r.code, code);
    QCOMPARE(r.out, QString());
    // log() is the raw traffic, so even a single byte sent to the emulator fails the row.
    QCOMPARE(m_emulator->log(), QByteArray());
}

void TestKz9ctl::noMeter() {
    // A malformed file sends nothing either.
    const QString bad = path("bad.cfg");
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The first line is a valid reply and the second is not; one bad line rejects the whole file
    // before the meter is contacted.
    file.write("R 29 0.5\r\nhello\r\n");
    file.close();
    Run r = run({"compare", bad});
    QCOMPARE(r.code, 2);
    QCOMPARE(r.err, "kz9ctl: " + bad +
                        " is not a configuration file: a line is not a reply to the read of one "
                        "of its indexes\n");
    QCOMPARE(m_emulator->log(), QByteArray());

    // A wrong password: refused, and the farewell all the same.
    r = run({"write", "29", "1"}, "9999");
    // A refused password gives code 5, and the farewell is still sent after the visit start and
    // the login.
    QCOMPARE(r.code, 5);
    QCOMPARE(r.err, QStringLiteral("kz9ctl: the meter refused the password\n"));
    QCOMPARE(m_emulator->requests(), kVisitStart + QStringList({"S 024 9999", "R 017", kFarewell}));

    // No meter on the line.
    QVERIFY(m_emulator->control("drop 23"));
    // With 23 dropped, a plain read gets no answer and ends with code 3.
    r = run({"read", "23"});
    QCOMPARE(r.code, 3);
    QCOMPARE(r.err, "kz9ctl: no answer from the meter on COM1 (" + m_emulator->devicePath() + ")\n");

    // Started directly with a device path that does not exist: opening the port fails and gives
    // code 4, with the system's error text.
    QProcess process;
    process.start(QStringLiteral(KZ9CTL_PATH), {"--port", path("no-such-device"), "read", "23"});
    // Default timeout of 30 seconds; failing to open the port should end the run well before that.
    process.waitForFinished();
    QCOMPARE(process.exitCode(), 4);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             "kz9ctl: cannot open COM1 (" + path("no-such-device") + "): No such file or directory\n");
}

void TestKz9ctl::traceMasksPasswords() {
    // --trace writes its log to standard error, not to standard output.
    const Run r = run({"--trace", "write", "29", "1"}, "2222");
    QCOMPARE(r.code, 0);
    const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
    QVERIFY2(!r.err.contains("2222"), qPrintable(r.err));
    // The login line is traced with the password replaced by asterisks and the carriage return
    // shown as <CR>.
    QCOMPARE(lines.filter(QRegularExpression("  TX  S 024 \\*\\*\\*\\*<CR>$")).size(), 1);
    QVERIFY2(r.err.contains("  --  farewell\n"), qPrintable(r.err));
    // The trace ends when the port closes, which comes after the farewell.
    QVERIFY2(lines.last().endsWith("  --  port closed"), qPrintable(lines.last()));
}

void TestKz9ctl::pipedIntoHeadEndsWithFarewell_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("firstLine");
    // read --all, so the output has many more lines than head keeps.
    QTest::newRow("read") << "read --all"
                          << "0\tFlow Eng\t";
    QTest::newRow("watch") << "watch 1 --period 0.05"
                           << "Time Stamp,Time (sec),FloAvgCnt";
}

// head -1 exits after its first line; with pipefail, "status 0" means kz9ctl itself exited 0 after
// its reader went away.
void TestKz9ctl::pipedIntoHeadEndsWithFarewell() {
    QFETCH(QString, command);
    QFETCH(QString, firstLine);
    // A pipe closed by its reader: the command ends quietly, and the login made says farewell.
    QProcess shell;
    shell.setProcessEnvironment(environment("2222"));
    // The password comes from the environment; the shell's standard input is not redirected.
    shell.start(
        QStringLiteral("/bin/bash"),
        {"-c", QStringLiteral("set -o pipefail; '%1' --port '%2' --login %3 | head -1; echo \"status $?\"")
                   .arg(QStringLiteral(KZ9CTL_PATH), m_emulator->devicePath(), command)});
    // Up to 60 s for the whole pipeline, because kz9ctl only finds the closed pipe the next time
    // it writes.
    QVERIFY(shell.waitForFinished(60000));
    const QStringList out = QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Exactly two lines: the one head passed on and the shell's status line.
    QCOMPARE(out.size(), 2);
    QVERIFY2(out.first().startsWith(firstLine), qPrintable(out.first()));
    QCOMPARE(out.last(), QStringLiteral("status 0"));
    // Nothing on standard error: a closed pipe is not reported as an error.
    QCOMPARE(QString::fromUtf8(shell.readAllStandardError()), QString());
    QCOMPARE(m_emulator->requests().last(), kFarewell);
}

} // namespace

// Runs the tests without a GUI application, in line with the environment that clears every display
// variable.
QTEST_GUILESS_MAIN(TestKz9ctl)
#include "tst_kz9ctl.moc"
