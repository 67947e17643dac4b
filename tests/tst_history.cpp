// The service history's core: the file (mode, WAL, schema version), visits, the audit trail's
// records and their masked passwords, the chain that finds a record changed, removed or put in
// outside the tool (also through kz9-service --verify-history), a file that cannot be used or is
// no database, two writers at once, and records that outlive a killed writer.
#include "AuditTrail.h"
#include "History.h"
#include "HistoryQueries.h"
#include "HistorySchema.h"
#include "VerifyHistoryCommand.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {
// When this is the first argument, main runs WriteHistoryHelper instead of the tests.
// twoWritersLoseNothing and recordsOutliveAKilledWriter start the test executable itself this way.
const QString kHelperMode = QStringLiteral("--write-history");

// Builds a visit start from the meter (serial, model and a JSON object of other fields), a tool
// version, a port and a technician. Two calls with one serial give equal fields, which
// aNewSerialStartsANewVisit relies on.
VisitStart Visit(const QString& serial, const QString& model = QStringLiteral("KZ9 Vs 4.12 rev B")) {
    return {{serial, model, QJsonObject{{QStringLiteral("cal_date"), QStringLiteral("03/15/2026")}}},
            QStringLiteral("1.1.0"),
            QStringLiteral("COM1 (/dev/ttyUSB0)"),
            QStringLiteral("A. Technician")};
}

// The name is derived from the index: Set(29, ...) is named "index 29", as the expected fields in
// recordsCarryTheirFields show.
SetRecord Set(int index, const QString& written, std::optional<QString> readBack,
              SetOrigin origin = SetOrigin::Edit, SetOutcome outcome = SetOutcome::Accepted) {
    SetRecord record;
    record.index = index;
    record.name = QStringLiteral("index %1").arg(index);
    record.written = written;
    record.readBack = std::move(readBack);
    record.origin = origin;
    record.outcome = outcome;
    return record;
}

// Returns the permission bits of the path masked with 0777, or -1 when stat fails, so a missing
// file never equals 0600.
int Mode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// A connection of the test's own, as any SQLite tool outside the tool would have.
class OutsideConnection {
public:
    // An open failure is recorded through QVERIFY2, which returns from the constructor early.
    explicit OutsideConnection(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    }
    // Every instance uses the one connection name kName, so the tests keep only one alive at a
    // time and remove it on destruction.
    ~OutsideConnection() {
        QSqlDatabase::database(kName, false).close();
        QSqlDatabase::removeDatabase(kName);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(kName, false); }
    // Returns whether the statement ran, and fills in the driver's error text when asked for it.
    bool run(const QString& sql, QString* error = nullptr) const {
        QSqlQuery query(db());
        const bool ok = query.exec(sql);
        if (!ok && error)
            *error = query.lastError().text();
        return ok;
    }
    // The first column of the first row, or an invalid QVariant when the query fails or returns no
    // rows.
    QVariant value(const QString& sql) const {
        QSqlQuery query(db());
        return query.exec(sql) && query.next() ? query.value(0) : QVariant();
    }

private:
    static inline const QString kName = QStringLiteral("outside");
};

// Checks the file through a separate HistoryConnection. If it cannot be opened, the result is not
// intact, with 0 entries, firstBad -1 and the open error as the problem.
TrailCheck Verified(const QString& path) {
    HistoryConnection connection;
    QString error;
    if (!connection.open(path, true, &error))
        return {false, 0, -1, error};
    return VerifyTrail(connection.database());
}

// A history of one visit: the visit (1), four sets (2 to 5), a snapshot (6), a result (7) and the
// visit's end (8).
void WriteSampleHistory(const QString& path) {
    // noteRead adds no record. It only supplies the "before" of the next set of index 29, which
    // the record numbers above and the expected fields in recordsCarryTheirFields bear out.
    History history(HistoryChoice{false, path});
    history.beginVisit(Visit(QStringLiteral("KZ9-004711")));
    history.noteRead(29, QStringLiteral("1.500000"));
    history.recordSet(Set(29, QStringLiteral("2.5"), QStringLiteral("2.500000")));
    history.recordSet(Set(64, QStringLiteral("1"), QStringLiteral("1"), SetOrigin::List));
    // Sent without a read-back and with no reply, so its read-back stays empty.
    history.recordSet(Set(101, QStringLiteral("0.85"), std::nullopt, SetOrigin::Curve, SetOutcome::NoReply));
    SetRecord recall = Set(25, QStringLiteral("150.000000"), QStringLiteral("150.000000"), SetOrigin::Recall);
    // A comma and quotes in the detail exercise the CSV quoting checked in
    // snapshotsCompareAndVisitsExportAsCsv.
    recall.originDetail = QStringLiteral("/home/tech/plant 3, line \"A\".cfg");
    history.recordSet(recall);
    // Index 26 has no value, which the snapshot comparison later shows as "-".
    history.recordSnapshot(
        SnapshotKind::AsLeft,
        {{22, QStringLiteral("2")}, {25, QStringLiteral("150.000000")}, {26, std::nullopt}});
    history.recordResult(QStringLiteral("zero check"),
                         QJsonObject{{QStringLiteral("zero"), 0.012}, {QStringLiteral("span"), 99.87}});
    history.endVisit();
}

