// kz9ctl run as a process against the emulator: what it prints, its exit status and the exact
// requests the meter received.
#include "EmulatorProcess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

class TestKz9ctl : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsWithNamesAndUnits();
    void readJson();
    void writeSetsAndReadsBack();
    void saveThenRecallIsNoDifference();
    void compareShowsDifferingRows();
    void recallOnlyDifferentWritesOneLine();
    void badInput_data();
    void badInput();
    void noMeter();
    void traceMasksPasswords();
    void pipedIntoHeadEndsWithFarewell();

private:
    Run run(const QStringList& args, const QByteArray& password = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("KZ9_PASSWORD"));
        if (!password.isEmpty())
            env.insert(QStringLiteral("KZ9_PASSWORD"), QString::fromLatin1(password));
        process.setProcessEnvironment(env);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QStringLiteral(KZ9CTL_PATH), QStringList{"--port", m_emulator->devicePath()} + args);
        process.waitForFinished(-1);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    std::unique_ptr<EmulatorProcess> m_emulator;
    QTemporaryDir m_dir;
};

const QString kFarewell = QStringLiteral("S 24 ?");

void TestKz9ctl::init() {
    m_emulator = std::make_unique<EmulatorProcess>();
    QVERIFY2(m_emulator->isReady(), qPrintable(m_emulator->errorString()));
}

void TestKz9ctl::cleanup() {
    m_emulator.reset();
}

void TestKz9ctl::readsWithNamesAndUnits() {
    const Run r = run({"read", "23", "29"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, QStringLiteral("23\tSoft.Version\tKZ9 4.12 rev B\n29\tzro_cutoff\t.5\n"));
    // No login, so no farewell: the two reads and nothing else.
    QCOMPARE(m_emulator->requests(), QStringList({"R 023", "R 029"}));
}

void TestKz9ctl::readJson() {
    const Run r = run({"--json", "read", "29"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("[{\"index\":29,\"name\":\"zro_cutoff\",\"value\":\".5\"}]\n"));
}

void TestKz9ctl::writeSetsAndReadsBack() {
    const Run r = run({"write", "29", "12.5"}, "2222");
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("29\tzro_cutoff\t12.5\n"));
    QCOMPARE(m_emulator->requests(), QStringList({"S 024 2222", "R 017", "S 029 12.5", "R 029", kFarewell}));
}

void TestKz9ctl::saveThenRecallIsNoDifference() {
    const QString file = path("meter.cfg");
    QCOMPARE(run({"save", file}).code, 0);
    QCOMPARE(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QCOMPARE(m_emulator->requests().size(), 93);
    m_emulator->clearLog();
    const Run recall = run({"recall", file}, "2222");
    QCOMPARE(recall.code, 0);
    const QStringList sent = m_emulator->requests();
    QCOMPARE(sent.first(), QStringLiteral("S 024 2222"));
    QCOMPARE(sent.last(), kFarewell);
    // Each of the 93 lines set once and read back once.
    QCOMPARE(sent.filter(QRegularExpression("^S \\d+ ")).size() - 2, 93);
    const Run compare = run({"compare", file});
    QCOMPARE(compare.code, 0);
    QCOMPARE(compare.out, QString());
}

void TestKz9ctl::compareShowsDifferingRows() {
    const QString file = path("meter.cfg");
    QCOMPARE(run({"save", file}).code, 0);
    QVERIFY(m_emulator->control("set 29 12.5"));
    const Run r = run({"compare", file});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QStringLiteral("29\tzro_cutoff\tfile 0.500000\tmeter 12.5\n"));
    const Run json = run({"--json", "compare", file});
    QCOMPARE(json.code, 1);
    QCOMPARE(json.out, QStringLiteral("[{\"file\":\"0.500000\",\"index\":29,\"meter\":\"12.5\",\"name\":"
                                      "\"zro_cutoff\"}]\n"));
}

void TestKz9ctl::recallOnlyDifferentWritesOneLine() {
    const QString file = path("meter.cfg");
    QCOMPARE(run({"save", file}).code, 0);
    QVERIFY(m_emulator->control("set 29 12.5"));
    m_emulator->clearLog();
    QCOMPARE(run({"recall", "--only-different", file}, "2222").code, 0);
    const QStringList sets = m_emulator->requests().filter(QRegularExpression("^S "));
    QCOMPARE(sets, QStringList({"S 024 2222", "S 29 0.500000", kFarewell}));
    QCOMPARE(run({"compare", file}).code, 0);
}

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
    QTest::newRow("missing file") << QStringList{"recall", "/nonexistent/meter.cfg"} << QByteArray("2222")
                                  << "kz9ctl: cannot read the file /nonexistent/meter.cfg: No such file or "
                                     "directory\n"
                                  << 2;
    QTest::newRow("no password") << QStringList{"write", "29", "1"} << QByteArray()
                                 << "kz9ctl: write needs a password: set KZ9_PASSWORD, give --password-file "
                                    "FILE or run it on a terminal\n"
                                 << 2;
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
    QCOMPARE(m_emulator->log(), QByteArray());
}

