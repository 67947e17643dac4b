#pragma once

#include "AuditTrail.h"
#include "HistoryChoice.h"
#include "HistoryFile.h"
#include "HistoryTypes.h"

#include <QHash>
#include <QObject>
#include <QSqlQuery>

#include <memory>

// The service history of this run: visits, the audit trail of set requests, snapshots and procedure
// results, appended to the history file and never changed there. Each record is one short
// transaction on the thread that owns this object, through statements prepared once. A file that
// cannot be opened or written turns the history off for the rest of the run: every record call then
// returns 0 at once, and notice() says why (once, through noticeRaised). Password values (indexes 24
// and 42) are replaced by a mask here, whoever hands them in.
class History : public QObject {
    Q_OBJECT
public:
    explicit History(HistoryChoice choice, QObject* parent = nullptr);
    ~History() override;

    // Opens the file, if not yet tried; every record call does so itself. False while history is off.
    bool open();
    bool isOn() const { return m_state == State::On; }
    // --no-history, or the file failed.
    bool isOff() const { return m_state == State::Disabled || m_state == State::Failed; }
    QString filePath() const { return m_choice.filePath(); }
    // What the user is to be told once (history off, or a damaged file moved aside); empty when
    // nothing went wrong.
    QString notice() const { return m_notice; }

    // Starts a visit of the meter, ending the one open. Returns the visit's number, 0 when off.
    qint64 beginVisit(const VisitStart& start);
    // The open visit when it is of the same meter (same serial number), a new one otherwise: a
    // reconnect to the same meter goes on in its visit, another meter gets its own.
    qint64 visitFor(const VisitStart& start);
    // The farewell: the open visit ends now.
    void endVisit();
    qint64 currentVisit() const { return m_visit; }

    // A value read from the meter: the value held before the next set of that index in this visit.
    void noteRead(int index, const QString& value);
    // Returns the record's sequence number, 0 when nothing was recorded.
    qint64 recordSet(const SetRecord& record);
    // What followed a set recorded as SetOutcome::Sent; a value read back is noted as the index's
    // value. 0 when nothing was recorded.
    qint64 recordFollowUp(const SetFollowUp& followUp);
    qint64 recordSnapshot(SnapshotKind kind, const QList<SnapshotLine>& lines, const QString& fileName = {});
    qint64 recordResult(const QString& procedure, const QJsonObject& figures);

    // The open connection, for reading on this object's thread (HistoryQueries, VerifyTrail); not
    // valid while history is off.
    QSqlDatabase database() const;

signals:
    // History turned off, or a damaged file was moved aside: text is notice().
    void noticeRaised(const QString& text);
    void recorded(qint64 seq);

private:
    enum class State { Unopened, On, Disabled, Failed };
    struct Statements;

    qint64 append(TrailKind kind, const QVariantList& content);
    void fail(const QString& reason);
    void raise(const QString& notice);

    HistoryChoice m_choice;
    State m_state = State::Unopened;
    QString m_notice;
    HistoryConnection m_connection;
    std::unique_ptr<Statements> m_statements;
    qint64 m_visit = 0;
    QString m_visitSerial;
    QHash<int, QString> m_lastRead;
};
