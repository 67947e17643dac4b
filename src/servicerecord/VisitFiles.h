#pragma once

#include <QString>

class HistoryQueries;
class Module1;

// The files a visit of the history is saved to: its set records as CSV and its service report as
// PDF. Each asks for the name through the file picker with a name made from the meter and the visit,
// asks before it replaces a file, says where it wrote, and says why when it could not.
namespace VisitFiles {
// The name written; empty when nothing was.
QString ExportCsv(Module1& module, const HistoryQueries& queries, qint64 visit);
QString SaveReport(Module1& module, const HistoryQueries& queries, qint64 visit);
} // namespace VisitFiles