// Runs the service program built at KZ9_SERVICE_PATH and returns its exit code, or -1 when it runs
// past 30 s or crashes. Standard output is read only after it has finished.
int RunService(const QStringList& arguments, QString* output = nullptr) {
    QProcess service;
    service.start(QStringLiteral(KZ9_SERVICE_PATH), arguments);
    if (!service.waitForFinished(30000))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(service.readAllStandardOutput());
    return service.exitStatus() == QProcess::NormalExit ? service.exitCode() : -1;
}

// The helper process: begins a visit of SERIAL in the history at PATH, waits for a line on its input
// when asked, records COUNT sets, says "recorded", and then either leaves or (hold) waits to be killed.
int WriteHistoryHelper(const QStringList& args) {
    // Argument 0 is the program and 1 the helper mode; 2 to 4 are path, count and serial. The
    // flags may appear anywhere, and a missing count reads as 0.
    const QString path = args.value(2);
    const int count = args.value(3).toInt();
    const QString serial = args.value(4);
    const bool wait = args.contains(QStringLiteral("wait"));
    const bool hold = args.contains(QStringLiteral("hold"));
    History history(HistoryChoice{false, path});
    // A visit id of 0 means the history could not be used. The notice goes to stderr, where the
    // parent prints it on a non-zero exit: 3 for the visit, 4 for a set.
    if (history.beginVisit(Visit(serial)) == 0) {
        std::fprintf(stderr, "%s\n", qPrintable(history.notice()));
        return 3;
    }
    std::string line;
    // Blocks until the parent writes a line, so several helpers that have each begun their visit
    // start recording together.
    if (wait)
        std::getline(std::cin, line);
    for (int i = 0; i < count; ++i) {
        // Each set writes and reads back its loop number as text. Set i is "i", so the third of
        // three is "2".
        if (history.recordSet(Set(29, QString::number(i), QString::number(i))) == 0)
            return 4;
    }
    // Printed and flushed only after every set succeeded; the parent compares the output exactly
    // and uses its arrival as the signal that the sets are written.
    std::printf("recorded\n");
    std::fflush(stdout);
    if (hold)
        std::getline(std::cin, line); // the test kills the process meanwhile
    return 0;
}
} // namespace

class TestHistory : public QObject {
    Q_OBJECT

private slots:
    void fileIsOwnerOnlyWalAtThePresentVersion();
    void fileOfALaterVersionIsLeftAlone();
    void firstVersionFileGainsFollowUps();
    void aNewSerialStartsANewVisit();
    void recordsCarryTheirFields();
    void noPasswordReachesTheFile();
    void snapshotsCompareAndVisitsExportAsCsv();
    void tamperIsFound_data();
    void tamperIsFound();
    void verifyCommandExitCodes_data();
    void verifyCommandExitCodes();
    void unusableFileTurnsHistoryOff_data();
    void unusableFileTurnsHistoryOff();
    void lockedPastTheTimeOutTurnsHistoryOff();
    void garbageFileIsMovedAside();
    void twoWritersLoseNothing();
    void recordsOutliveAKilledWriter();
};

