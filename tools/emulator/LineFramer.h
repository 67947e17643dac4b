#pragma once

#include <QByteArray>
#include <QList>

// Cuts a byte stream into lines at a terminator, dropping one other character (the meter frames
// by CR and ignores LF; the voltmeter the other way round). A line that grows past the receive
// buffer is thrown away, as a meter's buffer would overflow.
class LineFramer {
public:
    struct Line {
        qsizetype end; // offset just past the terminator in the bytes fed
        QByteArray text;
    };

    LineFramer(char terminator, char ignored) : m_terminator(terminator), m_ignored(ignored) {}

    QList<Line> feed(const QByteArray& bytes);

private:
    static constexpr qsizetype kBufferSize = 256;
    char m_terminator;
    char m_ignored;
    QByteArray m_partial;
};
