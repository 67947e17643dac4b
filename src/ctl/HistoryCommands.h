#pragma once

#include <QString>

namespace Kz9Ctl {

struct Options;

// The service history's file read as it is (--history PATH, else the desktop tool's default file):
// the meters it holds, or with a serial number that meter's visits.
int HistoryCommand(const Options& options);
// The service report of a visit (its number, or "last") written to options.output as a PDF.
int ReportCommand(const Options& options);

// Whether the command line asks for a document (the report), which needs Qt Gui.
bool WantsDocument(const QStringList& arguments);

} // namespace Kz9Ctl
