#pragma once

#include <QStringList>

// The command line client: parses the arguments, checks every input before the port is opened,
// runs one command and says farewell on every way out.
namespace Kz9Ctl {

enum Exit : int {
    Done = 0,
    Difference = 1, // compare found a difference, or a read-back differs
    BadInput = 2,
    NoAnswer = 3,
    PortFailed = 4,
    AccessRefused = 5,
    MissingModule = 6, // the report's module is missing or cannot be loaded
    Interrupted = 130, // SIGINT or SIGTERM
};

// The command line's words, as main and the report module both take them.
QStringList Arguments(int argc, char* argv[]);
// The desktop tool's name, so that its settings (port pins, the technician) and its service history
// are the ones read; and the version.
void NameApplication();
// Every command but the report, under a QCoreApplication.
int Run(const QStringList& arguments);

} // namespace Kz9Ctl