void TestHistory::fileIsOwnerOnlyWalAtThePresentVersion() {
    QTemporaryDir dir;
    // The file lies in a folder that does not exist yet; beginVisit has to create it for the mode
    // checks below to find the file.
    const QString path = dir.filePath(QStringLiteral("sub/history.sqlite"));
    History history(HistoryChoice{false, path});
    // Constructing a History touches nothing on disk.
    QVERIFY(!QFile::exists(path)); // nothing is made before the first record
    QVERIFY(history.beginVisit(Visit(QStringLiteral("KZ9-1"))) > 0);
    QVERIFY(history.isOn());
    QCOMPARE(history.notice(), QString());
    // Both the database and its WAL journal allow access by the owner only.
    QCOMPARE(Mode(path), 0600);
    QCOMPARE(Mode(path + QStringLiteral("-wal")), 0600);
    {
        OutsideConnection outside(path);
        QCOMPARE(outside.value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        QCOMPARE(outside.value(QStringLiteral("PRAGMA user_version")).toInt(), HistorySchemaVersion());
        QCOMPARE(outside.value(QStringLiteral("SELECT COUNT(*) FROM visits")).toInt(), 1);
    }

    // An empty file of an older version is brought up to date.
    const QString older = dir.filePath(QStringLiteral("older.sqlite"));
    { QFile(older).open(QIODevice::WriteOnly); }
    // A zero-byte file is taken as an older, empty database: open() succeeds and sets the present
    // schema version.
    History reopened(HistoryChoice{false, older});
    QVERIFY(reopened.open());
    OutsideConnection again(older);
    QCOMPARE(again.value(QStringLiteral("PRAGMA user_version")).toInt(), HistorySchemaVersion());
}

void TestHistory::fileOfALaterVersionIsLeftAlone() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    {
        OutsideConnection outside(path);
        QVERIFY(outside.run(QStringLiteral("CREATE TABLE future (x)")));
        QVERIFY(outside.run(QStringLiteral("PRAGMA user_version = %1").arg(HistorySchemaVersion() + 1)));
    }
    History history(HistoryChoice{false, path});
    // A file of a later schema version is not opened: history turns off with a notice, and the
    // outside checks below show the version unchanged and no visits table added.
    QVERIFY(!history.open());
    QVERIFY(history.isOff());
    QVERIFY2(history.notice().contains(QStringLiteral("newer version of the tool")),
             qPrintable(history.notice()));
    OutsideConnection outside(path);
    QCOMPARE(outside.value(QStringLiteral("PRAGMA user_version")).toInt(), HistorySchemaVersion() + 1);
    QCOMPARE(
        outside.value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'visits'")).toInt(), 0);
}

// A file the first version wrote keeps its records and takes follow-ups of sets, which fold into
// their set: its outcome is the latest follow-up's, its read-back the latest one given, masked.
void TestHistory::firstVersionFileGainsFollowUps() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    WriteSampleHistory(path);
    {
        OutsideConnection outside(path);
        // Dropping the follow-up table and setting version 1 makes the sample look like a file
        // written by the first version.
        QVERIFY(outside.run(QStringLiteral("DROP TABLE set_follow_ups")));
        QVERIFY(outside.run(QStringLiteral("PRAGMA user_version = 1")));
    }
    History history(HistoryChoice{false, path});
    // beginVisit upgrades the file to the present version, as the block below checks.
    const qint64 visit = history.beginVisit(Visit(QStringLiteral("KZ9-004711")));
    QVERIFY(visit > 0);
    {
        OutsideConnection outside(path);
        QCOMPARE(outside.value(QStringLiteral("PRAGMA user_version")).toInt(), HistorySchemaVersion());
    }
    history.noteRead(29, QStringLiteral("2.500000"));
    const qint64 cutoff =
        history.recordSet(Set(29, QStringLiteral(".7"), std::nullopt, SetOrigin::Edit, SetOutcome::Sent));
    const qint64 login = history.recordSet(
        Set(24, QStringLiteral("Xq9Lp2Zt"), std::nullopt, SetOrigin::Login, SetOutcome::Sent));
    const qint64 silent =
        history.recordSet(Set(40, QStringLiteral(".3"), std::nullopt, SetOrigin::Edit, SetOutcome::Sent));
    QVERIFY(cutoff > 0 && login > 0 && silent > 0);
    // cutoff gets three follow-ups: Accepted with 0.7, ReadBackDiffers with 0.6, and NoReply with
    // none. Folded together, its outcome is the last one (NoReply) and its read-back the last one
    // given (0.600000).
    QVERIFY(history.recordFollowUp({cutoff, 29, SetOutcome::Accepted, QStringLiteral("0.700000")}) > 0);
    QVERIFY(history.recordFollowUp({cutoff, 29, SetOutcome::ReadBackDiffers, QStringLiteral("0.600000")}) >
            0);
    // The login's follow-up read-back is stored masked as "****".
    QVERIFY(history.recordFollowUp({login, 24, SetOutcome::Accepted, QStringLiteral("Xq9Lp2Zt")}) > 0);
    QVERIFY(history.recordFollowUp({cutoff, 29, SetOutcome::NoReply, std::nullopt}) > 0);

    const QList<SetEntry> sets = HistoryQueries(history.database()).setsOf(visit);
    QCOMPARE(sets.size(), 3);
    // "before" comes from the noteRead of 2.500000 for index 29.
    QCOMPARE(sets[0].record.before, std::optional<QString>(QStringLiteral("2.500000")));
    QCOMPARE(sets[0].record.readBack, std::optional<QString>(QStringLiteral("0.600000")));
    QCOMPARE(sets[0].record.outcome, SetOutcome::NoReply);
    QCOMPARE(sets[1].record.readBack, std::optional<QString>(QStringLiteral("****")));
    QCOMPARE(sets[1].record.outcome, SetOutcome::Accepted);
    QCOMPARE(sets[2].record.readBack, std::nullopt); // nothing followed: as it left the link
    QCOMPARE(sets[2].record.outcome, SetOutcome::Sent);
    // The read-back is what the meter holds: the before of the next set of the index.
    history.recordSet(Set(29, QStringLiteral(".8"), std::nullopt, SetOrigin::Edit, SetOutcome::Sent));
    QCOMPARE(HistoryQueries(history.database()).setsOf(visit, {29, {}}).last().record.before,
             std::optional<QString>(QStringLiteral("0.600000")));
    const TrailCheck check = VerifyTrail(history.database());
    QVERIFY2(check.intact, qPrintable(check.problem));
    // 17 entries: the sample's 8, the new visit 1, three sets, four follow-ups each counted as a
    // record, and the last set 1.
    QCOMPARE(check.entries, qint64(8 + 1 + 3 + 4 + 1));
}

