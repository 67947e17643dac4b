#pragma once

#include <QString>

// A figure in kB from /proc/<process>/status, such as "VmRSS:" (the resident set) or "RssAnon:"
// (its part that is the process's own memory rather than pages of the libraries and fonts it
// maps); process is a pid or "self". -1 when the process or the field is not there.
long ProcessStatusKb(const QString& process, const char* field);
