/*
 * Saves a visit's CSV export or its service report under a name the user picks. ChosenName asks
 * the module for a name and confirms replacing an existing file; Save checks the name, runs the
 * writer, and reports either the saved path or the reason it failed. An empty name returned from
 * any step means nothing was written.
 */
#include "VisitFiles.h"

#include "FileNames.h"
#include "HistoryQueries.h"
#include "Module1.h"
#include "ParameterTable.h"
#include "Prompts.h"
#include "ServiceReport.h"

#include <QDir>
#include <QFileInfo>

namespace {
// A name the user chose for a new file, and agreed to replace one under it; empty when none.
QString ChosenName(Module1& module, const QString& initial) {
    const QString name = module.PickFileName(initial);
    // A cancelled picker, or activities stopped while it was open, gives no name and no message.
    if (name.isEmpty() || module.ActivitiesStopped())
        return {};
    // Only an existing regular file asks for confirmation, and any answer other than OK gives up.
    if (QFileInfo(name).isFile() &&
        module.prompts().MsgBox(ReplaceFileQuestion(name), Prompts::Buttons::OkCancel) != Prompts::Answer::Ok)
        return {};
    return name;
}

// Writes what write makes under a name the user chooses; what names it in the messages ("The
// service report").
QString Save(Module1& module, const QString& what, const QString& initial,
             const std::function<bool(const QString& name, QString* error)>& write) {
    const QString name = ChosenName(module, initial);
    if (name.isEmpty())
        return {};
    QString error = UnwritableNameReason(name);
    // A reason against the name skips the writer; otherwise the writer fills error when it returns
    // false. Both failures end in the same message.
    if (error.isEmpty() && write(name, &error)) {
        module.prompts().Notice(
            QStringLiteral("%1 was saved as %2.").arg(what, QDir::toNativeSeparators(name)));
        return name;
    }
    module.prompts().MsgBox(
        QStringLiteral("%1 was not saved to %2: %3. Any earlier file of that name is unchanged.")
            .arg(what, QDir::toNativeSeparators(name), error));
    return {};
}
} // namespace

QString VisitFiles::ExportCsv(Module1& module, const HistoryQueries& queries, qint64 visit) {
    const std::optional<VisitSummary> summary = queries.visit(visit);
    // A visit the queries do not know returns empty with no message; SaveReport does the same when
    // no record can be collected.
    if (!summary)
        return {};
    return Save(
        module, QStringLiteral("The visit's CSV file"), VisitFileName(*summary, QStringLiteral("csv")),
        [&](const QString& name, QString* error) { return queries.exportVisitCsv(visit, name, error); });
}

QString VisitFiles::SaveReport(Module1& module, const HistoryQueries& queries, qint64 visit) {
    std::optional<VisitRecord> record = VisitRecord::Collect(queries, visit);
    if (!record)
        return {};
    ServiceReport report(std::move(*record));
    // Parameter names come from the meter model recorded at the start of the visit.
    report.setParameterNames(ParameterNamesOf(report.record().visit.start.meter.model));
    return Save(module, QStringLiteral("The service report"),
                ServiceReport::DefaultFileName(report.record().visit),
                [&](const QString& name, QString* error) { return report.write(name, error); });
}
