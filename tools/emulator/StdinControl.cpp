/*
 * Reads control lines from standard input whenever the notifier reports data, hands each complete
 * line to the interpreter and prints its verdict. Bytes after the last newline wait in m_partial
 * for a later read.
 */
#include "StdinControl.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

void PrintLine(const QString& text) {
    std::fputs(qPrintable(text + u'\n'), stdout);
    std::fflush(stdout);
}

StdinControl::StdinControl(ControlInterpreter& interpreter, QObject* parent)
    : QObject(parent), m_interpreter(interpreter), m_notifier(STDIN_FILENO, QSocketNotifier::Read) {
    connect(&m_notifier, &QSocketNotifier::activated, this, &StdinControl::readAvailable);
}

void StdinControl::readAvailable() {
    char buffer[1024];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // An interrupted or would-block read leaves the notifier on to try again.
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        m_notifier.setEnabled(false); // end of input, or a terminal we may not read
        return;
    }
    m_partial.append(buffer, n);
    // With "a\nb\nc" buffered, a and b are run and c waits for its newline.
    for (qsizetype end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n')) {
        const QString line = QString::fromLatin1(m_partial.left(end));
        m_partial.remove(0, end + 1);
        // Blank lines get no reply at all.
        if (line.trimmed().isEmpty())
            continue;
        const QString error = m_interpreter.execute(line);
        PrintLine(error.isEmpty() ? QStringLiteral("ok") : QStringLiteral("error: ") + error);
    }
}
