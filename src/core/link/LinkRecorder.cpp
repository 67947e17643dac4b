#include "LinkRecorder.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace {
// A request or reply naming a password index: the access password (24) or the user password (42),
// with or without leading zeros, with any number of blanks as the meter skips them.
const QRegularExpression& SecretIndex() {
    static const QRegularExpression pattern(QStringLiteral("[RS] +0*(?:24|42)(?![0-9])"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool IsLineEnd(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Where the value after position from ends: at the line's end for what was received, at the final CR
// for a request (a refused one may carry a CR inside, and what follows it is still the value).
qsizetype ValueEnd(const QString& text, qsizetype from, bool request) {
    if (request)
        return text.endsWith(QLatin1Char('\r')) ? text.size() - 1 : text.size();
    const auto end = std::find_if(text.begin() + from, text.end(), IsLineEnd);
    return end - text.begin();
}

QString Masked(const QString& text, bool* matched, bool request) {
    QString masked;
    qsizetype copied = 0;
    bool any = false;
    for (auto it = SecretIndex().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() < copied)
            continue; // inside a value already masked
        any = true;
        const qsizetype valueStart = match.capturedEnd();
        const qsizetype valueEnd = ValueEnd(text, valueStart, request);
        masked += QStringView(text).mid(copied, valueStart - copied);
        if (valueEnd > valueStart) {
            if (text.at(valueStart) == QLatin1Char(' '))
                masked += QLatin1Char(' ');
            masked += QLatin1String(LinkRecorder::kMask);
        }
        copied = std::max(valueStart, valueEnd);
    }
    if (matched)
        *matched = any;
    if (!any)
        return text;
    masked += QStringView(text).mid(copied);
    return masked;
}
} // namespace

LinkRecorder::LinkRecorder(QObject* parent) : QObject(parent) {
    m_clock.start();
    // The pattern's compilation (most of a millisecond) happens here, at start-up, rather than
    // inside the first exchange.
    SecretIndex().optimize();
}

QString LinkRecorder::MaskSecrets(const QString& line, bool* matched) {
    return Masked(line, matched, false);
}

int LinkRecorder::LineIndex(const QString& line) {
    if (line.size() < 3 || !line.at(0).isLetter() || line.at(1) != QLatin1Char(' '))
        return -1;
    qsizetype at = 1;
    while (at < line.size() && line.at(at) == QLatin1Char(' '))
        ++at;
    int index = -1;
    for (; at < line.size() && line.at(at).isDigit() && index < 10000; ++at)
        index = std::max(index, 0) * 10 + line.at(at).digitValue();
    return std::min(index, 9999);
}

void LinkRecorder::sent(const QString& bytes, TrafficNote note) {
    if (!m_enabled)
        return;
    bool secret = false;
    QString text = Masked(bytes, &secret, true);
    m_secretReply = secret;
    m_lastIndex = LineIndex(bytes);
    m_awaiting = true;
    m_sentNs = m_clock.nsecsElapsed();
    push(TrafficEntry::Kind::Sent, note, m_lastIndex, std::move(text));
}

void LinkRecorder::received(const QString& bytes, TrafficNote note) {
    if (!m_enabled)
        return;
    bool named = false;
    QString text = Masked(bytes, &named, false);
    // The answer to a password request carries the password even when noise has garbled its echo.
    if (m_secretReply && !named) {
        const auto end = std::find_if(text.cbegin(), text.cend(), IsLineEnd);
        text = QLatin1String(kMask) + text.mid(end - text.cbegin());
    }
    qint32 replyUs = -1;
    if (m_awaiting && note == TrafficNote::None) {
        replyUs = qint32(std::min<qint64>((m_clock.nsecsElapsed() - m_sentNs) / 1000, INT32_MAX));
        m_awaiting = false;
    }
    push(TrafficEntry::Kind::Received, note, m_lastIndex >= 0 ? m_lastIndex : LineIndex(bytes),
         std::move(text), replyUs);
}

void LinkRecorder::requestEvent(TrafficNote note, const QString& request) {
    if (!m_enabled)
        return;
    // A time-out counts only for a request that went out and got no line; a late line then answers
    // nothing.
    if (note == TrafficNote::NoReply && !m_awaiting)
        return;
    if (note == TrafficNote::NoReply || note == TrafficNote::NotWritten || note == TrafficNote::Refused)
        m_awaiting = false;
    if (m_counting && (note == TrafficNote::NotWritten || note == TrafficNote::Failed)) {
        // One more request the closed port refused; the failure of its exchange says nothing new.
        if (note == TrafficNote::NotWritten) {
            ++m_ring[size_t((m_total - 1) % kCapacity)].count;
            emit recorded();
        }
        return;
    }
    if (request.isEmpty())
        push(TrafficEntry::Kind::Event, note, m_lastIndex, {});
    else
        push(TrafficEntry::Kind::Event, note, LineIndex(request), Masked(request, nullptr, true));
}

void LinkRecorder::linkEvent(TrafficNote note) {
    if (!m_enabled)
        return;
    push(TrafficEntry::Kind::Event, note, -1, {});
}

void LinkRecorder::push(TrafficEntry::Kind kind, TrafficNote note, int index, QString text, qint32 replyUs) {
    TrafficEntry entry{
        QDateTime::currentMSecsSinceEpoch(), kind, note, qint16(index), replyUs, 1, std::move(text)};
    if (m_ring.size() < size_t(kCapacity))
        m_ring.push_back(std::move(entry));
    else
        m_ring[size_t(m_total % kCapacity)] = std::move(entry);
    ++m_total;
    m_counting = kind == TrafficEntry::Kind::Event && note == TrafficNote::NotWritten;
    emit recorded();
}
