// The meter emulator: its protocol and faults through a real pseudo-terminal, and the meter logic
// (measurement, control actions, zero check) directly on the library with a clock of the test's own.

#include "EmulatorProcess.h"
#include "LineClock.h"
#include "MeterModel.h"
#include "NumberText.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The tool's side of the line, opened raw as the serial layer opens it.
class PtyClient {
public:
    // Opens the device read-write without making it the test process's controlling terminal, and
    // non-blocking so a read never waits; all waiting is left to poll in the read helpers. If open
    // fails, the descriptor stays negative, isOpen reports false and the terminal settings are
    // never touched.
    explicit PtyClient(const QString& path) {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            return;
        // Raw mode turns off echo, line editing and CR/LF translation, so a CR written here
        // reaches the emulator as a CR and replies arrive byte for byte. The results of the three
        // terminal calls are not checked.
        termios raw{};
        ::tcgetattr(m_fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_fd, TCSANOW, &raw);
    }
    // Closes only a descriptor that was really opened; copying is deleted so no two objects close
    // the same descriptor.
    ~PtyClient() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PtyClient(const PtyClient&) = delete;
    PtyClient& operator=(const PtyClient&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // The whole request must go out in one write on the non-blocking descriptor, so a short or
    // failed write fails the comparison. A failing QCOMPARE returns only from this helper, and the
    // test goes on to its next check.
    void write(const QByteArray& bytes) {
        QCOMPARE(::write(m_fd, bytes.constData(), bytes.size()), bytes.size());
    }

    // What arrives within ms, each read as one piece, with the time it arrived.
    QList<std::pair<qint64, QByteArray>> readPieces(int ms) {
        QList<std::pair<qint64, QByteArray>> pieces;
        QElapsedTimer clock;
        clock.start();
        // Always spends the full ms, even after data has come, which is what lets callers prove
        // silence. Each pass polls for the time still left: with ms = 300 and 120 ms gone, it
        // polls for 180 ms. A poll that times out or fails just recomputes left.
        for (qint64 left = ms; left > 0; left = ms - clock.elapsed()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0)
                continue;
            // One read takes at most 256 bytes, so a longer burst becomes several pieces with
            // nearly equal times. Reads that return zero or an error add nothing.
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0)
                pieces.append({clock.elapsed(), QByteArray(buffer, n)});
        }
        return pieces;
    }

    QByteArray readFor(int ms) {
        QByteArray all;
        for (const auto& piece : readPieces(ms))
            all += piece.second;
        return all;
    }

    // Everything up to and including the first CR, or what came before the time-out.
    QByteArray readReply(int timeoutMs = 2000) {
        // Reads one byte at a time, so nothing past the first CR is taken, and the bytes of a
        // following reply stay in the pty for the next call. On time-out it returns whatever came,
        // possibly nothing, so a missing reply fails the comparison instead of blocking.
        QByteArray reply;
        QElapsedTimer clock;
        clock.start();
        while (!reply.contains('\r') && clock.elapsed() < timeoutMs) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(timeoutMs - clock.elapsed())) <= 0)
                continue;
            char c;
            if (::read(m_fd, &c, 1) == 1)
                reply += c;
        }
        return reply;
    }

    // Adds the CR that frames a request and waits for one reply. A request that gets no reply
    // costs the full two seconds and yields an empty array, so silence is checked with write and
    // readFor instead.
    QByteArray exchange(const QByteArray& request) {
        write(request + '\r');
        return readReply();
    }

private:
    int m_fd = -1;
};

// Joins the pieces read into the bursts the sender made, a burst ending at a pause longer than gapMs.
QList<QByteArray> Bursts(const QList<std::pair<qint64, QByteArray>>& pieces, qint64 gapMs) {
    // A new burst starts at the first piece and wherever the pause since the previous piece, not
    // since the burst began, exceeds gapMs. With gapMs 15, pieces at 0, 1, 31 and 62 ms give three
    // bursts: [0, 1], [31] and [62]. No pieces give no bursts.
    QList<QByteArray> bursts;
    qint64 last = 0;
    for (const auto& [at, bytes] : pieces) {
        if (bursts.isEmpty() || at - last > gapMs)
            bursts.append(QByteArray());
        bursts.last() += bytes;
        last = at;
    }
    return bursts;
}

constexpr int kSilenceMs = 300; // far beyond an unpaced reply, which comes within milliseconds

// The base meter's answer to "R 023": the index with its leading zero dropped, the firmware text
// and the closing CR.
const QByteArray kFirmwareReply = "R 23 KZ9 4.12 rev B\r";

// The reply value of a request to the model, as a number.
double NumberOf(MeterModel& model, const QByteArray& request) {
    // The model is called directly, with no CR and no pty. The search for a blank starts at offset
    // 2, past "R " or "S ", so it finds the blank after the index. For "R 20 1.000000\r" that
    // blank is at 4, so "1.000000\r" goes to LeadingNumber and gives 1.0.
    const QByteArray reply = model.handleLine(request);
    return LeadingNumber(QString::fromLatin1(reply.mid(reply.indexOf(' ', 2) + 1)));
}

} // namespace

// The tests down to the marker comment drive a real emulator process through its pty and control
// channel. Those after it build MeterModel objects in this process and move a local clock by hand,
// so timed behaviour is checked without waiting.
class TestEmulator : public QObject {
    Q_OBJECT

private:
    // A fresh meter for every test row, so no row sees another's settings.
    std::unique_ptr<EmulatorProcess> m_emulator;
    // The meter line as the tool opens it; it is reset before the emulator, so the descriptor is
    // closed first.
    std::unique_ptr<PtyClient> m_port;
    std::unique_ptr<PtyClient> m_voltmeter;

    // Tests that need options call this again after init. The old port is closed first, and
    // assigning the new emulator then destroys the previous process. Returns false, after logging
    // the process's error text, if the emulator is not ready or its device cannot be opened.
    bool startMeter(const QStringList& arguments = {},
                    EmulatorProcess::Pacing pacing = EmulatorProcess::Pacing::Fast) {
        m_port.reset();
        m_emulator = std::make_unique<EmulatorProcess>(arguments, pacing);
        if (!m_emulator->isReady()) {
            qWarning() << m_emulator->errorString();
            return false;
        }
        m_port = std::make_unique<PtyClient>(m_emulator->devicePath());
        return m_port->isOpen();
    }

private slots:
    // Runs before every test function and every data row, so each row gets its own Fast-paced
    // meter with factory values.
    void init() { QVERIFY(startMeter()); }
    void cleanup() {
        m_voltmeter.reset();
        m_port.reset();
        m_emulator.reset();
    }

