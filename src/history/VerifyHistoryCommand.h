#pragma once

#include <QString>

class QTextStream;

// `--verify-history`: checks the trail of the history file at path without changing the file, and
// says what it found. Returns 0 for an intact history, 1 for one that was changed outside the tool,
// 2 when the file cannot be read as a history.
int VerifyHistoryCommand(const QString& path, QTextStream& out);
