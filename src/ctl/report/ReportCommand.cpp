// The report module: the service report of a visit written as a PDF, with the desktop tool's
// ServiceReport on Qt Gui's offscreen platform (no display needed). kz9ctl loads it for "report" only.
#include "CtlOptions.h"
#include "FileNames.h"
#include "HistoryCommands.h"
#include "HistoryFile.h"
#include "HistoryQueries.h"
#include "Kz9Ctl.h"
#include "ParameterTable.h"
#include "ServiceReport.h"
#include "VisitRecord.h"

#include <QGuiApplication>

namespace Kz9Ctl {
namespace {

int ReportCommand(const Options& options) {
    if (options.operands.size() != 1 || options.output.isEmpty())
        return Say({BadInput, QStringLiteral("report takes a visit number or last, and -o FILE")});
    if (const QString reason = UnwritableNameReason(options.output); !reason.isEmpty())
        return Say({BadInput, QStringLiteral("cannot write %1: %2").arg(FileText(options.output), reason)});
    HistoryConnection connection;
    QString path;
    if (const std::optional<Failure> failure = OpenHistory(options, connection, path))
        return Say(*failure);
    const HistoryQueries queries(connection.database());
    const auto visit = VisitOf(queries, options.operands.first(), path);
    if (const Failure* failure = std::get_if<Failure>(&visit))
        return Say(*failure);
    std::optional<VisitRecord> record = VisitRecord::Collect(queries, std::get<qint64>(visit));
    if (!record)
        return Say({BadInput, QStringLiteral("visit %1 is not in the service history %2")
                                  .arg(options.operands.first(), FileText(path))});
    ServiceReport report(std::move(*record));
    report.setParameterNames(ParameterNamesOf(report.record().visit.start.meter.model));
    QString error;
    if (!report.write(options.output, &error))
        return Say({BadInput, QStringLiteral("cannot write %1: %2").arg(FileText(options.output), error)});
    return Done;
}

} // namespace
} // namespace Kz9Ctl

// Runs in place of kz9ctl's main (its name is kReportEntry).
extern "C" Q_DECL_EXPORT int kz9ctl_report_main(int argc, char* argv[]) {
    const QStringList arguments = Kz9Ctl::Arguments(argc, argv);
    // Fonts and pages need Qt Gui; its offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Kz9Ctl::NameApplication();
    Kz9Ctl::Options options;
    if (const std::optional<Kz9Ctl::Failure> failure = Kz9Ctl::Parse(arguments, options))
        return Kz9Ctl::Say(*failure);
    return Kz9Ctl::ReportCommand(options);
}
