// The built program against the emulator, as a desktop shortcut starts it: connect, read, scan.
#include "EmulatorProcess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void connectsAndScans();
    void rejectsMalformedPortOption();
};

void TestEndToEnd::connectsAndScans() {
    EmulatorProcess meter;
    QVERIFY2(meter.isReady(), qPrintable(meter.errorString()));
    QTemporaryDir config;
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());
    tool.setProcessEnvironment(env);
    tool.start(KZ9_SERVICE_PATH, {"--port", "COM4=" + meter.devicePath(), "--connect"});
    QVERIFY(tool.waitForStarted());
    // Version, units, the whole list, then the live variables over and over.
    QTRY_VERIFY_WITH_TIMEOUT(meter.requests().count("R 120") >= 2, 60000);
    const QStringList log = meter.requests();
    QCOMPARE(log.first(), QString("R 023"));
    QVERIFY(log.contains("R 136"));
    tool.terminate();
    QVERIFY(tool.waitForFinished(5000));
    // OK stored the port chosen on the command line.
    QFile settings(config.filePath("kz9-service.conf"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(settings.readAll().contains("Port=4"));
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