    // Each row expects the index echoed as a plain number: leading zeros, an extra blank before
    // the index and a trailing blank are all accepted. Index 300 still gets a reply, with value 0.
    void repliesEchoIndexWithoutLeadingZeros_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("firmware") << QByteArray("R 023") << kFirmwareReply;
        QTest::newRow("text") << QByteArray("R 034") << QByteArray("R 34 KZ9-004711\r");
        QTest::newRow("code") << QByteArray("R 022") << QByteArray("R 22 2\r");
        QTest::newRow("three digits") << QByteArray("R 107") << QByteArray("R 107 0\r");
        QTest::newRow("curve editor's extra blank") << QByteArray("R  60") << QByteArray("R 60 0.500000\r");
        QTest::newRow("trailing blank") << QByteArray("R 027 ") << QByteArray("R 27 100.000000\r");
        QTest::newRow("two-digit set") << QByteArray("S 57 2") << QByteArray("S 57 2\r");
        QTest::newRow("unknown index") << QByteArray("R 300") << QByteArray("R 300 0\r");
    }
    void repliesEchoIndexWithoutLeadingZeros() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QCOMPARE(m_port->exchange(request), reply);
    }

    // Each row lacks one thing a request needs: an upper-case R or S, the blank, an index, only
    // digits before the terminator, or a CR as terminator. The bytes are written as given, with no
    // CR added.
    void linesTheMeterCannotParseGetNoReply_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("other letter") << QByteArray("X 023\r");
        QTest::newRow("lower case") << QByteArray("r 023\r");
        QTest::newRow("no blank") << QByteArray("R023\r");
        QTest::newRow("no index") << QByteArray("R \r");
        QTest::newRow("junk after index") << QByteArray("R 023x\r");
        QTest::newRow("no CR") << QByteArray("R 023");
        QTest::newRow("LF only") << QByteArray("R 023\n");
    }
    void linesTheMeterCannotParseGetNoReply() {
        QFETCH(QByteArray, bytes);
        m_port->write(bytes);
        // readFor waits the whole kSilenceMs, so an empty result means not a single byte came
        // back.
        QCOMPARE(m_port->readFor(kSilenceMs), QByteArray());
    }

    // A request may come in several writes. The leading LF is skipped, "R 0" is held with no reply
    // through the 50 ms check, and the CR in "23\r\n" completes it. readReply stops at the CR, so
    // the trailing LF is not read.
    void lineFeedsAreIgnoredAndCarriageReturnFrames() {
        m_port->write("\nR 0");
        QCOMPARE(m_port->readFor(50), QByteArray());
        m_port->write("23\r\n");
        QCOMPARE(m_port->readReply(), kFirmwareReply);
    }

    // The reply "R 34 " plus 25 letters is exactly 30 characters before the CR, so the rest of the
    // 36-character text is cut. The set over the line shows the same cut, and the read after it
    // returns the same 30 characters.
    void repliesAreCutAt30Characters() {
        QVERIFY(m_emulator->control("set 34 ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
        QCOMPARE(m_port->exchange("R 034"), QByteArray("R 34 ABCDEFGHIJKLMNOPQRSTUVWXY\r"));
        QCOMPARE(m_port->exchange("S 034 abcdefghijklmnopqrstuvwxyz"),
                 QByteArray("S 34 abcdefghijklmnopqrstuvwxy\r"));
        QCOMPARE(m_port->exchange("R 034"), QByteArray("R 34 abcdefghijklmnopqrstuvwxy\r"));
    }

    // Numbers keep six decimals and accept extra blanks: "0.0081073000" becomes 0.008107 and "abc"
    // becomes 0. Codes are whole numbers, with 2.5 rounding to the even 2. Texts keep blanks and
    // leading zeros. The alarm limit keeps one decimal, so 140.26 gives 140.3. Firmware answers a
    // set with its unchanged value, and index 300 keeps nothing.
    void setRequestStoresValueInItsKind_data() {
        QTest::addColumn<QByteArray>("set");
        QTest::addColumn<QByteArray>("setReply");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QByteArray>("readReply");
        QTest::newRow("number") << QByteArray("S 029  12.5") << QByteArray("S 29 12.500000\r")
                                << QByteArray("R 029") << QByteArray("R 29 12.500000\r");
        QTest::newRow("negative") << QByteArray("S 029 -3") << QByteArray("S 29 -3.000000\r")
                                  << QByteArray("R 029") << QByteArray("R 29 -3.000000\r");
        QTest::newRow("more decimals than the meter keeps")
            << QByteArray("S 032 0.0081073000") << QByteArray("S 32 0.008107\r") << QByteArray("R 032")
            << QByteArray("R 32 0.008107\r");
        QTest::newRow("not a number") << QByteArray("S 040 abc") << QByteArray("S 40 0.000000\r")
                                      << QByteArray("R 040") << QByteArray("R 40 0.000000\r");
        QTest::newRow("code") << QByteArray("S 22  4") << QByteArray("S 22 4\r") << QByteArray("R 022")
                              << QByteArray("R 22 4\r");
        QTest::newRow("code halves to even") << QByteArray("S 052 2.5") << QByteArray("S 52 2\r")
                                             << QByteArray("R 052") << QByteArray("R 52 2\r");
        QTest::newRow("text with blanks") << QByteArray("S 034 AB 12 ") << QByteArray("S 34 AB 12 \r")
                                          << QByteArray("R 034") << QByteArray("R 34 AB 12 \r");
        QTest::newRow("text keeps leading zero") << QByteArray("S 039 07") << QByteArray("S 39 07\r")
                                                 << QByteArray("R 039") << QByteArray("R 39 07\r");
        QTest::newRow("alarm limit keeps one decimal")
            << QByteArray("S 102 140.26") << QByteArray("S 102 140.3\r") << QByteArray("R 102")
            << QByteArray("R 102 140.3\r");
        QTest::newRow("read-only firmware")
            << QByteArray("S 023 hacked") << QByteArray("S 23 KZ9 4.12 rev B\r") << QByteArray("R 023")
            << kFirmwareReply;
        QTest::newRow("unknown index stores nothing") << QByteArray("S 300 5") << QByteArray("S 300 0\r")
                                                      << QByteArray("R 300") << QByteArray("R 300 0\r");
    }
    void setRequestStoresValueInItsKind() {
        QFETCH(QByteArray, set);
        QFETCH(QByteArray, setReply);
        QFETCH(QByteArray, read);
        QFETCH(QByteArray, readReply);
        // The set reply shows only the echo; the read after it shows what was stored.
        QCOMPARE(m_port->exchange(set), setReply);
        QCOMPARE(m_port->exchange(read), readReply);
    }

    // Passwords 1111, 2222 and 3333 grant levels 1 to 3. Anything else, including "2222 " with its
    // trailing blank, the empty text and "?", gives level 0.
    void loginGrantsAccessLevel_data() {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("level");
        QTest::newRow("level 1") << QByteArray("1111") << QByteArray("1");
        QTest::newRow("level 2") << QByteArray("2222") << QByteArray("2");
        QTest::newRow("level 3") << QByteArray("3333") << QByteArray("3");
        QTest::newRow("wrong") << QByteArray("4444") << QByteArray("0");
        QTest::newRow("trailing blank") << QByteArray("2222 ") << QByteArray("0");
        QTest::newRow("empty") << QByteArray("") << QByteArray("0");
        QTest::newRow("exit's logout") << QByteArray("?") << QByteArray("0");
    }
    void loginGrantsAccessLevel() {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, level);
        QCOMPARE(m_port->exchange("S 024 2222"), QByteArray("S 24 2222\r")); // a level to lose
        // The set echoes the password exactly, blanks included, even when it grants nothing.
        QCOMPARE(m_port->exchange("S 024 " + password), "S 24 " + password + '\r');
        // "R 17 " is five characters, so mid(5, 1) picks out the single level digit.
        const QByteArray reply = m_port->exchange("R 017");
        QCOMPARE(reply, "R 17 " + level + '\r');
        QCOMPARE(reply.mid(5, 1), level); // the tool reads the level at column 6
    }

    void passwordsCanBeChanged() {
        // --password "2 secret" replaces the level 2 password, so 2222 afterwards drops back to
        // level 0.
        QVERIFY(startMeter({"--password", "2 secret"}));
        m_port->exchange("S 024 secret");
        QCOMPARE(m_port->exchange("R 017"), QByteArray("R 17 2\r"));
        m_port->exchange("S 024 2222");
        QCOMPARE(m_port->exchange("R 017"), QByteArray("R 17 0\r"));

        // The user password of the configuration screen is the level 1 password.
        QCOMPARE(m_port->exchange("S 042 new pw"), QByteArray("S 42 new pw\r"));
        // Index 42 set the level 1 password, so "new pw" now gives level 1 and 1111 no longer
        // does.
        m_port->exchange("S 024 new pw");
        QCOMPARE(m_port->exchange("R 017"), QByteArray("R 17 1\r"));
        m_port->exchange("S 024 1111");
        QCOMPARE(m_port->exchange("R 017"), QByteArray("R 17 0\r"));

        // "\s" in a control line stands for a blank, so the level 3 password is " spaced". The
        // request has two blanks: the separator and the password's own leading blank.
        QVERIFY(m_emulator->control("password 3 \\sspaced"));
        m_port->exchange("S 024  spaced");
        QCOMPARE(m_port->exchange("R 017"), QByteArray("R 17 3\r"));
    }

    // Each row lists control lines, applied first, then requests sent one at a time, each with its
    // expected reply.
    void faultsShapeTheReplies_data() {
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<QList<QByteArray>>("requests");
        QTest::addColumn<QList<QByteArray>>("replies"); // empty: no reply at all

        const QByteArray serialReply = "R 34 KZ9-004711\r";
        // "drop 23 1" drops only the next reply to index 23. "drop 23 2" counts only requests to
        // 23, so the index 34 request in between is answered and uses up no drop.
        QTest::newRow("drop once") << QStringList{"drop 23 1"} << QList<QByteArray>{"R 023", "R 023"}
                                   << QList<QByteArray>{"", kFirmwareReply};
        QTest::newRow("drop counts its own index only")
            << QStringList{"drop 23 2"} << QList<QByteArray>{"R 023", "R 034", "R 023", "R 023"}
            << QList<QByteArray>{"", serialReply, "", kFirmwareReply};
        // "*" applies to every index and, with no count, never runs out. When a rule for one index
        // and a "*" rule both exist, the index rule decides.
        QTest::newRow("drop any, forever")
            << QStringList{"drop *"} << QList<QByteArray>{"R 023", "R 034", "R 023"}
            << QList<QByteArray>{"", "", ""};
        QTest::newRow("index rule wins over any")
            << QStringList{"reply * R 0 any", "reply 34 R 34 x"} << QList<QByteArray>{"R 023", "R 034"}
            << QList<QByteArray>{"R 0 any\r", "R 34 x\r"};
        // A dropped reply does not stop the set from storing its value.
        QTest::newRow("dropped set still acts")
            << QStringList{"drop 29 1"} << QList<QByteArray>{"S 029  7", "R 029"}
            << QList<QByteArray>{"", "R 29 7.000000\r"};
        QTest::newRow("nan") << QStringList{"nan 15"} << QList<QByteArray>{"R 015", "R 023"}
                             << QList<QByteArray>{"R 15 NaN\r", kFirmwareReply};
        // zero-echo repeats the index with the request's leading zeros. "R  60" has none, so it
        // gets 60 as usual.
        QTest::newRow("zero echo") << QStringList{"zero-echo"} << QList<QByteArray>{"R 023", "R 022", "R  60"}
                                   << QList<QByteArray>{"R 023 KZ9 4.12 rev B\r", "R 022 2\r",
                                                        "R 60 0.500000\r"};
        QTest::newRow("zero echo off") << QStringList{"zero-echo on", "zero-echo off"}
                                       << QList<QByteArray>{"R 023"} << QList<QByteArray>{kFirmwareReply};
        // "reply" sends the given text in place of the meter's reply, whatever index that text
        // holds, and the text is not cut to 30 characters.
        QTest::newRow("wrong index") << QStringList{"reply 23 R 24 x"} << QList<QByteArray>{"R 023", "R 034"}
                                     << QList<QByteArray>{"R 24 x\r", serialReply};
        QTest::newRow("overlong reply is not cut")
            << QStringList{"reply * R 23 0123456789012345678901234567"} << QList<QByteArray>{"R 023"}
            << QList<QByteArray>{"R 23 0123456789012345678901234567\r"};
        QTest::newRow("value missing")
            << QStringList{"reply 29 R 29\\s"} << QList<QByteArray>{"R 029"} << QList<QByteArray>{"R 29 \r"};
        // While silent, nothing is answered. After "silent off", index 29 still reads its factory
        // 0.500000.
        QTest::newRow("silent") << QStringList{"silent on"} << QList<QByteArray>{"R 023", "S 029  1"}
                                << QList<QByteArray>{"", ""};
        QTest::newRow("silent meter does not act")
            << QStringList{"silent on", "silent off"} << QList<QByteArray>{"R 029"}
            << QList<QByteArray>{"R 29 0.500000\r"};
        // Noise bytes go out once, just before the next reply, so the second reply is clean.
        QTest::newRow("noise before the next reply only")
            << QStringList{"noise ~\\x7f"} << QList<QByteArray>{"R 023", "R 023"}
            << QList<QByteArray>{"~\x7f" + kFirmwareReply, kFirmwareReply};
        QTest::newRow("clear") << QStringList{"drop *", "nan *", "zero-echo", "noise x", "clear"}
                               << QList<QByteArray>{"R 023"} << QList<QByteArray>{kFirmwareReply};
        // "set 0" pins index 0, which normally moves, to the text exactly as written: "12.5", read
        // twice alike.
        QTest::newRow("pinned live value") << QStringList{"set 0 12.5"} << QList<QByteArray>{"R 000", "R 000"}
                                           << QList<QByteArray>{"R 0 12.5\r", "R 0 12.5\r"};
        // A locked index answers a set with its old value and keeps it; index 30, not locked,
        // still takes its new value.
        QTest::newRow("locked index keeps its value")
            << QStringList{"lock 29"} << QList<QByteArray>{"S 029  7", "R 029", "S 030 5"}
            << QList<QByteArray>{"S 29 0.500000\r", "R 29 0.500000\r", "S 30 5.000000\r"};
        QTest::newRow("set with escapes") << QStringList{"set 13 \\sHI FLOW"} << QList<QByteArray>{"R 013"}
                                          << QList<QByteArray>{"R 13  HI FLOW\r"};
    }
    void faultsShapeTheReplies() {
        QFETCH(QStringList, controls);
        QFETCH(QList<QByteArray>, requests);
        QFETCH(QList<QByteArray>, replies);
        for (const QString& line : controls)
            QVERIFY(m_emulator->control(line));
        // Rows that expect nothing are read with readFor. It also catches stray bytes with no CR,
        // and it waits only kSilenceMs instead of readReply's two seconds.
        for (qsizetype i = 0; i < requests.size(); ++i) {
            m_port->write(requests[i] + '\r');
            const QByteArray got = replies[i].isEmpty() ? m_port->readFor(kSilenceMs) : m_port->readReply();
            QCOMPARE(got, replies[i]);
        }
    }

    // The delay applies to index 23 only. Index 34 answers at once, while index 23 is still silent
    // after 200 ms and then answers within readReply's time-out.
    void delayHoldsTheReplyBack() {
        QVERIFY(m_emulator->control("delay 23 400"));
        m_port->write("R 034\r");
        QCOMPARE(m_port->readReply(), QByteArray("R 34 KZ9-004711\r"));
        m_port->write("R 023\r");
        QCOMPARE(m_port->readFor(200), QByteArray());
        QCOMPARE(m_port->readReply(), kFirmwareReply);
    }

    void splitSendsTheReplyInPieces_data() {
        QTest::addColumn<int>("pieces");
        QTest::newRow("2") << 2;
        QTest::newRow("5") << 5;
    }
    void splitSendsTheReplyInPieces() {
        QFETCH(int, pieces);
        QVERIFY(m_emulator->control(QStringLiteral("split 23 %1").arg(pieces)));
        m_port->write("R 023\r");
        // Pieces are 30 ms apart; a pause of more than 15 ms between reads separates them.
        const QList<QByteArray> received = Bursts(m_port->readPieces(pieces * 30 + kSilenceMs), 15);
        // The burst count must equal the pieces asked for, and joining the bursts must give the
        // whole reply, so splitting neither loses nor adds a byte.
        QCOMPARE(received.size(), pieces);
        QCOMPARE(received.join(), kFirmwareReply);
    }

    // "send" puts its text on the line, with "\r\n" turned into CR and LF, with no request before
    // it.
    void sendPutsTextOnTheLineAtOnce() {
        QVERIFY(m_emulator->control("send NO CARRIER\\r\\n"));
        QCOMPARE(m_port->readFor(kSilenceMs), QByteArray("NO CARRIER\r\n"));
    }

    // Command-line options act like the control lines of the same names from the first request on.
    // --set keeps its value as text, so "4.25" comes back as written, and zero-echo keeps "029".
    void controlOptionsApplyFromTheStart() {
        QVERIFY(startMeter({"--zero-echo", "--drop", "34 1", "--set", "29 4.25"}));
        QCOMPARE(m_port->exchange("R 023"), QByteArray("R 023 KZ9 4.12 rev B\r"));
        m_port->write("R 034\r");
        QCOMPARE(m_port->readFor(kSilenceMs), QByteArray());
        QCOMPARE(m_port->exchange("R 029"), QByteArray("R 029 4.25\r"));
    }

    // Unknown commands, missing, extra or out-of-range arguments, and arguments of the wrong kind;
    // every one must be refused.
    void malformedControlLinesAreRefused_data() {
        QTest::addColumn<QString>("line");
        for (const char* line : {"bogus", "drop x", "drop 2 0", "drop 2 1 3", "delay 23 -1", "split 23 0",
                                 "set * 3", "zero-echo maybe", "silent", "probe volts", "password 0 x", "nan",
                                 "output volts 1 2", "output flow x 0.005", "output temp 1", "readings",
                                 "readings 1 x", "volt-noise -1", "volt-silent maybe"})
            QTest::newRow(line) << QString::fromLatin1(line);
    }
    void malformedControlLinesAreRefused() {
        QFETCH(QString, line);
        // The warning is expected, so it is not printed, and it must appear: QTest fails a test
        // whose ignored message never comes. The "clear" after it shows that refusing a line
        // leaves the control channel working.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("emulator refused"));
        QVERIFY(!m_emulator->control(line));
        QVERIFY(m_emulator->control("clear")); // still listening
    }

    // The log holds raw bytes as received, including the LF and the unfinished "R 0". requests()
    // holds only framed requests, with the skipped LF kept in front of the second one.
    void logHoldsEveryByteReceivedBeforeTheReply() {
        m_port->write("R 023\r");
        QCOMPARE(m_port->readReply(), kFirmwareReply);
        QCOMPARE(m_emulator->log(), QByteArray("R 023\r"));

        m_port->write("\nS 029  1\r");
        QCOMPARE(m_port->readReply(), QByteArray("S 29 1.000000\r"));
        m_port->write("R 0");
        QCOMPARE(m_port->readFor(100), QByteArray());
        QCOMPARE(m_emulator->log(), QByteArray("R 023\r\nS 029  1\rR 0"));
        QCOMPARE(m_emulator->requests(), QStringList({"R 023", "\nS 029  1"}));

        // Clearing the log leaves the pending "R 0" in place. The "23\r" written next completes
        // it, and only those bytes appear in the new log.
        m_emulator->clearLog();
        QCOMPARE(m_emulator->log(), QByteArray());
        m_port->write("23\r"); // completes the pending "R 0"
        QCOMPARE(m_port->readReply(), kFirmwareReply);
        QCOMPARE(m_emulator->log(), QByteArray("23\r"));
    }

    // Both requests go out in one write. Byte-by-byte reads keep the two replies apart, index 34's
    // two-piece reply must still come whole and second, and the 30-character cut applies under
    // pacing too.
    void pacedMeterTricklesTheSameReplies() {
        // The paced line writes a few characters per tick; whole replies must still come out in order.
        QVERIFY(startMeter({"--split", "34 2"}, EmulatorProcess::Pacing::Paced));
        m_port->write("R 023\rR 034\r");
        QCOMPARE(m_port->readReply(), kFirmwareReply);
        QCOMPARE(m_port->readReply(), QByteArray("R 34 KZ9-004711\r"));
        QCOMPARE(m_port->exchange("S 034 ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                 QByteArray("S 34 ABCDEFGHIJKLMNOPQRSTUVWXY\r"));
    }

    void pacedLineTakesEachCharacterItsTime_data() {
        QTest::addColumn<QList<QByteArray>>("requests");
        QTest::newRow("one request") << QList<QByteArray>{"R 023"};
        // The second waits on the line behind the first, then for its own characters.
        QTest::newRow("two in one write") << QList<QByteArray>{"R 023", "R 034"};
    }
    void pacedLineTakesEachCharacterItsTime() {
        // A request counts as arrived only once its CR has crossed the line, and a reply has gone
        // only once its last character has: the floor under every benchmark's lower bound.
        QFETCH(QList<QByteArray>, requests);
        // sentNs is taken before the write, so every bound below counts from the moment the first
        // character could start.
        QVERIFY(startMeter({}, EmulatorProcess::Pacing::Paced));
        QByteArray written;
        for (const QByteArray& request : requests)
            written += request + '\r';
        const qint64 sentNs = LineClock::Now();
        m_port->write(written);
        const QByteArray firstReply = m_port->readReply();
        const qint64 firstReplyNs = LineClock::Now();
        // Later replies are only drained here; their timing is checked from the emulator's own
        // events.
        for (qsizetype i = 1; i < requests.size(); ++i)
            QVERIFY(m_port->readReply().endsWith('\r'));
        QCOMPARE(firstReply, kFirmwareReply);
        // The first reply cannot be whole before the six characters of "R 023\r" and its own 20
        // have crossed the line, that is 26 * kCharNs.
        QVERIFY2(firstReplyNs - sentNs >= (6 + firstReply.size()) * LineClock::kCharNs,
                 qPrintable(QStringLiteral("reply whole after %1 ns").arg(firstReplyNs - sentNs)));

        // The emulator notes a reply just after it has written it.
        QList<EmulatorProcess::LineEvent> arrivals, replies;
        // The lambda is run again, rebuilding both lists each time, until there is a reply event
        // for each request or the time-out ends. Events marked in are arrivals; all others are
        // replies.
        QTRY_VERIFY([&] {
            arrivals.clear();
            replies.clear();
            for (const EmulatorProcess::LineEvent& event : m_emulator->timing())
                (event.in ? arrivals : replies).append(event);
            return replies.size() >= requests.size();
        }());
        QCOMPARE(arrivals.size(), requests.size());
        QCOMPARE(replies.size(), requests.size());
        qint64 requestChars = 0, replyChars = 0;
        for (qsizetype i = 0; i < requests.size(); ++i) {
            QCOMPARE(arrivals[i].text, requests[i]);
            // requestChars adds each request plus its CR, so with two requests "R 034" can arrive
            // no sooner than 12 * kCharNs after sentNs.
            requestChars += requests[i].size() + 1;
            QVERIFY2(arrivals[i].atNs - sentNs >= requestChars * LineClock::kCharNs,
                     qPrintable(QStringLiteral("%1 arrived after %2 ns")
                                    .arg(QString::fromLatin1(requests[i]))
                                    .arg(arrivals[i].atNs - sentNs)));
            // A reply starts once its request is in, and the replies go out one after the other.
            const qint64 replyNs = replies[i].text.size() * LineClock::kCharNs;
            // replyChars adds the replies in order. Each reply must end no sooner than all the
            // replies up to it take on the line, counted from the first arrival.
            replyChars += replies[i].text.size();
            QVERIFY2(replies[i].atNs - arrivals[i].atNs >= replyNs,
                     qPrintable(QString::fromLatin1(replies[i].text)));
            QVERIFY(replies[i].atNs - arrivals[0].atNs >= replyChars * LineClock::kCharNs);
        }
    }

    // With --modem, requests sent before a call is up get no reply.
    void modemConnectsInTwoPiecesAndHangsUp() {
        QVERIFY(startMeter({"--modem"}));
        m_port->write("R 023\r");
        QCOMPARE(m_port->readFor(kSilenceMs), QByteArray()); // no carrier yet

        m_port->write("ATDT5551234\r");
        // The connect message must come in exactly two bursts more than 25 ms apart.
        QCOMPARE(Bursts(m_port->readPieces(1000), 25), QList<QByteArray>({"\r\nCON", "NECT 9600\r\n"}));

        QCOMPARE(m_port->exchange("R 023"), kFirmwareReply);
        // ATH answers OK and ends the call, after which requests again go unanswered. requests()
        // lists the AT lines among the meter requests, in the order they were written.
        m_port->write("ATH\r");
        QCOMPARE(m_port->readFor(kSilenceMs), QByteArray("OK\r\n"));
        m_port->write("R 023\r");
        QCOMPARE(m_port->readFor(kSilenceMs), QByteArray());
        QCOMPARE(m_emulator->requests(), QStringList({"R 023", "ATDT5551234", "R 023", "ATH", "R 023"}));
    }

    void modemDialAbortedByAnyCharacter() {
        QVERIFY(startMeter({"--modem"}));
        m_port->write("ATDT5551234\r");
        m_port->write("\r");
        // The call never comes up: no CONNECT follows the abort, and requests reach no meter.
        QCOMPARE(m_port->readFor(1000), QByteArray("\r\nNO CARRIER\r\n"));
        m_port->write("ATH\r");
        QCOMPARE(m_port->readFor(kSilenceMs), QByteArray("OK\r\n"));
        m_port->write("R 023\r");
        QCOMPARE(m_port->readFor(kSilenceMs), QByteArray());
    }

    // Unplug removes the link and replug creates it again. A new client opens the device through
    // the link, while m_port still holds its old descriptor.
    void replugBringsANewDeviceAtTheLink() {
        QTemporaryDir dir;
        const QString link = dir.filePath("meter");
        QVERIFY(startMeter({"--link", link, "--set", "29 7.5"}));
        QVERIFY(m_emulator->control("unplug"));
        QVERIFY(!QFileInfo::exists(link));
        QVERIFY(m_emulator->control("replug"));
        PtyClient again(link);
        QVERIFY(again.isOpen());
        // The meter kept its state across the replug.
        QCOMPARE(again.exchange("R 029"), QByteArray("R 29 7.5\r"));
    }

    void randomFaultsFollowTheSeed() {
        // Every reply gets a fault; what arrives must be what the fault log says was done, and the
        // same seed must do the same again.
        QTemporaryDir dir;
        // Each pass starts a new meter with the same seed, a 100 percent fault chance and its own
        // fault log. Each pass's fault kinds are kept, in order, as one string.
        QStringList runs;
        for (const char* name : {"first.log", "second.log"}) {
            const QString faultLog = dir.filePath(name);
            QVERIFY(
                startMeter({"--random-faults", "4711", "--fault-chance", "100", "--fault-log", faultLog}));
            QList<QByteArray> arrived;
            for (int i = 0; i < 12; ++i) {
                m_port->write("R 029\r");
                arrived << m_port->readFor(900); // past the longest hold of a late reply
            }
            QFile log(faultLog);
            QVERIFY(log.open(QIODevice::ReadOnly));
            // One log line per reply, three words each: the second is the fault kind and the third
            // the index.
            const QStringList lines = QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), arrived.size());
            QString kinds;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QStringList words = lines[i].split(' ');
                QCOMPARE(words.size(), 3);
                QCOMPARE(words[2], QString("29"));
                const QByteArray reply = "R 29 0.500000\r";
                const QString& kind = words[1];
                // Each kind must match what arrived. A drop gives nothing, nan replaces the value,
                // and noise puts 1 to 6 bytes before an intact reply. Split and delay still
                // deliver the whole reply within the 900 ms read, and any other kind fails the
                // test.
                if (kind == "drop")
                    QCOMPARE(arrived[i], QByteArray());
                else if (kind == "nan")
                    QCOMPARE(arrived[i], QByteArray("R 29 NaN\r"));
                else if (kind == "noise")
                    QVERIFY2(arrived[i].endsWith(reply) && arrived[i].size() > reply.size() &&
                                 arrived[i].size() <= reply.size() + 6,
                             arrived[i].toHex().constData());
                else if (kind == "split" || kind == "delay")
                    QCOMPARE(arrived[i], reply);
                else
                    QFAIL(qPrintable("unknown fault " + kind));
                kinds += kind + ' ';
            }
            runs << kinds;
        }
        QCOMPARE(runs[1], runs[0]);
    }

    // A fault chance of 0 leaves every reply intact, so only outages, here every 2 seconds, reach
    // the fault log.
    void randomOutagesTakeTheDeviceAwayAndBack() {
        QTemporaryDir dir;
        const QString link = dir.filePath("meter");
        const QString faultLog = dir.filePath("faults.log");
        QVERIFY(startMeter({"--link", link, "--random-faults", "5", "--fault-chance", "0", "--outage-every",
                            "2", "--fault-log", faultLog}));
        QFile log(faultLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QByteArray seen;
        // The expression is evaluated again until "replug" appears or ten seconds pass. The file
        // keeps its read position, so each pass adds only the new bytes.
        QTRY_VERIFY_WITH_TIMEOUT((seen += log.readAll()).contains("replug"), 10000);
        const QList<QByteArray> lines = seen.split('\n');
        QVERIFY(lines[0].endsWith(" unplug"));
        QVERIFY(lines[1].endsWith(" replug"));
        // Back at the same path, with no fault on the replies.
        PtyClient again(link);
        QVERIFY(again.isOpen());
        QCOMPARE(again.exchange("R 023"), kFirmwareReply);
    }

    void randomFaultOptionsAreChecked_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("chance without seed")
            << QStringList{"--fault-chance", "5"}
            << "--fault-chance, --outage-every and --fault-log need --random-faults";
        QTest::newRow("seed no number")
            << QStringList{"--random-faults", "x"} << "the seed is a whole number from 0 to 4294967295";
        QTest::newRow("chance past 100") << QStringList{"--random-faults", "1", "--fault-chance", "101"}
                                         << "the fault chance is a percentage from 0 to 100";
        QTest::newRow("negative outage interval")
            << QStringList{"--random-faults", "1", "--outage-every", "-1"}
            << "the outage interval is from 0 to 86400 seconds";
    }
    void randomFaultOptionsAreChecked() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // The program runs as a plain process and must exit within 5 s with status 2 and a message
        // on stderr.
        QProcess emulator;
        emulator.start(KZ9_EMULATOR_PATH, arguments);
        QVERIFY(emulator.waitForFinished(5000));
        QCOMPARE(emulator.exitCode(), 2);
        QVERIFY2(emulator.readAllStandardError().startsWith(("kz9-emulator: " + message).toUtf8()),
                 qPrintable(message));
    }

    void symlinkNamesTheDevice() {
        QTemporaryDir dir;
        const QString link = dir.filePath("meter");
        QVERIFY(startMeter({"--link", link}));
        // The link must point at the device path itself, and a client opened through the link
        // talks to the same meter.
        QCOMPARE(QFileInfo(link).symLinkTarget(), m_emulator->devicePath());
        PtyClient viaLink(link);
        QVERIFY(viaLink.isOpen());
        QCOMPARE(viaLink.exchange("R 023"), kFirmwareReply);
        m_port.reset();
        m_emulator.reset();
        QVERIFY(!QFileInfo(link).isSymLink()); // removed on SIGTERM
    }

    // The voltmeter with exact readings (no noise), its output stages chosen so that round counts
    // drive 4 and 20 mA, flow and temperature simulated while simulation is on.
    bool startFixture(const QStringList& extra = {},
                      EmulatorProcess::Pacing pacing = EmulatorProcess::Pacing::Fast) {
        // --volt-noise 0 makes readings exact. From the rows below, the flow stage gives 0.005 mA
        // per count, so 800 counts make 4 mA. The temperature stage gives 1 mA plus 0.006 mA per
        // count, so 3000 counts make 19 mA. The voltmeter reads a quarter of the current: 4 mA
        // reads 1 V and 19 mA reads 4.75 V.
        if (!startMeter(QStringList{"--voltmeter", "--volt-noise", "0", "--set", "100 6", "--output",
                                    "flow 0 0.005", "--output", "temp 1 0.006"} +
                            extra,
                        pacing))
            return false;
        m_voltmeter = std::make_unique<PtyClient>(m_emulator->voltmeterPath());
        return m_voltmeter->isOpen();
    }

    // One reading: "READ?" and the answer up to its line feed.
    QByteArray read(int timeoutMs = 1000) {
        // readFor always waits its full 20 ms, so the loop ends at the first slice that leaves a
        // trailing LF, or at timeoutMs with whatever has come.
        m_voltmeter->write("READ?\n");
        QByteArray answer;
        QElapsedTimer clock;
        clock.start();
        while (!answer.endsWith('\n') && clock.elapsed() < timeoutMs)
            answer += m_voltmeter->readFor(20);
        return answer;
    }

    void voltmeterReadsTheOutputThroughTheFixture_data() {
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<QByteArrayList>("requests");
        QTest::addColumn<QByteArray>("answer");
        const QByteArrayList flowSpan{"S 048  800", "S 049  4000", "S 025  20", "S 026  4"};
        const QByteArrayList tempSpan{"S 050  500", "S 051  3000", "S 027  20", "S 028  4"};
        QTest::newRow("flow at 4 mA: count 48")
            << QStringList() << flowSpan + QByteArrayList{"S 045  4", "S 57 3"}
            << QByteArray("+1.00000000E+00\n");
        QTest::newRow("flow at 20 mA: count 49")
            << QStringList() << flowSpan + QByteArrayList{"S 045  20", "S 57 3"}
            << QByteArray("+5.00000000E+00\n");
        QTest::newRow("temperature at 20 mA: count 51")
            << QStringList() << tempSpan + QByteArrayList{"S 046  20", "S 57 3"}
            << QByteArray("+4.75000000E+00\n");
        // With a 4.4 mA offset, even count 0 drives 4.4 mA, which reads as 1.1 V.
        QTest::newRow("an output that cannot reach 4 mA")
            << QStringList{"output flow 4.4 0.005"}
            << QByteArrayList{"S 048  0", "S 025  20", "S 026  4", "S 045  4", "S 57 3"}
            << QByteArray("+1.10000000E+00\n");
        // 1 + 4095 * 0.01 would be 41.95 mA; the stage stops at 24 mA, which reads as 6 V.
        QTest::newRow("a stage drives 24 mA at most")
            << QStringList{"output flow 1 0.01"}
            << QByteArrayList{"S 049  4095", "S 025  20", "S 026  4", "S 045  20", "S 57 3"}
            << QByteArray("+6.00000000E+00\n");
        QTest::newRow("scripted readings first, overload included")
            << QStringList{"readings 9.9E37 -0.25"} << QByteArrayList()
            << QByteArray("+9.90000000E+37\n-2.50000000E-01\n");
    }
    void voltmeterReadsTheOutputThroughTheFixture() {
        QFETCH(QStringList, controls);
        QFETCH(QByteArrayList, requests);
        QFETCH(QByteArray, answer);
        QVERIFY(startFixture());
        for (const QString& line : controls)
            QVERIFY(m_emulator->control(line));
        for (const QByteArray& request : requests)
            QVERIFY(!m_port->exchange(request).isEmpty());
        QByteArray answers = read();
        // Each "READ?" gives one line, so a two-line answer needs a second read.
        if (answer.count('\n') > 1)
            answers += read();
        QCOMPARE(answers, answer);
    }

    void voltmeterCommandsAndSilence() {
        QVERIFY(startFixture());
        // Remote and local need no answer; a reading has a little noise unless told otherwise.
        m_voltmeter->write("SYSTem:REMOTE\n");
        QCOMPARE(m_voltmeter->readFor(kSilenceMs), QByteArray());
        // A noise of 0.0005 moves each reading a little around the 3.5 mA value.
        QVERIFY(m_emulator->control("volt-noise 0.0005"));
        const QByteArrayList requests{"S 025  20", "S 026  4", "S 045  4", "S 57 3"};
        for (const QByteArray& request : requests)
            QVERIFY(!m_port->exchange(request).isEmpty());
        // The factory's 4 mA count of 700 at 0.005 mA a count: 3.5 mA.
        QList<double> readings;
        // 3.5 mA reads as 0.875 V. All five readings must lie within 0.005 of it, and no two
        // neighbours may be equal, which shows the noise is applied.
        for (int i = 0; i < 5; ++i)
            readings << LeadingNumber(QString::fromLatin1(read()));
        QVERIFY(std::all_of(readings.begin(), readings.end(),
                            [](double v) { return std::abs(v - 0.875) < 0.005; }));
        QVERIFY(std::adjacent_find(readings.begin(), readings.end()) == readings.end());

        // With volt-silent on, the scripted 2.5 is still answered but the next "READ?" gets
        // nothing; after clear, readings return.
        QVERIFY(m_emulator->control("volt-silent on"));
        QVERIFY(m_emulator->control("readings 2.5"));
        QCOMPARE(read(), QByteArray("+2.50000000E+00\n"));
        QCOMPARE(read(kSilenceMs), QByteArray());
        QVERIFY(m_emulator->control("clear"));
        QVERIFY(!read().isEmpty());
        m_voltmeter->write("SYSTem:LOCal\n");
        QCOMPARE(m_voltmeter->readFor(kSilenceMs), QByteArray());
        // Every command is logged, answered or not: five noisy reads, the scripted one, the silent
        // one and the one after clear make eight "READ?". requests() holds only the meter line's
        // requests.
        QCOMPARE(m_emulator->voltmeterCommands(),
                 QStringList{"SYSTem:REMOTE"} + QStringList(8, "READ?") + QStringList{"SYSTem:LOCal"});
        QCOMPARE(m_emulator->requests(), QStringList({"S 025  20", "S 026  4", "S 045  4", "S 57 3"}));
    }

    void pacedVoltmeterTakesItsMeasurementTime() {
        QVERIFY(startFixture({}, EmulatorProcess::Pacing::Paced));
        m_voltmeter->write("READ?\n");
        // Not before the measurement is made, then the whole reading.
        QCOMPARE(m_voltmeter->readFor(100), QByteArray());
        QByteArray answer;
        for (int i = 0; i < 50 && !answer.endsWith('\n'); ++i)
            answer += m_voltmeter->readFor(20);
        // Each reading in this format is 16 characters: sign, digit, point, eight decimals, a
        // two-digit exponent with its sign, and the LF.
        QCOMPARE(answer.size(), qsizetype(16));
    }

    // ---- the meter logic on the library, with the test's own clock

    void variantsHaveTheirFirmwareAndIndexes_data() {
        // Each row builds one variant's model and checks its firmware text or an index only some
        // variants have.
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("base firmware") << "base" << QByteArray("R 023") << kFirmwareReply;
        QTest::newRow("Vr firmware") << "Vr" << QByteArray("R 023") << QByteArray("R 23 KZ9 Vr 4.12 rev B\r");
        QTest::newRow("G firmware") << "G" << QByteArray("R 023") << QByteArray("R 23 KZ9 G 4.12 rev B\r");
        QTest::newRow("S firmware") << "S" << QByteArray("R 023") << QByteArray("R 23 KZ9 S 4.12 rev B\r");
        QTest::newRow("Vs firmware") << "Vs" << QByteArray("R 023") << QByteArray("R 23 KZ9 Vs 4.12 rev B\r");
        QTest::newRow("base lacks curve 2 span") << "base" << QByteArray("R 228") << QByteArray("R 228 0\r");
        QTest::newRow("G curve 2 span") << "G" << QByteArray("R 228") << QByteArray("R 228 120.000000\r");
        QTest::newRow("G gas curve") << "G" << QByteArray("R 211") << QByteArray("R 211 0\r");
        // Firmware without the three curves does not know their indexes and stays silent.
        QTest::newRow("base lacks ref temp 1") << "base" << QByteArray("R 208") << QByteArray();
        QTest::newRow("base lacks curve 2 points") << "base" << QByteArray("R  150") << QByteArray();
        // Index 130 lies among the indexes the other variants add, but base has it too, so base
        // answers.
        QTest::newRow("base's own index among them")
            << "base" << QByteArray("R 130") << QByteArray("R 130 0\r");
        QTest::newRow("S ref temp 3") << "S" << QByteArray("R 210") << QByteArray("R 210 22.000000\r");
        QTest::newRow("S curve 3 last flow")
            << "S" << QByteArray("R 207") << QByteArray("R 207 108000.000000\r");
        QTest::newRow("Vr RTC") << "Vr" << QByteArray("R 128") << QByteArray("R 128 0\r");
        QTest::newRow("Vs stabilisation time") << "Vs" << QByteArray("R 153") << QByteArray("R 153 5\r");
        QTest::newRow("Vs result") << "Vs" << QByteArray("R 155") << QByteArray("R 155 NONE\r");
    }
    void variantsHaveTheirFirmwareAndIndexes() {
        QFETCH(QString, variant);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        MeterModel model(*VariantFromName(variant));
        // handleLine takes a request with no CR and returns the reply with its CR, or nothing
        // where the meter stays silent.
        QCOMPARE(model.handleLine(request), reply);
    }

    // Every variant must hold a value at each index from 0 to 136, and its firmware reply must
    // show only its own marker.
    void everyVariantAnswersTheBaseListAndShowsItsMarker() {
        const QList<std::pair<QString, QString>> variants = {
            {"base", ""}, {"Vr", "KZ9 Vr"}, {"G", "KZ9 G"}, {"S", "KZ9 S"}, {"Vs", "KZ9 Vs"}};
        for (const auto& [name, marker] : variants) {
            MeterModel model(*VariantFromName(name));
            for (int index = 0; index <= 136; ++index)
                QVERIFY2(!model.value(index).isEmpty(),
                         qPrintable(QStringLiteral("%1 %2").arg(name).arg(index)));
            // The tool drops the reply's last character before it looks for the markers.
            const QByteArray reply = model.handleLine("R 023");
            // mid(4, size - 6) starts at the blank after "23" and leaves out the CR and the
            // character before it. For base, "R 23 KZ9 4.12 rev B\r" gives " KZ9 4.12 rev ", which
            // holds no marker, as base's empty marker requires.
            const QString seen = QString::fromLatin1(reply.mid(4, reply.size() - 6));
            for (const auto& other : variants) {
                if (!other.second.isEmpty())
                    QCOMPARE(seen.contains(other.second), other.second == marker);
            }
        }
    }

    void totalIntegratesTheFlowInItsUnit() {
        qint64 now = 0;
        // The clock counts milliseconds and moves only when the test adds to now, so totals follow
        // exact times.
        MeterModel model(MeterVariant::Base, [&] { return now; });
        for (const char* request : {"S 100 2", "S 57 3", "S 045 36", "S 57 2"})
            model.handleLine(request);
        QCOMPARE(NumberOf(model, "R 000"), 36.0);
        QCOMPARE(NumberOf(model, "R 020"), 0.0);
        now += 100'000; // 100 s at 36 NM3/H
        // 36 NM3/H for 100 s is 36 * 100 / 3600 = 1.
        QCOMPARE(NumberOf(model, "R 020"), 1.0);

        // The same gas in standard cubic feet: the total converts, and a flow in SCFH adds to it.
        model.handleLine("S 022 1");
        // Setting index 22 to 1 turns the stored total of 1 into 37.326. The flow keeps its number
        // 36, now per hour in the new unit, so one hour adds 36.
        QCOMPARE(NumberOf(model, "R 020"), 37.326);
        now += 3'600'000; // an hour at 36 SCFH
        QCOMPARE(NumberOf(model, "R 020"), 37.326 + 36);

        model.handleLine("S 029 40"); // cut-off above the flow
        // With the cut-off at 40, above the flow of 36, the flow reads 0 and an hour adds nothing.
        QCOMPARE(NumberOf(model, "R 000"), 0.0);
        now += 3'600'000;
        QCOMPARE(NumberOf(model, "R 020"), 37.326 + 36);

        // A total of millions splits into its low part and its count of millions.
        model.handleLine("S 029 0");
        model.handleLine("S 045 2000000");
        now += 3'600'000;
        // An hour at 2000000 adds two million: index 19 counts the millions and index 18 keeps the
        // rest, within a rounding tolerance.
        QCOMPARE(NumberOf(model, "R 019"), 2.0);
        QVERIFY(qAbs(NumberOf(model, "R 018") - (37.326 + 36)) < 1e-3);
    }

    void liveValuesMoveAroundTheSetPoint() {
        qint64 now = 0;
        MeterModel model(MeterVariant::Base, [&] { return now; });
        QSet<QString> flows;
        for (int i = 0; i < 20; ++i, now += 1000) {
            const double flow = NumberOf(model, "R 000");
            QVERIFY2(flow > 38 && flow < 47, qPrintable(QString::number(flow))); // NM3/H
            // Index 0's texts, read 1 s apart, must give more than 10 distinct values out of 20.
            flows.insert(model.value(0));
            const double temperature = NumberOf(model, "R 012");
            QVERIFY(temperature > 20 && temperature < 23); // Deg C
            // Index 101 is index 12 plus 273.15, and index 117 is 0.0203 times index 120, each
            // within a small tolerance.
            QVERIFY(qAbs(NumberOf(model, "R 101") - NumberOf(model, "R 012") - 273.15) < 2e-6);
            QVERIFY(qAbs(NumberOf(model, "R 117") - 0.0203 * NumberOf(model, "R 120")) < 1e-5);
        }
        QVERIFY(flows.size() > 10);

        model.handleLine("S 038 0"); // Deg F
        // In Deg F, the 20 to 23 Deg C band reads 68 to about 73.4.
        QVERIFY(NumberOf(model, "R 012") > 68 && NumberOf(model, "R 012") < 74);
        model.handleLine("S 102 10"); // high flow alarm limit below the flow
        QCOMPARE(model.handleLine("R 013"), QByteArray("R 13 HI FLOW\r"));
    }

    void simulatedSensorVoltageDrivesTheFlowThroughTheCurve() {
        qint64 now = 0;
        MeterModel model(MeterVariant::Base, [&] { return now; });
        // Curve point 10: the velocity that belongs to its voltage, through the pipe area.
        const double volts = LeadingNumber(model.value(78));
        // Curve point 10's voltage and velocity are read from indexes 78 and 79 before anything is
        // changed.
        const double velocity = LeadingNumber(model.value(79));
        model.handleLine("S 040 1"); // no damping
        model.handleLine(QByteArray("S 058 ") + QByteArray::number(volts, 'f', 6));
        for (const char* request : {"S 100 1", "S 57 3"})
            model.handleLine(request);
        // Index 15 reports the set voltage, index 8 the curve's velocity within 1, and index 0 the
        // velocity times 0.004766 within 0.01. After "S 57 4", index 15 no longer matches.
        QCOMPARE(NumberOf(model, "R 015"), volts);
        QVERIFY(qAbs(NumberOf(model, "R 008") - velocity) < 1);
        QVERIFY(qAbs(NumberOf(model, "R 000") - velocity * 0.004766) < 0.01);
        model.handleLine("S 57 4");
        QVERIFY(qAbs(NumberOf(model, "R 015") - volts) > 0.01);
    }

    void controlActionsKeepTheEeAndTheChecksum() {
        MeterModel model;
        const QByteArray crc = model.handleLine("R 134");
        model.handleLine("S 029 1");
        QCOMPARE(model.handleLine("R 134"), crc); // stored, not yet recomputed
        // Action 159 recomputes the checksum, which now differs because index 29 changed.
        QCOMPARE(model.handleLine("S 57 159"), QByteArray("S 57 159\r"));
        QVERIFY(model.handleLine("R 134") != crc);

        model.handleLine("S 57 141"); // save to backup
        model.handleLine("S 029 2");
        model.handleLine("S 57 152"); // recall it
        // The recall restores 1 from the backup over the later 2. Initialising brings back the
        // factory 0.5 and the first checksum, and index 57 keeps the last action, 140.
        QCOMPARE(model.handleLine("R 029"), QByteArray("R 29 1.000000\r"));
        model.handleLine("S 57 140"); // initialise: factory values
        QCOMPARE(model.handleLine("R 029"), QByteArray("R 29 0.500000\r"));
        QCOMPARE(model.handleLine("R 134"), crc);
        QCOMPARE(model.handleLine("R 057"), QByteArray("R 57 140\r"));

        // setValue stores the value directly, not over the line. After action 158, index 41 must
        // equal index 101.
        model.setValue(41, "400");
        model.handleLine("S 57 158"); // clear the maximum temperature
        QCOMPARE(NumberOf(model, "R 041"), NumberOf(model, "R 101"));
    }

    void zeroCheckRunsDownItsTimers() {
        qint64 now = 0;
        MeterModel model(MeterVariant::Vs, [&] { return now; });
        // Action 162 starts a 5 s countdown at index 152. After 2500 ms, 2.5 s remain and read as
        // 3; after 5000 ms it reads 0.
        model.handleLine("S 57 162");
        QCOMPARE(model.handleLine("R 152 "), QByteArray("R 152 5.000000\r"));
        now += 2500;
        QCOMPARE(NumberOf(model, "R 152 "), 3.0);
        now += 2500;
        QCOMPARE(NumberOf(model, "R 152 "), 0.0);

        // Action 160 counts a 10 s test time down at index 147, which reads 6 after 4 s. When the
        // time runs out, index 155 reads SET and the stored zero at 143 equals index 138.
        model.handleLine("S 57 160"); // set the zero
        QCOMPARE(model.handleLine("R 147 "), QByteArray("R 147 10\r"));
        now += 4000;
        QCOMPARE(NumberOf(model, "R 147 "), 6.0);
        QVERIFY(qAbs(NumberOf(model, "R 138 ") - 0.5015) < 0.001);
        now += 6000;
        QCOMPARE(NumberOf(model, "R 147 "), 0.0);
        QCOMPARE(model.handleLine("R 155"), QByteArray("R 155 SET\r"));
        QCOMPARE(model.value(143), model.value(138));

        // Action 161 checks against the stored zero: after 10 s, the deviation at 145 is under 0.1
        // and the result is PASS.
        model.handleLine("S 57 161"); // verify it
        now += 10000;
        QCOMPARE(NumberOf(model, "R 147 "), 0.0);
        QVERIFY(qAbs(NumberOf(model, "R 145 ")) < 0.1);
        QCOMPARE(model.handleLine("R 155"), QByteArray("R 155 PASS\r"));

        model.handleLine("S 143 0.4"); // a stored zero far off
        model.handleLine("S 57 161");
        now += 10000;
        QVERIFY(NumberOf(model, "R 145 ") > 20);
        QCOMPARE(model.handleLine("R 155"), QByteArray("R 155 FAIL\r"));
        // Index 147 cannot be set over the line; the set answers 0.
        QCOMPARE(model.handleLine("S 147 3"), QByteArray("S 147 0\r")); // the timer is the meter's own
    }

    // Values no meter holds, set through the line, must not break the meter's arithmetic.
    void valuesBeyondReasonKeepTheMeterSound_data() {
        // Each row sets a value far out of range over the line, starts the action that uses it,
        // then matches a read against a pattern.
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QByteArrayList>("requests");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QString>("reply");
        // 3e98 gives more millions than any integer holds, yet the reply must still be 25 digits.
        QTest::newRow("millions of a total no integer holds")
            << "base" << QByteArrayList{"S 032 3e98", "S 57 2"} << QByteArray("R 019")
            << R"(R 19 [0-9]{25}\r)";
        // Times of 1e300 s are capped at 31535999, one second short of 365 days of 86400 s.
        QTest::newRow("stabilisation time beyond a year")
            << "Vs" << QByteArrayList{"S 153 1e300", "S 57 162"} << QByteArray("R 152")
            << R"(R 152 31535999\.000000\r)";
        QTest::newRow("test time beyond a year") << "Vs" << QByteArrayList{"S 141 1e300", "S 57 160"}
                                                 << QByteArray("R 147") << R"(R 147 31535999\r)";
        QTest::newRow("sample rate beyond reason") << "Vs" << QByteArrayList{"S 146 1e300", "S 57 160"}
                                                   << QByteArray("R 138") << R"(R 138 0\.50[0-9]{4}\r)";
    }
    void valuesBeyondReasonKeepTheMeterSound() {
        QFETCH(QString, variant);
        QFETCH(QByteArrayList, requests);
        QFETCH(QByteArray, read);
        QFETCH(QString, reply);
        qint64 now = 0;
        MeterModel model(*VariantFromName(variant), [&] { return now; });
        for (const QByteArray& request : requests) {
            // Each request is followed by 1 s on the test's clock, so timed actions are under way
            // before the read.
            model.handleLine(request);
            now += 1000;
        }
        const QString got = QString::fromLatin1(model.handleLine(read));
        // anchoredPattern makes the pattern match the whole reply, CR included.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(reply)).match(got).hasMatch(),
                 qPrintable(got));
    }

    void gasCurveChoosesSpanAndTotal() {
        qint64 now = 0;
        MeterModel model(MeterVariant::G, [&] { return now; });
        for (const char* request : {"S 100 2", "S 57 3", "S 045 60"})
            model.handleLine(request);
        // Index 9 is 4 mA plus 16 mA times the flow over the span: 60 over 150 gives 10.4.
        QCOMPARE(NumberOf(model, "R 009"), 4 + 16 * 60.0 / 150);
        const double total1 = NumberOf(model, "R 020");
        const double total2 = NumberOf(model, "R 214");

        // Gas curve 1 switches the span to 120, giving 12, and sends the total to index 214: a
        // minute at 60 per hour adds 1 there, while index 20 stays as it was.
        QCOMPARE(model.handleLine("S 211  1"), QByteArray("S 211 1\r"));
        QCOMPARE(NumberOf(model, "R 009"), 4 + 16 * 60.0 / 120);
        now += 60'000;
        QCOMPARE(NumberOf(model, "R 020"), total1);
        QCOMPARE(NumberOf(model, "R 214"), total2 + 1);
    }
};

// Builds main with a QCoreApplication and runs each private slot as a test. The moc include is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestEmulator)
#include "tst_emulator.moc"
