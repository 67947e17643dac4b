/*
 * Turns entries of the link's traffic record into text. Visible escapes raw line bytes. Time,
 * Direction, ReplyTime and Note each render one field of an entry, and Whole joins them into a
 * single line, leaving the empty ones out.
 */
#include "TrafficText.h"

#include <QDateTime>
#include <QStringList>

namespace TrafficText {

QString Visible(const QString& bytes) {
    QString shown;
    // The eight extra characters only leave room for a couple of escapes; the string still grows
    // as needed.
    shown.reserve(bytes.size() + 8);
    for (const QChar c : bytes) {
        const char16_t code = c.unicode();
        if (code == u'\r')
            shown += QLatin1String("<CR>");
        else if (code == u'\n')
            shown += QLatin1String("<LF>");
        else if (code < 0x20 || code >= 0x7f || code == u'<' || code == u'\\')
            shown += QLatin1String("\\x") + QString::number(code, 16).toUpper().rightJustified(2, u'0');
        else
            shown += c;
    }
    return shown;
}

QString Time(qint64 atMs) {
    // fromMSecsSinceEpoch yields local time, so the text is the local time of day; the date is
    // dropped.
    return QDateTime::fromMSecsSinceEpoch(atMs).toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString Direction(TrafficEntry::Kind kind) {
    switch (kind) {
    case TrafficEntry::Kind::Sent:
        return QStringLiteral("TX");
    case TrafficEntry::Kind::Received:
        return QStringLiteral("RX");
    // An event, and any value outside the enumerators, falls through to "--".
    case TrafficEntry::Kind::Event:
        break;
    }
    return QStringLiteral("--");
}

QString Line(const TrafficEntry& entry) {
    return Visible(entry.text);
}

QString ReplyTime(const TrafficEntry& entry) {
    if (entry.replyUs < 0)
        return {};
    // replyUs is in microseconds, and a negative value means the entry has no reply time: 28417
    // becomes 28.417, printed with one decimal as "28.4 ms".
    return QStringLiteral("%1 ms").arg(entry.replyUs / 1000.0, 0, 'f', 1);
}

QString Note(TrafficNote note) {
    switch (note) {
    case TrafficNote::None:
        return {};
    case TrafficNote::SecondAttempt:
        return QStringLiteral("second attempt");
    case TrafficNote::Discarded:
        return QStringLiteral("discarded");
    case TrafficNote::NoReply:
        return QStringLiteral("no reply within 200 ms");
    case TrafficNote::EchoMismatch:
        return QStringLiteral("echo mismatch");
    case TrafficNote::Failed:
        return QStringLiteral("failed after two attempts");
    case TrafficNote::Refused:
        return QStringLiteral("not sent: not a valid request");
    case TrafficNote::NotWritten:
        return QStringLiteral("not sent: the port is not open");
    case TrafficNote::PortLost:
        return QStringLiteral("port lost");
    case TrafficNote::PortRestored:
        return QStringLiteral("port restored");
    case TrafficNote::Farewell:
        return QStringLiteral("farewell");
    case TrafficNote::PortClosed:
        return QStringLiteral("port closed");
    }
    // Reached only for a value that matches none of the enumerators.
    return {};
}

QString Note(const TrafficEntry& entry) {
    const QString note = Note(entry.note);
    // A count of 3 with a discarded note gives "discarded (3 requests)"; a count of 0 or 1 gives
    // the bare note.
    return entry.count > 1 ? QStringLiteral("%1 (%2 requests)").arg(note).arg(entry.count) : note;
}

QString Whole(const TrafficEntry& entry) {
    QStringList fields{Time(entry.atMs), Direction(entry.kind)};
    // Time and direction are always kept; only these three may be left out when empty.
    for (const QString& field : {Line(entry), ReplyTime(entry), Note(entry)})
        if (!field.isEmpty())
            fields.append(field);
    return fields.join(QLatin1String("  "));
}

} // namespace TrafficText
