// The request/reply exchange against the emulator: checks, attempts, pieces, noise, nesting.
#include "LinkFixture.h"
#include "LinkHold.h"
#include "NumberText.h"
#include "SerialPortControl.h"
#include "TimingTolerance.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <optional>

class TestLink : public QObject {
    Q_OBJECT
private slots:
    void replyEcho_data();
    void replyEcho();
    void malformedRequestNeverSent_data();
    void malformedRequestNeverSent();
    void requestWithoutCrReadsShortIndex();
    void replyInPiecesIsJoined();
    void leftoverNoiseThenCleanSecondAttempt();
    void linkBusyCounted_data();
    void linkBusyCounted();
    void nestedExchangeMakesOuterRetry();
    void closedPortFailsWithoutCrash();
    void pendingLineStaysBounded();
    void vanishedDeviceClosesPort();
    void replugReopensSameDevice();
    void settledAddsTwoPauses();
    void rawPairTakesLineAndKeepsReplyOnTimeout();
    void nestedWaitNeverShortensOuter();
    void stoppedLinkSendsOnlyTheFarewell();
};

void TestLink::replyEcho_data() {
    QTest::addColumn<QString>("meterReply");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("index without leading zero") << "R 23 x" << true;
    QTest::newRow("index with leading zero") << "R 023 x" << true;
    QTest::newRow("second blank in column 7") << "R 0023 x" << false;
    QTest::newRow("first blank not in column 2") << "R23 x" << false;
    QTest::newRow("wrong letter") << "S 23 x" << false;
    QTest::newRow("wrong index") << "R 24 x" << false;
    QTest::newRow("no second blank") << "R 23" << false;
    QTest::newRow("30 characters") << "R 23 " + QString(25, 'v') << true;
    QTest::newRow("31 characters") << "R 23 " + QString(26, 'v') << false;
}

void TestLink::replyEcho() {
    QFETCH(QString, meterReply);
    QFETCH(bool, accepted);
    LinkFixture f;
    f.emulator.control("reply 23 " + meterReply);
    QString reply = "old";
    QCOMPARE(f.module->Transact("R 023\r", reply), accepted);
    QCOMPARE(reply, accepted ? meterReply : QString());
    // A refused reply costs the second attempt.
    const QStringList expected = accepted ? QStringList{"R 023"} : QStringList{"R 023", "R 023"};
    QCOMPARE(f.requests(), expected);
}

void TestLink::malformedRequestNeverSent_data() {
    QTest::addColumn<QString>("request");
    QTest::newRow("31 characters") << "S 029 " + QString(24, '1') + "\r";
    QTest::newRow("index above 300") << "R 301\r";
    QTest::newRow("four-digit index") << "R 0234\r";
    QTest::newRow("first blank not in column 2") << "R023\r";
    QTest::newRow("index text of negative length") << "R ";
    QTest::newRow("second command smuggled after CR") << "S 029 1\rS 024 x\r";
    QTest::newRow("line feed inside") << "S 039 tag\nR 023\r";
    QTest::newRow("other control character") << QString("S 039 a\x01\r");
}

void TestLink::malformedRequestNeverSent() {
    QFETCH(QString, request);
    LinkFixture f;
    QString reply = "old";
    QVERIFY(!f.module->Transact(request, reply));
    QVERIFY(reply.isEmpty());
    // Nothing of it reaches the line: the next request is the first thing the meter sees.
    QVERIFY(f.module->Transact("R 001\r", reply));
    QCOMPARE(f.emulator.log(), QByteArray("R 001\r"));
}

void TestLink::requestWithoutCrReadsShortIndex() {
    LinkFixture f;
    QString reply;
    // Index text "02": it is sent (twice, as nothing can answer it) but can never be matched.
    QVERIFY(!f.module->Transact("R 023", reply));
    f.module->SendRequest("\r");
    f.module->AwaitReply(reply);
    QVERIFY(f.emulator.log().startsWith("R 023R 023\r"));
}

void TestLink::replyInPiecesIsJoined() {
    LinkFixture f;
    f.emulator.control("split 23 3");
    f.emulator.control("reply 23 R 23 KZ9 Vs 4.12 rev B");
    QString reply;
    QVERIFY(f.module->Transact("R 023\r", reply));
    QCOMPARE(reply, QString("R 23 KZ9 Vs 4.12 rev B"));
    QCOMPARE(f.requests(), QStringList{"R 023"});
}

