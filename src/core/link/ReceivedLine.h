#pragma once

#include <QString>

#include <optional>

// What the reception handler makes of the characters one read of the port gave: they join the
// characters kept since the last complete line, and once a CR is among them the whole text (the
// line, its CR and whatever else came in the same read) is the complete line and nothing is kept.
// A run without CR keeps only its newest maxPending characters (noise, a wrong baud rate).
std::optional<QString> CollectReceived(QString& pendingLine, const QString& input, qsizetype maxPending);
