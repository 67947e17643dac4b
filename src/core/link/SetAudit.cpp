/*
 * Parses request and reply lines into letter, index and value to keep the service history's record
 * of sets. An AuditedSet lives for one request: it takes the current HistoryOrigin scope, records
 * the set at its first write, keeps the echo, and at its end records the outcome and passes the
 * set to await(). A later read of the same index through replied() then adds the read-back. Origin
 * ids start at 1, so 0 means no scope.
 */
#include "SetAudit.h"

#include "History.h"
#include "HistoryQueries.h"
#include "Module1.h"

namespace {
// A request or reply as the history reads it: its letter, its index however it is written (leading
// zeros, a blank of SignedNumberText before it) and the value after it.
struct Line {
    QChar letter;
    int index = -1;
    QString value;
};

std::optional<Line> Parse(const QString& text) {
    // A line needs a letter, a blank, then at least one digit after any further blanks. For
    // example, "R 034 12.5\r" gives R, 34 and "12.5", while "R x" fails because the empty digit
    // run does not convert.
    if (text.size() < 3 || text.at(1) != QLatin1Char(' '))
        return std::nullopt;
    qsizetype at = 2;
    while (at < text.size() && text.at(at) == QLatin1Char(' '))
        ++at;
    const qsizetype start = at;
    while (at < text.size() && text.at(at).isDigit())
        ++at;
    bool ok = false;
    const int index = text.mid(start, at - start).toInt(&ok);
    if (!ok)
        return std::nullopt;
    QString value = text.mid(at);
    if (value.endsWith(QLatin1Char('\r')))
        value.chop(1);
    return Line{text.at(0), index, value.trimmed()};
}

// Whether reply answers a request of that letter and index.
std::optional<QString> AnswerTo(QChar letter, int index, const QString& reply) {
    const std::optional<Line> line = Parse(reply);
    if (!line || line->letter != letter || line->index != index)
        return std::nullopt;
    return line->value;
}

SetOutcome Compared(const QString& written, const QString& readBack) {
    return SameSetting(written, readBack) ? SetOutcome::Accepted : SetOutcome::ReadBackDiffers;
}
} // namespace

History* SetAudit::recording() const {
    return m_history && !m_history->isOff() ? m_history : nullptr;
}

QString SetAudit::ValueOf(const QString& line) {
    const std::optional<Line> parsed = Parse(line);
    return parsed ? parsed->value : QString();
}

void SetAudit::replied(const QString& request, const QString& reply) {
    History* history = recording();
    // Only read requests count here, and a reply that does not echo the request's letter and index
    // is ignored entirely.
    if (!history || !request.startsWith(QLatin1Char('R')))
        return;
    const std::optional<Line> read = Parse(request);
    const std::optional<QString> value = read ? AnswerTo(QLatin1Char('R'), read->index, reply) : std::nullopt;
    if (!value)
        return;
    const int index = read->index;
    // First the watcher: a visit it begins starts with this read noted.
    if (m_readWatcher)
        m_readWatcher(index, *value);
    history->noteRead(index, *value);
    // The loop walks backwards so that removeAt leaves the positions still to visit unchanged.
    for (qsizetype i = m_awaiting.size() - 1; i >= 0; --i) {
        const Awaiting& awaiting = m_awaiting.at(i);
        if (awaiting.index == index)
            history->recordFollowUp({awaiting.set, index, Compared(awaiting.written, *value), *value});
        // A set no flow named gets its read-back only from the read right after it.
        if (awaiting.index == index || awaiting.origin == 0)
            m_awaiting.removeAt(i);
    }
}

int SetAudit::beginOrigin(SetOrigin origin, const QString& detail) {
    const int id = m_nextOrigin++;
    m_origins.append({id, origin, detail});
    return id;
}

void SetAudit::endOrigin(int id) {
    // Only this id's entries go, so a scope ending out of order leaves the others open and drops
    // just the sets it still awaited.
    m_origins.removeIf([id](const Origin& origin) { return origin.id == id; });
    m_awaiting.removeIf([id](const Awaiting& awaiting) { return awaiting.origin == id; });
}

SetAudit::Origin SetAudit::current() const {
    return m_origins.isEmpty() ? Origin{0, SetOrigin::Unattributed, {}} : m_origins.constLast();
}

void SetAudit::await(const Awaiting& awaiting) {
    m_awaiting.removeIf([&](const Awaiting& earlier) {
        // At most one unattributed set waits, and never beside another. A new entry drops any
        // earlier one for its index or with origin 0, and, when it is itself unattributed, every
        // earlier one.
        return earlier.index == awaiting.index || earlier.origin == 0 || awaiting.origin == 0;
    });
    m_awaiting.append(awaiting);
}

HistoryOrigin::HistoryOrigin(Module1& module, SetOrigin origin, const QString& detail)
    : m_audit(module.audit()), m_id(m_audit.beginOrigin(origin, detail)) {}

HistoryOrigin::~HistoryOrigin() {
    m_audit.endOrigin(m_id);
}

AuditedSet::AuditedSet(SetAudit& audit, const QString& request) : m_audit(audit) {
    // Anything but a set, or a set while nothing records, leaves m_isSet false, and every later
    // call then does nothing.
    if (!request.startsWith(QLatin1String("S ")) || !audit.recording())
        return;
    m_isSet = true;
    // A request too malformed to read is still recorded, refused, with what it carried.
    const std::optional<Line> line = Parse(request);
    m_index = line ? line->index : -1;
    m_written = line ? line->value : request.mid(2).trimmed();
    // The origin is taken now, so the set keeps it even if its scope ends before this object does.
    m_origin = audit.current();
}

void AuditedSet::sent() {
    // Only the first write records, so a second attempt of the same request adds no new record.
    if (!m_isSet || m_sent)
        return;
    m_sent = true;
    if (History* history = m_audit.recording())
        m_record = record(*history, SetOutcome::Sent);
}

qint64 AuditedSet::record(History& history, SetOutcome outcome) const {
    const QString name = m_audit.m_nameOf && m_index >= 0 ? m_audit.m_nameOf(m_index) : QString();
    return history.recordSet(
        {m_index, name, std::nullopt, m_written, std::nullopt, outcome, m_origin.origin, m_origin.detail});
}

void AuditedSet::answered(const QString& reply) {
    // Each line replaces the previous answer, so a later line that does not echo the index clears
    // an earlier match.
    if (m_isSet && m_index >= 0)
        m_answer = AnswerTo(QLatin1Char('S'), m_index, reply);
}

AuditedSet::~AuditedSet() {
    History* history = m_isSet ? m_audit.recording() : nullptr;
    if (!history)
        return;
    // A set that was never written is recorded as refused, with no follow-up and no read-back.
    if (!m_sent) {
        record(*history, SetOutcome::Refused);
        return;
    }
    // m_record stays 0 when nothing recorded at sent(), so there is nothing to follow up.
    if (m_record == 0)
        return;
    if (m_answer)
        history->recordFollowUp({m_record, m_index, Compared(m_written, *m_answer), m_answer});
    else
        history->recordFollowUp({m_record, m_index, SetOutcome::NoReply, std::nullopt});
    m_audit.await({m_record, m_index, m_written, m_origin.id});
}
