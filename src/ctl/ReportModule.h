#pragma once

#include <QStringList>

// The report command draws (fonts, pages), which takes Qt Gui and its libraries. It lives in a module
// of its own that kz9ctl loads only when a report is asked for, so that every other command starts
// on the core alone.
namespace Kz9Ctl {

// The name the module exports its entry under: int (int argc, char* argv[]), run in place of main.
inline constexpr char kReportEntry[] = "kz9ctl_report_main";

// Whether the command line asks for a report.
bool WantsReport(const QStringList& arguments);
// Where the module is looked for, in turn: beside the program (the build tree, Windows), then the
// package's private library folder.
QStringList ReportModuleFolders(const QString& programFolder);
// Loads the module and runs the report in it; a module that is missing or cannot be loaded is an
// error line and MissingModule. Called before any application object exists: the module makes its
// own.
int RunReportModule(int argc, char* argv[]);

} // namespace Kz9Ctl