void TestHistory::aNewSerialStartsANewVisit() {
    QTemporaryDir dir;
    History history(HistoryChoice{false, dir.filePath(QStringLiteral("history.sqlite"))});
    // visitFor reuses the open visit for the same serial. A different serial ends it and starts a
    // visit with a higher id.
    const qint64 first = history.visitFor(Visit(QStringLiteral("KZ9-1")));
    QVERIFY(first > 0);
    QCOMPARE(history.visitFor(Visit(QStringLiteral("KZ9-1"))), first); // a reconnect to the same meter
    const qint64 second =
        history.visitFor(Visit(QStringLiteral("KZ9-2"), QStringLiteral("KZ9 S 4.12 rev B")));
    QVERIFY(second > first);
    // endVisit leaves no current visit, which reads as 0.
    history.endVisit();
    QCOMPARE(history.currentVisit(), qint64(0));
    // After an end, beginVisit of the same serial starts a new visit rather than reusing the
    // first.
    const qint64 third = history.beginVisit(Visit(QStringLiteral("KZ9-1")));

    HistoryQueries queries(history.database());
    const QList<MeterSummary> meters = queries.meters();
    QCOMPARE(meters.size(), 2);
    QCOMPARE(meters[0].serial, QStringLiteral("KZ9-1"));
    QCOMPARE(meters[0].visits, 2);
    QCOMPARE(meters[1].serial, QStringLiteral("KZ9-2"));
    QCOMPARE(meters[1].model, QStringLiteral("KZ9 S 4.12 rev B"));
    QCOMPARE(meters[1].visits, 1);

    const QList<VisitSummary> visits = queries.visitsOf(QStringLiteral("KZ9-1"));
    QCOMPARE(visits.size(), 2);
    // visitsOf lists the newest visit first: third, still open, then first.
    QCOMPARE(visits[0].visit, third);
    QVERIFY(!visits[0].endedMs);
    QCOMPARE(visits[1].visit, first);
    // The first visit was given an end time when KZ9-2 arrived.
    QVERIFY(visits[1].endedMs && *visits[1].endedMs >= visits[1].startedMs); // ended by the new serial
    const VisitStart expected = Visit(QStringLiteral("KZ9-1"));
    QCOMPARE(visits[1].start.meter.model, expected.meter.model);
    QCOMPARE(visits[1].start.meter.other, expected.meter.other);
    QCOMPARE(visits[1].start.toolVersion, expected.toolVersion);
    QCOMPARE(visits[1].start.port, expected.port);
    QCOMPARE(visits[1].start.technician, expected.technician);
    // The second visit was ended by endVisit.
    QVERIFY(queries.visit(second)->endedMs);
}

void TestHistory::recordsCarryTheirFields() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    WriteSampleHistory(path);
    History history(HistoryChoice{false, path});
    QVERIFY(history.open());
    HistoryQueries queries(history.database());
    // Visit 1 is the sample's only visit; its sets are records 2 to 5.
    const QList<SetEntry> sets = queries.setsOf(1);
    QCOMPARE(sets.size(), 4);
    const auto fields = [](const SetEntry& e) {
        const SetRecord& r = e.record;
        return QStringList{QString::number(e.seq),
                           QString::number(r.index),
                           r.name,
                           r.before.value_or("(none)"),
                           r.written,
                           r.readBack.value_or("(none)"),
                           OutcomeText(r.outcome),
                           OriginText(r.origin),
                           r.originDetail};
    };
    // Only the first set has a "before", from noteRead; the other indexes were never read in this
    // visit.
    QCOMPARE(fields(sets[0]),
             (QStringList{"2", "29", "index 29", "1.500000", "2.5", "2.500000", "accepted", "edit", ""}));
    QCOMPARE(fields(sets[1]),
             (QStringList{"3", "64", "index 64", "(none)", "1", "1", "accepted", "list", ""}));
    QCOMPARE(fields(sets[2]),
             (QStringList{"4", "101", "index 101", "(none)", "0.85", "(none)", "no reply", "curve", ""}));
    QCOMPARE(fields(sets[3]), (QStringList{"5", "25", "index 25", "(none)", "150.000000", "150.000000",
                                           "accepted", "recall", "/home/tech/plant 3, line \"A\".cfg"}));

    // The next set of an index starts from what the meter was last seen to hold in this visit.
    history.beginVisit(Visit(QStringLiteral("KZ9-004711")));
    const qint64 visit = history.currentVisit();
    // The chain of befores: noteRead gives 1.0 to the first set. Its read-back 2.000000 is the
    // second's before, and the second's read-back, though it differs from what was written, is the
    // third's. The refused third has no read-back, and its written "4\r" is kept verbatim.
    history.noteRead(29, QStringLiteral("1.0"));
    history.recordSet(Set(29, QStringLiteral("2"), QStringLiteral("2.000000")));
    history.recordSet(Set(29, QStringLiteral("3"), QStringLiteral("2.000000"), SetOrigin::Edit,
                          SetOutcome::ReadBackDiffers));
    history.recordSet(Set(29, QStringLiteral("4\r"), std::nullopt, SetOrigin::Edit, SetOutcome::Refused));
    // A filter of index 29 with no origin returns every set of 29 in the visit.
    const QList<SetEntry> later = queries.setsOf(visit, {29, std::nullopt});
    QCOMPARE(later.size(), 3);
    QCOMPARE(later[0].record.before, QStringLiteral("1.0"));
    QCOMPARE(later[1].record.before, QStringLiteral("2.000000"));
    QCOMPARE(later[2].record.before, QStringLiteral("2.000000"));
    QCOMPARE(later[2].record.outcome, SetOutcome::Refused);
    QCOMPARE(later[2].record.written, QStringLiteral("4\r"));

    // Each part of the filter is either empty or must match: origin Recall alone finds one set,
    // while index 64 with origin Curve finds none.
    QCOMPARE(queries.setsOf(1, {std::nullopt, SetOrigin::Recall}).size(), 1);
    QCOMPARE(queries.setsOf(1, {64, SetOrigin::Curve}).size(), 0);
    const QList<ResultEntry> results = queries.resultsOf(1);
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].procedure, QStringLiteral("zero check"));
    QCOMPARE(results[0].figures.value(QStringLiteral("span")).toDouble(), 99.87);
    QVERIFY(VerifyTrail(history.database()).intact);
}

