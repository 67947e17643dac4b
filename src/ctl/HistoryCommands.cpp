/*
 * Carries out the two commands that only read the service history file. "history" lists the
 * meters, or one meter's visits, as tab-separated lines; "report" writes one visit's report to the
 * -o file. Both open the file through OpenToRead, which refuses --no-history, and query it through
 * HistoryQueries. Each returns an exit status and prints any failure through Say.
 */
#include "HistoryCommands.h"

#include "CtlOptions.h"
#include "FileNames.h"
#include "HistoryChoice.h"
#include "HistoryFile.h"
#include "HistoryQueries.h"
#include "ParameterTable.h"
#include "ServiceReport.h"
#include "VisitRecord.h"

#include <QDir>

#include <variant>

namespace Kz9Ctl {

namespace {
const QLatin1String kReport("report");
const QLatin1String kLast("last");

QString FileText(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The history file opened to read; the failure when it is none.
std::optional<Failure> OpenToRead(const Options& options, HistoryConnection& connection, QString& path) {
    if (options.noHistory)
        return Failure{
            BadInput,
            QStringLiteral("%1 reads the service history: --no-history leaves none").arg(options.command)};
    // The path is set before the open is tried, so a failure message can name the file.
    path = HistoryChoice{false, options.historyPath}.filePath();
    if (const QString reason = OpenHistoryToRead(connection, path); !reason.isEmpty())
        return Failure{BadInput,
                       QStringLiteral("cannot read the service history %1: %2").arg(FileText(path), reason)};
    return std::nullopt;
}

bool IsWrite(const SetEntry& entry) {
    // Login and farewell entries come from the session itself, so only the other origins count as
    // writes in the visit listing.
    return entry.record.origin != SetOrigin::Login && entry.record.origin != SetOrigin::Farewell;
}

// Each line gives serial, model, number of visits and last visit time. Printing stops once
// standard output is gone, and the status is still Done.
int ListMeters(const HistoryQueries& queries) {
    for (const MeterSummary& meter : queries.meters())
        if (!Print(QStringLiteral("%1\t%2\t%3\t%4")
                       .arg(meter.serial, meter.model)
                       .arg(meter.visits)
                       .arg(RecordTime(meter.lastVisitMs, false))))
            break;
    return Done;
}

int ListVisits(const HistoryQueries& queries, const QString& serial, const QString& path) {
    const QList<VisitSummary> visits = queries.visitsOf(serial);
    // A serial the history does not know gives this failure, because it has no visits.
    if (visits.isEmpty())
        return Say(
            {BadInput, QStringLiteral("no meter %1 in the service history %2").arg(serial, FileText(path))});
    for (const VisitSummary& visit : visits) {
        const QList<SetEntry> sets = queries.setsOf(visit.visit);
        // Example: a visit with a login, two sets and a farewell shows 2 writes.
        const auto writes = std::count_if(sets.cbegin(), sets.cend(), IsWrite);
        const QString ended =
            visit.endedMs ? RecordTime(*visit.endedMs, false) : QStringLiteral("no end recorded");
        if (!Print(
                QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                    .arg(visit.visit)
                    .arg(RecordTime(visit.startedMs, false), ended, visit.start.technician, visit.start.port)
                    .arg(writes)))
            break;
    }
    return Done;
}

// The visit a report is asked for: its number, or the latest for "last".
std::variant<qint64, Failure> VisitOf(const HistoryQueries& queries, const QString& text,
                                      const QString& path) {
    if (text == kLast) {
        if (const std::optional<qint64> latest = queries.latestVisit())
            return *latest;
        return Failure{BadInput, QStringLiteral("the service history %1 holds no visit").arg(FileText(path))};
    }
    bool ok = false;
    const qint64 visit = text.toLongLong(&ok);
    // Text that is no number, and a number with no such visit, give the same failure.
    if (!ok || !queries.visit(visit))
        return Failure{BadInput,
                       QStringLiteral("visit %1 is not in the service history %2").arg(text, FileText(path))};
    return visit;
}
} // namespace

// Tells, before any meter work, whether the command line asks for a report; a line that fails to
// parse counts as no.
bool WantsDocument(const QStringList& arguments) {
    Options options;
    return !Parse(arguments, options) && options.command == kReport;
}

int HistoryCommand(const Options& options) {
    // No operand lists every meter; one operand lists that meter's visits.
    if (options.operands.size() > 1)
        return Say({BadInput, QStringLiteral("history takes at most one serial number")});
    HistoryConnection connection;
    QString path;
    if (const std::optional<Failure> failure = OpenToRead(options, connection, path))
        return Say(*failure);
    const HistoryQueries queries(connection.database());
    return options.operands.isEmpty() ? ListMeters(queries)
                                      : ListVisits(queries, options.operands.first(), path);
}

int ReportCommand(const Options& options) {
    // The output name is checked before the history is opened, so a bad name fails without reading
    // anything.
    if (options.operands.size() != 1 || options.output.isEmpty())
        return Say({BadInput, QStringLiteral("report takes a visit number or last, and -o FILE")});
    if (const QString reason = UnwritableNameReason(options.output); !reason.isEmpty())
        return Say({BadInput, QStringLiteral("cannot write %1: %2").arg(FileText(options.output), reason)});
    HistoryConnection connection;
    QString path;
    if (const std::optional<Failure> failure = OpenToRead(options, connection, path))
        return Say(*failure);
    const HistoryQueries queries(connection.database());
    const auto visit = VisitOf(queries, options.operands.first(), path);
    if (const Failure* failure = std::get_if<Failure>(&visit))
        return Say(*failure);
    std::optional<VisitRecord> record = VisitRecord::Collect(queries, std::get<qint64>(visit));
    // A visit that VisitOf accepted can still collect to nothing; it is then reported as not in
    // the history.
    if (!record)
        return Say({BadInput, QStringLiteral("visit %1 is not in the service history %2")
                                  .arg(options.operands.first(), FileText(path))});
    ServiceReport report(std::move(*record));
    // The names come from the model the visit recorded, not from any meter attached now.
    report.setParameterNames(ParameterNamesOf(report.record().visit.start.meter.model));
    QString error;
    if (!report.write(options.output, &error))
        return Say({BadInput, QStringLiteral("cannot write %1: %2").arg(FileText(options.output), error)});
    return Done;
}

} // namespace Kz9Ctl
