/*
 * Reads the log from the saved offset and appends the new bytes to the unfinished tail. Each
 * carriage-return-ended line counts as one request, and a line equal to the one before counts as a
 * repeat.
 */
#include "RequestTally.h"

#include <QFile>

void RequestTally::update() {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_offset))
        return;
    const QByteArray bytes = file.readAll();
    m_offset += bytes.size();
    m_partial += bytes;
    qsizetype start = 0;
    for (qsizetype end = m_partial.indexOf('\r'); end >= 0; end = m_partial.indexOf('\r', start)) {
        const QByteArray line = m_partial.mid(start, end - start);
        ++m_requests;
        m_lastWasRepeat = line == m_last;
        if (m_lastWasRepeat)
            ++m_repeats;
        // A set line whose first word is no number counts under index 0.
        if (line.startsWith("S "))
            ++m_sets[line.mid(2).trimmed().split(' ').value(0).toInt()];
        m_last = line;
        start = end + 1;
    }
    // Keeps the bytes after the last carriage return, so a request split across two reads counts
    // once.
    m_partial.remove(0, start);
}