void TestHistory::noPasswordReachesTheFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    const QStringList secrets{QStringLiteral("731942"), QStringLiteral("864209"), QStringLiteral("550173"),
                              QStringLiteral("902611")};
    History history(HistoryChoice{false, path});
    history.beginVisit(Visit(QStringLiteral("KZ9-1")));
    history.noteRead(42, secrets[0]);
    history.recordSet(Set(24, secrets[1], std::nullopt, SetOrigin::Login));
    SetRecord change = Set(42, secrets[2], secrets[2]);
    change.before = secrets[0];
    history.recordSet(change);
    history.recordSnapshot(SnapshotKind::SavedToFile, {{42, secrets[3]}, {43, QStringLiteral("9600")}},
                           QStringLiteral("meter.cfg"));

    // The file and its journal as they lie on the disk while the tool runs.
    QByteArray bytes;
    // The WAL file is read as well, since recent pages may sit there rather than in the main file
    // while the tool runs.
    for (const QString& name : {path, path + QStringLiteral("-wal")}) {
        QFile file(name);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        bytes += file.readAll();
    }
    // The value at index 43 does appear, so the scan does see snapshot contents, and the absence
    // checks below are meaningful.
    QVERIFY(bytes.contains("9600")); // what is not a password is there
    for (const QString& secret : secrets)
        QVERIFY2(!bytes.contains(secret.toLatin1()), qPrintable(secret));

    HistoryQueries queries(history.database());
    // The login at 24 and the set of 42 read back masked: "****" in place of the written value,
    // the before and the read-back.
    const QList<SetEntry> sets = queries.setsOf(history.currentVisit());
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets[0].record.written, QStringLiteral("****"));
    QCOMPARE(sets[1].record.before, QStringLiteral("****"));
    QCOMPARE(sets[1].record.readBack, QStringLiteral("****"));
    QCOMPARE(queries.snapshotsOf(QStringLiteral("KZ9-1")).at(0).lines.at(0).value, QStringLiteral("****"));
}

void TestHistory::snapshotsCompareAndVisitsExportAsCsv() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    WriteSampleHistory(path);
    History history(HistoryChoice{false, path});
    history.visitFor(Visit(QStringLiteral("KZ9-004711")));
    history.recordSnapshot(SnapshotKind::AsFound, {{22, QStringLiteral("2")},
                                                   {25, QStringLiteral("150")},
                                                   {26, QStringLiteral("7")},
                                                   {27, QStringLiteral("1.0")}});
    HistoryQueries queries(history.database());
    const QList<SnapshotEntry> snapshots = queries.snapshotsOf(QStringLiteral("KZ9-004711"));
    QCOMPARE(snapshots.size(), 2);
    QCOMPARE(snapshots[0].kind, SnapshotKind::AsLeft);
    QCOMPARE(snapshots[1].kind, SnapshotKind::AsFound);
    // Row by row: 22 is equal; 25 is 150.000000 against 150, equal as a setting; 26 has no value
    // against 7; 27 is absent from the first snapshot against 1.0. That gives 2 differing rows.
    const SnapshotDifference difference = CompareSnapshots(snapshots[0], snapshots[1]);
    QStringList rows;
    for (const SnapshotRow& row : difference.rows)
        rows << QStringLiteral("%1 %2 %3%4")
                    .arg(row.index)
                    .arg(row.first.value_or("-"), row.second.value_or("-"), row.differs ? " *" : "");
    // 150.000000 and 150 are one setting; an index without an answer differs from one with a value.
    QCOMPARE(rows, (QStringList{"22 2 2", "25 150.000000 150", "26 - 7 *", "27 - 1.0 *"}));
    QCOMPARE(difference.differing, 2);

    const QList<SetEntry> sets = queries.setsOf(1);
    // Set times are shown in local time to the millisecond, as the CSV is expected to contain
    // them.
    const auto time = [&](int i) {
        return QDateTime::fromMSecsSinceEpoch(sets[i].atMs)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    };
    // The CSV has CRLF line ends and empty fields for missing values. The detail field is quoted
    // because it holds a comma and quotes, with its inner quotes doubled.
    const QString expected =
        QStringLiteral("Time,Index,Parameter,Before,Written,Read back,Outcome,Origin,Detail\r\n") + time(0) +
        QStringLiteral(",29,index 29,1.500000,2.5,2.500000,accepted,edit,\r\n") + time(1) +
        QStringLiteral(",64,index 64,,1,1,accepted,list,\r\n") + time(2) +
        QStringLiteral(",101,index 101,,0.85,,no reply,curve,\r\n") + time(3) +
        QStringLiteral(",25,index 25,,150.000000,150.000000,accepted,recall,\"/home/tech/plant 3, line "
                       "\"\"A\"\".cfg\"\r\n");
    QCOMPARE(queries.visitCsv(1), expected);
    const QString csv = dir.filePath(QStringLiteral("visit.csv"));
    QString error;
    // The exported file holds the same text in UTF-8. A target in a missing folder fails and gives
    // an error text.
    QVERIFY(queries.exportVisitCsv(1, csv, &error));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), expected);
    QVERIFY(!queries.exportVisitCsv(1, dir.filePath(QStringLiteral("missing/visit.csv")), &error));
    QVERIFY(!error.isEmpty());
}