void TestLink::leftoverNoiseThenCleanSecondAttempt() {
    LinkFixture f;
    f.emulator.control("noise #*garbage");
    f.emulator.control("reply 29 R 29 12.5");
    QString reply;
    QVERIFY(f.module->Transact("R 029\r", reply));
    QCOMPARE(reply, QString("R 29 12.5"));
    QCOMPARE(f.requests(), (QStringList{"R 029", "R 029"}));
}

void TestLink::linkBusyCounted_data() {
    QTest::addColumn<bool>("heldBefore");
    QTest::addColumn<bool>("heldAfter"); // a window's hold ends or begins during the exchange
    QTest::addColumn<bool>("meterAnswers");
    QTest::newRow("free, success") << false << false << true;
    QTest::newRow("free, failure") << false << false << false;
    QTest::newRow("held, success") << true << true << true;
    QTest::newRow("held, failure") << true << true << false;
    QTest::newRow("hold ends meanwhile") << true << false << true;
    QTest::newRow("hold ends meanwhile, failure") << true << false << false;
    QTest::newRow("hold begins meanwhile") << false << true << true;
}

void TestLink::linkBusyCounted() {
    QFETCH(bool, heldBefore);
    QFETCH(bool, heldAfter);
    QFETCH(bool, meterAnswers);
    LinkFixture f;
    // A late reply keeps the exchange waiting long enough to act and look at the flag meanwhile.
    f.emulator.control(meterAnswers ? "delay 1 40" : "silent on");
    std::optional<LinkHold> window;
    if (heldBefore)
        window.emplace(*f.module);
    bool busyWhileWaiting = true;
    int looks = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++looks;
        busyWhileWaiting = busyWhileWaiting && f.module->LinkBusy;
        if (heldAfter && !window)
            window.emplace(*f.module);
        else if (!heldAfter)
            window.reset();
    });
    probe.start(5);
    QString reply;
    QCOMPARE(f.module->Transact("R 001\r", reply), meterAnswers);
    QVERIFY(looks > 0);
    QVERIFY(busyWhileWaiting);
    QCOMPARE(f.module->LinkBusy, ToFlag(heldAfter));
    QCOMPARE(LinkHold::Count(*f.module), heldAfter ? 1 : 0);
}

void TestLink::nestedExchangeMakesOuterRetry() {
    LinkFixture f;
    f.emulator.control("delay 23 150");
    // The meter answers in turn, so the inner request's first reply would come after the outer one
    // and, once the inner exchange had taken its second attempt's reply, stray into the outer's
    // second attempt; the meter loses it instead.
    f.emulator.control("drop 1 1");
    QString inner;
    bool innerOk = false;
    // The inner exchange must end before the outer reply comes; where every exchange runs slower it
    // starts sooner, still after the outer request has gone out.
    const int innerStartMs = int(60 / TimingTolerance());
    QTimer::singleShot(innerStartMs, [&] { innerOk = f.module->Transact("R 001\r", inner); });
    QString reply;
    // The inner exchange ends the outer wait as a time-out; the second attempt succeeds.
    QVERIFY(f.module->Transact("R 023\r", reply));
    QVERIFY(innerOk);
    QVERIFY(inner.startsWith("R 1 "));
    QVERIFY(reply.startsWith("R 23 "));
    const QStringList sent = f.requests();
    QCOMPARE(sent.first(), QString("R 023"));
    QCOMPARE(sent.at(1), QString("R 001"));
    QCOMPARE(sent.last(), QString("R 023"));
}

void TestLink::closedPortFailsWithoutCrash() {
    LinkFixture f({}, false);
    QVERIFY(!f.module->MSComm1().PortOpen());
    QString reply = "old";
    QVERIFY(!f.module->Transact("R 023\r", reply));
    QVERIFY(reply.isEmpty());
    QVERIFY(!f.module->LinkBusy);
    QVERIFY(f.emulator.log().isEmpty());
}

void TestLink::pendingLineStaysBounded() {
    LinkFixture f;
    f.emulator.control("silent on");
    // Line noise with no CR in it arrives while the tool waits for a reply.
    QTimer::singleShot(20, [&] {
        f.emulator.control("send " + QString(3000, 'n'));
        f.emulator.control("send " + QString(3000, 'm'));
    });
    QString reply;
    QVERIFY(!f.module->Transact("R 001\r", reply));
    QCOMPARE(f.module->PendingLine.size(), Module1::kMaxPendingLine);
    QVERIFY(f.module->PendingLine.endsWith(QString(3000, 'm')));
}

