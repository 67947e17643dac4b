/*
 * Keeps an unfinished line in m_partial across feed calls, so a line can arrive in several pieces.
 */
#include "LineFramer.h"

QList<LineFramer::Line> LineFramer::feed(const QByteArray& bytes) {
    QList<Line> lines;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == m_terminator) {
            lines.append({i + 1, m_partial});
            m_partial.clear();
        } else if (c != m_ignored) {
            // On overflow the collected bytes are discarded and collecting starts again from this
            // byte.
            if (m_partial.size() >= kBufferSize)
                m_partial.clear();
            m_partial += c;
        }
    }
    return lines;
}