void TestHistory::tamperIsFound_data() {
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<qint64>("firstBad");
    // Each row lists SQL run by an outside connection on the sample history, and the sequence
    // number of the first record the check must report.
    const auto row = [](const char* name, QStringList statements, qint64 firstBad) {
        QTest::newRow(name) << statements << firstBad;
    };
    row("value written changed", {"UPDATE set_records SET value_written = '9.9' WHERE seq = 3"}, 3);
    row("read-back taken away", {"UPDATE set_records SET value_read_back = NULL WHERE seq = 2"}, 2);
    row("outcome changed", {"UPDATE set_records SET outcome = 'accepted' WHERE seq = 4"}, 4);
    row("technician changed", {"UPDATE visits SET technician = 'Someone Else'"}, 1);
    row("snapshot line changed", {"UPDATE snapshots SET lines = replace(lines, '150.000000', '151.000000')"},
        6);
    row("figure changed", {"UPDATE results SET figures = replace(figures, '99.87', '99.5')"}, 7);
    row("record removed", {"DELETE FROM set_records WHERE seq = 3"}, 3);
    // Deleting the newest record is reported at 8 even though that record no longer exists.
    row("newest record removed", {"DELETE FROM visit_ends WHERE seq = 8"}, 8);
    // With the end removed and the head rolled back to 7, the check still reports record 7, so
    // moving the head back does not hide the removal.
    row("newest record and end removed together",
        {"DELETE FROM visit_ends WHERE seq = 8", "UPDATE trail_head SET seq = 7"}, 7);
    // Copies record 5, its hash included, as number 9 with written value '0', after the visit's
    // end.
    row("record put in after the end",
        {"INSERT INTO set_records SELECT 9, hash, at_ms, visit, idx, name, value_before, '0', "
         "value_read_back, "
         "outcome, origin, origin_detail FROM set_records WHERE seq = 5"},
        9);
    // The copy takes number 6, which the snapshot already holds.
    row("record put in under the number of another",
        {"INSERT INTO set_records SELECT 6, hash, at_ms, visit, idx, name, value_before, '0', "
         "value_read_back, "
         "outcome, origin, origin_detail FROM set_records WHERE seq = 5"},
        6);
    // Every record from 4 on moves up by one: ends, results and snapshots directly, and sets 4 and
    // 5 by way of 104 and 105 to 5 and 6, so no row ever takes a number another row still holds. A
    // copy of set 3 for index 30 then fills number 4, and the head is set to the new last record,
    // 9.
    row("record put in, the later ones renumbered",
        {"UPDATE visit_ends SET seq = seq + 1", "UPDATE results SET seq = seq + 1",
         "UPDATE snapshots SET seq = seq + 1", "UPDATE set_records SET seq = seq + 100 WHERE seq >= 4",
         "UPDATE set_records SET seq = seq - 99 WHERE seq > 100",
         "INSERT INTO set_records SELECT 4, hash, at_ms, visit, 30, name, value_before, '0', "
         "value_read_back, outcome, "
         "origin, origin_detail FROM set_records WHERE seq = 3",
         "UPDATE trail_head SET seq = 9"},
        4);
}

void TestHistory::tamperIsFound() {
    QFETCH(QStringList, statements);
    QFETCH(qint64, firstBad);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    WriteSampleHistory(path);
    const TrailCheck before = Verified(path);
    QVERIFY2(before.intact, qPrintable(before.problem));
    // The untouched sample has records 1 to 8.
    QCOMPARE(before.entries, qint64(8));
    {
        OutsideConnection outside(path);
        for (const QString& statement : statements) {
            QString error;
            QVERIFY2(outside.run(statement, &error), qPrintable(statement + ": " + error));
        }
    }
    const TrailCheck after = Verified(path);
    QVERIFY(!after.intact);
    QCOMPARE(after.firstBad, firstBad);
    // The problem text names the first bad record, for example "record 3".
    QVERIFY2(after.problem.contains(QStringLiteral("record %1").arg(firstBad)), qPrintable(after.problem));
}