void TestLink::vanishedDeviceClosesPort() {
    LinkFixture f;
    QString reply;
    QVERIFY(f.module->Transact("R 001\r", reply));
    // The other end goes away (an unplugged adapter): the port closes instead of raising errors
    // forever, and exchanges fail as time-outs.
    f.emulator.stop();
    QVERIFY(!f.module->Transact("R 001\r", reply));
    QTRY_VERIFY(!f.module->MSComm1().PortOpen());
    QVERIFY(!f.module->Transact("R 001\r", reply));
}

void TestLink::replugReopensSameDevice() {
    QTemporaryDir dir;
    const QString link = dir.filePath("meter");
    LinkFixture f({"--link", link});
    SerialPortControl& port = f.module->MSComm1();
    QSignalSpy lost(&port, &SerialPortControl::portLost);
    QSignalSpy restored(&port, &SerialPortControl::portRestored);
    QString reply;
    QVERIFY(f.module->Transact("R 001\r", reply));
    QVERIFY(f.emulator.control("unplug"));
    f.module->Transact("R 001\r", reply);
    QTRY_COMPARE(lost.size(), 1);
    QVERIFY(port.lost());
    // While the device is gone an attempt fails at once: no reply wait is armed.
    f.module->SendRequest("R 001\r");
    QVERIFY(!f.module->Timer1().isActive());
    QVERIFY(!f.module->AwaitReply(reply));
    QVERIFY(f.emulator.control("replug"));
    QVERIFY(restored.wait(3000));
    QVERIFY(port.PortOpen());
    QVERIFY(f.module->Transact("R 001\r", reply));
    QCOMPARE(lost.size(), 1);
}

void TestLink::settledAddsTwoPauses() {
    LinkFixture f;
    QString reply;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(f.module->TransactSettled("S 029 12.5\r", reply));
    // The pauses are the settling time; measure only that they happened, not how long they took.
    QVERIFY(clock.elapsed() >= 200);
    QCOMPARE(LeadingNumber(reply.mid(5)), 12.5);
}

void TestLink::rawPairTakesLineAndKeepsReplyOnTimeout() {
    LinkFixture f;
    QString reply = "kept";
    f.module->AuxReplyText = "stale";
    f.module->SendRequest("R 029\r");
    QVERIFY(f.module->AwaitReply(reply));
    QVERIFY(reply.startsWith("R 29 "));
    QVERIFY(f.module->ReplyText.endsWith('\r'));
    QVERIFY(f.module->AuxReplyText.isEmpty());
    f.emulator.control("silent on");
    reply = "kept";
    f.module->SendRequest("R 029\r");
    QVERIFY(!f.module->AwaitReply(reply));
    QCOMPARE(reply, QString("kept"));
    QVERIFY(!f.module->Timer1().isActive());
}

void TestLink::nestedWaitNeverShortensOuter() {
    LinkFixture f({}, false);
    bool innerDone = false;
    QTimer::singleShot(20, [&] {
        f.module->WaitMs(10);
        innerDone = true;
    });
    QElapsedTimer clock;
    clock.start();
    f.module->WaitMs(300);
    // The nested pause took the shared timer over; the outer one still lasted its own time.
    QVERIFY(innerDone);
    QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!f.module->Timer_wait().isActive());
}

void TestLink::stoppedLinkSendsOnlyTheFarewell() {
    LinkFixture f;
    f.emulator.control("silent on");
    QString reply;
    // Stopped while an exchange waits for a silent meter: it ends at once, and so does every
    // later exchange and pause, without writing anything.
    QTimer::singleShot(50, [&] { f.module->StopActivities(); });
    QElapsedTimer clock;
    clock.start();
    f.module->WaitMs(60000);
    QVERIFY(clock.elapsed() < 30000);
    QVERIFY(!f.module->Transact("R 029\r", reply));
    f.module->SendRequest("S 029 1\r");
    QVERIFY(!f.module->AwaitReply(reply));
    QVERIFY(f.requests().isEmpty());
    f.emulator.control("silent off");
    f.module->RunFarewell([&] { QVERIFY(f.module->TransactSettled("S 24 ?\r", reply)); });
    QCOMPARE(f.requests(), QStringList{"S 24 ?"});
}

QTEST_MAIN(TestLink)
#include "tst_link.moc"
