/*
 * Runs the emulator as a child process whose request, timing and optional voltmeter logs go into
 * files in a temporary folder. On start it reads the device path, and with --voltmeter the
 * voltmeter path, as lines from the emulator's standard output. control writes a line to its input
 * and expects "ok" back, and the log readers parse the files as they stand. Standard output is
 * buffered in m_output across readLine calls, so text that arrives ahead of the line being read is
 * kept for the next call. stop, also run by the destructor, asks the process to end and kills it
 * if it does not.
 */
#include "EmulatorProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QtDebug>

#include <csignal>
#include <sys/prctl.h>

namespace {

constexpr int kStartTimeoutMs = 5000;
constexpr int kControlTimeoutMs = 5000;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // An empty path, as for the voltmeter log without --voltmeter, or a file that cannot be
    // opened, gives an empty array.
    return !path.isEmpty() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList CompleteLines(const QByteArray& log, char terminator) {
    QStringList lines = QString::fromLatin1(log).split(QLatin1Char(terminator));
    // "R 052\rR 053\rR 0" gives R 052 and R 053; a log ending in its terminator loses only an
    // empty string, and an empty log gives an empty list.
    lines.removeLast(); // what follows the last terminator is no complete line
    return lines;
}

} // namespace

EmulatorProcess::EmulatorProcess(const QStringList& arguments, Pacing pacing) {
    m_logPath = m_dir.filePath(QStringLiteral("requests.log"));
    m_timingPath = m_dir.filePath(QStringLiteral("timing.log"));
    QStringList args = arguments;
    args << QStringLiteral("--log") << m_logPath << QStringLiteral("--timing") << m_timingPath;
    if (arguments.contains(QStringLiteral("--voltmeter"))) {
        m_voltmeterLogPath = m_dir.filePath(QStringLiteral("voltmeter.log"));
        args << QStringLiteral("--voltmeter-log") << m_voltmeterLogPath;
    }
    if (pacing == Pacing::Fast)
        args << QStringLiteral("--fast");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test process killed outright (a helper the test kills on purpose) takes its meter with it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start(QStringLiteral(KZ9_EMULATOR_PATH), args);
    // On failure m_error is set and the device path stays empty.
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("emulator did not start: ") + m_process.errorString();
        return;
    }
    const QString device = readLine(kStartTimeoutMs);
    if (device.isEmpty()) {
        m_error = QStringLiteral("emulator told no device path");
        return;
    }
    // The voltmeter path is read as the line after the device path.
    if (arguments.contains(QStringLiteral("--voltmeter")))
        m_voltmeterPath = readLine(kStartTimeoutMs);
    m_devicePath = device;
}

EmulatorProcess::~EmulatorProcess() {
    stop();
}

bool EmulatorProcess::control(const QString& line) {
    if (m_process.state() != QProcess::Running) {
        qWarning() << "emulator not running; control line not sent:" << line;
        return false;
    }
    m_process.write(line.toLatin1() + '\n');
    // A control line has a newline after it and is flushed before the answer is awaited.
    m_process.waitForBytesWritten(kControlTimeoutMs);
    const QString answer = readLine(kControlTimeoutMs);
    // A timeout reads as an empty answer and is refused too.
    if (answer != u"ok") {
        qWarning() << "emulator refused" << line << ":"
                   << (answer.isEmpty() ? QStringLiteral("no answer") : answer);
        return false;
    }
    return true;
}

QByteArray EmulatorProcess::log() const {
    return ReadAll(m_logPath);
}

QStringList EmulatorProcess::requests() const {
    return CompleteLines(log(), '\r');
}

QByteArray EmulatorProcess::voltmeterLog() const {
    return ReadAll(m_voltmeterLogPath);
}

QStringList EmulatorProcess::voltmeterCommands() const {
    return CompleteLines(voltmeterLog(), '\n');
}

QList<EmulatorProcess::LineEvent> EmulatorProcess::timing() const {
    QList<LineEvent> events;
    // Each line is a time, a direction word and escaped text, as in "1250 out S 048  700\r"
    // written with a backslash and r; lines with fewer than two spaces, such as the empty piece
    // after the last newline, are skipped.
    for (const QByteArray& line : ReadAll(m_timingPath).split('\n')) {
        const qsizetype time = line.indexOf(' ');
        const qsizetype direction = line.indexOf(' ', time + 1);
        if (time < 0 || direction < 0)
            continue;
        QByteArray text;
        for (qsizetype i = direction + 1; i < line.size(); ++i) {
            const char c = line.at(i);
            // A backslash followed by r or n becomes CR or LF, one before any other character is
            // dropped and that character kept, and a backslash at the end of a line is kept as it
            // is.
            if (c != '\\' || i + 1 == line.size()) {
                text += c;
                continue;
            }
            const char escaped = line.at(++i);
            text += escaped == 'r' ? '\r' : escaped == 'n' ? '\n' : escaped;
        }
        // The event is incoming only when the direction word is exactly "in".
        events.append({line.left(time).toLongLong(), line.mid(time + 1, direction - time - 1) == "in", text});
    }
    return events;
}

void EmulatorProcess::clearLog() {
    // The emulator appends, so its next write lands at the start of the emptied file.
    for (const QString& path : {m_logPath, m_voltmeterLogPath, m_timingPath}) {
        QFile file(path);
        // The voltmeter path is empty without --voltmeter, and such paths are skipped.
        if (!path.isEmpty() && file.exists())
            file.resize(0);
    }
}

void EmulatorProcess::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The emulator gets 5 s to exit on terminate before it is killed.
    m_process.terminate();
    if (!m_process.waitForFinished(kStartTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(kStartTimeoutMs);
    }
}

QString EmulatorProcess::readLine(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // Output already buffered is checked first, so a line that arrived with an earlier read is
    // returned without waiting.
    for (m_output += m_process.readAllStandardOutput(); !m_output.contains('\n');
         m_output += m_process.readAllStandardOutput()) {
        // An expired deadline or a process that has stopped returns an empty line, which callers
        // take as failure.
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return {};
        m_process.waitForReadyRead(int(deadline.remainingTime()));
    }
    const qsizetype end = m_output.indexOf('\n');
    // trimmed also removes a CR before the newline.
    const QString line = QString::fromLatin1(m_output.left(end)).trimmed();
    // Only the returned line and its newline are removed from the buffer; the rest stays for the
    // next call.
    m_output.remove(0, end + 1);
    return line;
}