// The service's exit code is 0 for an intact history, 1 for a changed one and 2 for a file it
// cannot check.
void TestHistory::verifyCommandExitCodes_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::newRow("intact") << "history.sqlite"
                            << "" << 0 << "is intact: 8 records.";
    QTest::newRow("changed") << "history.sqlite"
                             << "UPDATE set_records SET name = 'x' WHERE seq = 5" << 1
                             << "is NOT intact: record 5 (set, ";
    QTest::newRow("no such file") << "missing.sqlite"
                                  << "" << 2 << "there is no such file";
    QTest::newRow("no database") << "garbage.sqlite"
                                 << "" << 2 << "cannot be checked";
}

void TestHistory::verifyCommandExitCodes() {
    QFETCH(QString, file);
    QFETCH(QString, tamper);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QTemporaryDir dir;
    // Every row gets both the sample history and an 8192-byte file that is no database, whichever
    // one it checks.
    WriteSampleHistory(dir.filePath(QStringLiteral("history.sqlite")));
    {
        QFile garbage(dir.filePath(QStringLiteral("garbage.sqlite")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(8192, 'x'));
    }
    // The temporary connection is destroyed at the end of this statement, closing the file before
    // the service opens it.
    if (!tamper.isEmpty())
        QVERIFY(OutsideConnection(dir.filePath(file)).run(tamper));
    QString output;
    QCOMPARE(RunService({QStringLiteral("--verify-history"), QStringLiteral("--history"), dir.filePath(file)},
                        &output),
             exitCode);
    QVERIFY2(output.contains(says), qPrintable(output));
    // Checking changes nothing: the garbage is not moved aside, no file is made.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("garbage.sqlite"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing.sqlite"))));
}

void TestHistory::unusableFileTurnsHistoryOff_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only folder") << "read-only folder";
    QTest::newRow("folder is a file") << "folder is a file";
}

void TestHistory::unusableFileTurnsHistoryOff() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path;
    if (kind == QStringLiteral("read-only folder")) {
        // Root ignores the folder's permissions, so this case could not fail as intended.
        if (::geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
        path = dir.filePath(QStringLiteral("locked/history.sqlite"));
        // Owner read and execute only: the folder can be listed but no file can be created in it.
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                                      QFile::ReadOwner | QFile::ExeOwner));
    } else {
        // "plain" is a regular file, so no file can exist beneath it.
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        path = dir.filePath(QStringLiteral("plain/history.sqlite"));
    }
    History history(HistoryChoice{false, path});
    QSignalSpy notices(&history, &History::noticeRaised);
    // Neither call gets an id: the first failure turns history off, and later records are not
    // tried against the file.
    QCOMPARE(history.beginVisit(Visit(QStringLiteral("KZ9-1"))), qint64(0));
    QCOMPARE(history.recordSet(Set(29, QStringLiteral("1"), QStringLiteral("1"))), qint64(0));
    QVERIFY(history.isOff());
    QCOMPARE(notices.size(), 1); // said once, however many records are tried
    // The notice names the path, then the reason in parentheses, and ends by saying the meter work
    // goes on.
    QVERIFY2(history.notice().startsWith(QStringLiteral("History is off: ") + path +
                                         QStringLiteral(" cannot be used (")),
             qPrintable(history.notice()));
    QVERIFY(history.notice().endsWith(QStringLiteral("The meter work goes on without it.")));
}

void TestHistory::lockedPastTheTimeOutTurnsHistoryOff() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    History history(HistoryChoice{false, path});
    QVERIFY(history.beginVisit(Visit(QStringLiteral("KZ9-1"))) > 0);
    OutsideConnection outside(path);
    // BEGIN IMMEDIATE holds the write lock until the ROLLBACK, so recordSet waits out its time-out
    // and fails.
    QVERIFY(outside.run(QStringLiteral("BEGIN IMMEDIATE")));
    QSignalSpy notices(&history, &History::noticeRaised);
    QCOMPARE(history.recordSet(Set(29, QStringLiteral("1"), QStringLiteral("1"))), qint64(0));
    QCOMPARE(notices.size(), 1);
    QVERIFY2(history.notice().contains(QStringLiteral("writing failed")), qPrintable(history.notice()));
    QVERIFY(history.notice().contains(QStringLiteral("locked")));
    outside.run(QStringLiteral("ROLLBACK"));
    // Once off, history stays off for the rest of the run even after the lock is released.
    QCOMPARE(history.recordSet(Set(29, QStringLiteral("2"), QStringLiteral("2"))),
             qint64(0)); // off for the run
}