void TestKz9ctl::noMeter() {
    // A malformed file sends nothing either.
    const QString bad = path("bad.cfg");
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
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
    QCOMPARE(r.code, 5);
    QCOMPARE(r.err, QStringLiteral("kz9ctl: the meter refused the password\n"));
    QCOMPARE(m_emulator->requests(), QStringList({"S 024 9999", "R 017", kFarewell}));

    // No meter on the line.
    QVERIFY(m_emulator->control("drop 23"));
    r = run({"read", "23"});
    QCOMPARE(r.code, 3);
    QCOMPARE(r.err, "kz9ctl: no answer from the meter on COM1 (" + m_emulator->devicePath() + ")\n");

    QProcess process;
    process.start(QStringLiteral(KZ9CTL_PATH), {"--port", path("no-such-device"), "read", "23"});
    process.waitForFinished();
    QCOMPARE(process.exitCode(), 4);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             "kz9ctl: cannot open COM1 (" + path("no-such-device") + "): No such file or directory\n");
}

void TestKz9ctl::traceMasksPasswords() {
    const Run r = run({"--trace", "write", "29", "1"}, "2222");
    QCOMPARE(r.code, 0);
    const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
    QVERIFY2(!r.err.contains("2222"), qPrintable(r.err));
    QVERIFY2(lines.first().contains(QRegularExpression("  TX  S 024 \\*\\*\\*\\*<CR>$")),
             qPrintable(lines.first()));
    QVERIFY2(r.err.contains("  --  farewell\n"), qPrintable(r.err));
    QVERIFY2(lines.last().endsWith("  --  port closed"), qPrintable(lines.last()));
}

void TestKz9ctl::pipedIntoHeadEndsWithFarewell() {
    // A pipe closed by its reader: the read ends quietly, and a login made says farewell.
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KZ9_PASSWORD"), QStringLiteral("2222"));
    shell.setProcessEnvironment(env);
    shell.start(
        QStringLiteral("/bin/bash"),
        {"-c", QStringLiteral("set -o pipefail; '%1' --port '%2' read --all | head -1; echo \"status $?\"")
                   .arg(QStringLiteral(KZ9CTL_PATH), m_emulator->devicePath())});
    QVERIFY(shell.waitForFinished(60000));
    const QStringList out = QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(out.size(), 2);
    QVERIFY2(out.first().startsWith("0\tFlow Eng\t"), qPrintable(out.first()));
    QCOMPARE(out.last(), QStringLiteral("status 0"));
    QCOMPARE(QString::fromUtf8(shell.readAllStandardError()), QString());
    // The list stopped well before its end.
    QVERIFY(m_emulator->requests().size() < 100);
}

} // namespace

QTEST_GUILESS_MAIN(TestKz9ctl)
#include "tst_kz9ctl.moc"
