#pragma once

#include <QList>

namespace Kz9Ctl {

class Session;
struct Options;

// The indexes read once a period, a row each time on standard output as the acquisition's journal
// writes it (CSV, header line first) or as JSON lines; until options.count rows, an interruption
// or a reader gone.
int WatchCommand(Session& session, const Options& options, const QList<int>& indexes);

} // namespace Kz9Ctl
