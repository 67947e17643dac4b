// The built program against the emulator, as a desktop shortcut starts it: connect, read, scan.
#include "EmulatorProcess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {
// The tool as a desktop shortcut starts it on the meter, with settings and a service history of its
// own; the technician's name was given at an earlier start.
bool StartConnected(QProcess& tool, const EmulatorProcess& meter, const QTemporaryDir& config) {
    QFile settings(config.filePath("kz9-service.conf"));
    if (!settings.open(QIODevice::WriteOnly) || settings.write("[History]\nTechnician=Tess Tech\n") < 0)
        return false;
    settings.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("XDG_DATA_HOME", config.path());
    tool.setProcessEnvironment(env);
    tool.start(KZ9_SERVICE_PATH, {"--port", "COM4=" + meter.devicePath(), "--connect"});
    return tool.waitForStarted();
}
} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void connectsAndScans();
    void rejectsMalformedPortOption();
    void versionOfBothPrograms_data();
    void versionOfBothPrograms();
    void signalsSayFarewell_data();
    void signalsSayFarewell();
};

void TestEndToEnd::connectsAndScans() {
    EmulatorProcess meter;
    QVERIFY2(meter.isReady(), qPrintable(meter.errorString()));
    QTemporaryDir config;
    QProcess tool;
    QVERIFY(StartConnected(tool, meter, config));
    // Version, units, the whole list, then the live variables over and over.
    QTRY_VERIFY_WITH_TIMEOUT(meter.requests().count("R 120") >= 2, 60000);
    const QStringList log = meter.requests();
    QCOMPARE(log.first(), QString("R 023"));
    QVERIFY(log.contains("R 136"));
    tool.terminate();
    QVERIFY(tool.waitForFinished(5000));
    QCOMPARE(meter.requests().last(), QString("S 24 ?"));
    // OK stored the port chosen on the command line.
    QFile settings(config.filePath("kz9-service.conf"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(settings.readAll().contains("Port=4"));
}

void TestEndToEnd::signalsSayFarewell_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestEndToEnd::signalsSayFarewell() {
    QFETCH(int, signal);
    EmulatorProcess meter;
    QVERIFY2(meter.isReady(), qPrintable(meter.errorString()));
    QTemporaryDir config;
    QProcess tool;
    QVERIFY(StartConnected(tool, meter, config));
    // The start-up read of the whole list is under way.
    QTRY_VERIFY_WITH_TIMEOUT(meter.requests().contains("R 040"), 30000);
    ::kill(pid_t(tool.processId()), signal);
    QVERIFY(tool.waitForFinished(5000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    // The access level granted at the last login does not stay open in the meter.
    QCOMPARE(meter.requests().last(), QString("S 24 ?"));
}

void TestEndToEnd::versionOfBothPrograms_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::newRow("tool") << KZ9_SERVICE_PATH << "kz9-service";
    QTest::newRow("emulator") << KZ9_EMULATOR_PATH << "kz9-emulator";
}

void TestEndToEnd::versionOfBothPrograms() {
    QFETCH(QString, program);
    QFETCH(QString, name);
    QProcess process;
    process.start(program, {"--version"});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    // The one version set in the build, as the main window's title shows it too.
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed(),
             QString("%1 %2").arg(name, KZ9_VERSION));
}

void TestEndToEnd::rejectsMalformedPortOption() {
    QProcess tool;
    tool.start(KZ9_SERVICE_PATH, {"--port", "COM16=/dev/null"});
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitCode(), 2);
    QVERIFY(tool.readAllStandardError().contains("COM<n>=PATH"));
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
