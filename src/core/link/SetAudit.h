#pragma once

#include "HistoryTypes.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class History;
class Module1;

// The service history's view of the link. Module1 hands it every request it sends and every line
// that answers one, so no window or procedure can send a set request past it: each set is recorded
// as it leaves the link (or as the link refuses it), under the origin its flow named; the meter's
// answer and the flow's later read of the same index follow as entries of their own, so that a set
// stays recorded whatever happens after it left. Every read answered is noted as the value the
// meter holds, the "before" of the next set of that index.
class SetAudit {
public:
    void setHistory(History* history) { m_history = history; }
    History* history() const { return m_history; }
    // The history while it records: set and on.
    History* recording() const;
    // The parameter's name for a record (the main window's parameter table, once built).
    void setNames(std::function<QString(int index)> nameOf) { m_nameOf = std::move(nameOf); }
    // Called with every read answered while the history records (the visit's start watches for the
    // serial number).
    void setReadWatcher(std::function<void(int index, const QString& value)> watcher) {
        m_readWatcher = std::move(watcher);
    }

    // A read request's reply line (without its CR): noted when it answers that request, and taken
    // as the read-back of a set of its index still awaiting one.
    void replied(const QString& request, const QString& reply);

    // The origin of the sets sent from now until endOrigin(id); see HistoryOrigin.
    int beginOrigin(SetOrigin origin, const QString& detail);
    void endOrigin(int id);

    // The value a request or a reply carries: the text after the blank that ends its index.
    static QString ValueOf(const QString& line);

private:
    friend class AuditedSet;
    struct Origin {
        int id;
        SetOrigin origin;
        QString detail;
    };
    // A set answered or ended whose index the flow may still read back.
    struct Awaiting {
        qint64 set;
        int index;
        QString written;
        int origin; // the scope it belongs to; 0 when no scope named one
    };

    Origin current() const;
    void await(const Awaiting& awaiting);

    History* m_history = nullptr;
    std::function<QString(int)> m_nameOf;
    std::function<void(int, const QString&)> m_readWatcher;
    QList<Origin> m_origins; // in the order begun; the last still open is the current one
    QList<Awaiting> m_awaiting;
    int m_nextOrigin = 1;
};

// What made the set requests sent while it lives: a flow names itself around its exchanges. Scopes
// nest as the flows do (a flow that runs inside another's wait); one that ends out of order takes
// only its own name away. Sets sent under no scope are recorded as not attributed.
class HistoryOrigin {
public:
    HistoryOrigin(Module1& module, SetOrigin origin, const QString& detail = {});
    ~HistoryOrigin();
    HistoryOrigin(const HistoryOrigin&) = delete;
    HistoryOrigin& operator=(const HistoryOrigin&) = delete;

private:
    SetAudit& m_audit;
    int m_id;
};

// One request through the link, from its first attempt to its end; nothing for a read or while no
// history records. The set is recorded as sent at its first write; the end records the answer, no
// reply, or (never written) a refusal.
class AuditedSet {
public:
    AuditedSet(SetAudit& audit, const QString& request);
    ~AuditedSet();
    AuditedSet(const AuditedSet&) = delete;
    AuditedSet& operator=(const AuditedSet&) = delete;

    // The request was written to the port.
    void sent();
    // A line arrived for it; taken as its answer when it echoes the set's index.
    void answered(const QString& reply);

private:
    qint64 record(History& history, SetOutcome outcome) const;

    SetAudit& m_audit;
    bool m_isSet = false;
    int m_index = -1;
    QString m_written;
    SetAudit::Origin m_origin;
    qint64 m_record = 0;
    bool m_sent = false;
    std::optional<QString> m_answer;
};
