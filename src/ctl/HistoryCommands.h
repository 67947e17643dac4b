#pragma once

#include "CtlOptions.h"

#include <QString>

#include <optional>
#include <variant>

class HistoryConnection;
class HistoryQueries;

namespace Kz9Ctl {

// The service history's file read as it is (--history PATH, else the desktop tool's default file):
// the meters it holds, or with a serial number that meter's visits.
int HistoryCommand(const Options& options);

// The history file opened to read, its path in path; the failure when it is none.
std::optional<Failure> OpenHistory(const Options& options, HistoryConnection& connection, QString& path);
// The visit a report is asked for: its number, or the latest for "last".
std::variant<qint64, Failure> VisitOf(const HistoryQueries& queries, const QString& text,
                                      const QString& path);
// A file name as the user's system writes it.
QString FileText(const QString& path);

} // namespace Kz9Ctl