void TestHistory::garbageFileIsMovedAside() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    // 17 bytes repeated 500 times: 8500 bytes that are no database.
    const QByteArray garbage = QByteArray("no database here\n").repeated(500);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    History history(HistoryChoice{false, path});
    QSignalSpy notices(&history, &History::noticeRaised);
    // beginVisit moves the file aside, starts a new history and succeeds, with a single notice.
    QVERIFY(history.beginVisit(Visit(QStringLiteral("KZ9-1"))) > 0);
    QVERIFY(history.isOn());
    QCOMPARE(notices.size(), 1);
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("history.sqlite.corrupt-*")});
    QCOMPARE(aside.size(), 1);
    // The moved file's name is the original name plus "corrupt-" and a stamp of eight digits, a
    // hyphen and six digits.
    QVERIFY(QRegularExpression(QStringLiteral("^history\\.sqlite\\.corrupt-\\d{8}-\\d{6}$"))
                .match(aside[0])
                .hasMatch());
    QVERIFY2(history.notice().startsWith(QStringLiteral("The history file ") + path +
                                         QStringLiteral(" was damaged")),
             qPrintable(history.notice()));
    QVERIFY(history.notice().endsWith(QStringLiteral("it was moved aside as ") + aside[0] +
                                      QStringLiteral(" and a new history was started.")));
    QFile moved(dir.filePath(aside[0]));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    // The moved file keeps the garbage unchanged, and the new file is owner-only with an intact
    // trail.
    QCOMPARE(moved.readAll(), garbage);
    QCOMPARE(Mode(path), 0600);
    QVERIFY(VerifyTrail(history.database()).intact);
}

void TestHistory::twoWritersLoseNothing() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    constexpr int kEach = 300;
    QProcess writers[2];
    for (int i = 0; i < 2; ++i) {
        // Each helper is this test executable in helper mode, recording 300 sets for serial KZ9-0
        // or KZ9-1 after the "go" line.
        writers[i].start(QCoreApplication::applicationFilePath(), {kHelperMode, path, QString::number(kEach),
                                                                   QStringLiteral("KZ9-%1").arg(i), "wait"});
        QVERIFY(writers[i].waitForStarted());
    }
    // Both opened a new file at once; now both write at once.
    QTest::qWait(300);
    for (QProcess& writer : writers) {
        writer.write("go\n");
        writer.waitForBytesWritten();
    }
    for (QProcess& writer : writers) {
        // A helper may already have exited, so only one still running is waited for.
        if (writer.state() != QProcess::NotRunning)
            QVERIFY(writer.waitForFinished(60000));
        // Standard error is shown on failure, where the helper printed the notice before exiting
        // with 3 or 4.
        QVERIFY2(writer.exitCode() == 0, writer.readAllStandardError().constData());
        QCOMPARE(writer.readAllStandardOutput(), QByteArray("recorded\n"));
    }
    const TrailCheck check = Verified(path);
    QVERIFY2(check.intact, qPrintable(check.problem));
    // 602 records: two visits and 300 sets from each writer. No visit ends, since the helpers
    // never end their visits.
    QCOMPARE(check.entries, qint64(2 + 2 * kEach));
    History history(HistoryChoice{false, path});
    QVERIFY(history.open());
    HistoryQueries queries(history.database());
    for (int i = 0; i < 2; ++i) {
        const QList<VisitSummary> visits = queries.visitsOf(QStringLiteral("KZ9-%1").arg(i));
        QCOMPARE(visits.size(), 1);
        QCOMPARE(queries.setsOf(visits[0].visit).size(), kEach);
    }
}

void TestHistory::recordsOutliveAKilledWriter() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    QProcess writer;
    // Three sets, then the helper holds until it is killed.
    writer.start(QCoreApplication::applicationFilePath(), {kHelperMode, path, "3", "KZ9-1", "hold"});
    // "recorded" arrives only after all three sets are written, so the kill comes after them.
    QVERIFY(writer.waitForReadyRead(30000));
    QCOMPARE(writer.readAllStandardOutput(), QByteArray("recorded\n"));
    writer.kill(); // SIGKILL: no destructor, no checkpoint
    QVERIFY(writer.waitForFinished());
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
    // The WAL file is left behind by a writer that never closed.
    QVERIFY(QFile::exists(path + QStringLiteral("-wal")));

    // Checked as the killed writer left it, then read by the next run.
    QString output;
    QCOMPARE(RunService({QStringLiteral("--verify-history"), QStringLiteral("--history"), path}, &output), 0);
    // Four records: the visit and its three sets, with no end.
    QVERIFY2(output.contains(QStringLiteral("is intact: 4 records.")), qPrintable(output));
    History history(HistoryChoice{false, path});
    QVERIFY(history.open());
    HistoryQueries queries(history.database());
    const QList<VisitSummary> visits = queries.visitsOf(QStringLiteral("KZ9-1"));
    QCOMPARE(visits.size(), 1);
    QVERIFY(!visits[0].endedMs);
    const QList<SetEntry> sets = queries.setsOf(visits[0].visit);
    QCOMPARE(sets.size(), 3);
    // The third set wrote the loop number 2.
    QCOMPARE(sets[2].record.written, QStringLiteral("2"));
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // value(1) is empty when there are no arguments, so a normal run goes on to the tests.
    if (app.arguments().value(1) == kHelperMode)
        return WriteHistoryHelper(app.arguments());
    TestHistory test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history.moc"
