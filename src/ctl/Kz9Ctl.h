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
    Interrupted = 130, // SIGINT or SIGTERM
};

int Run(const QStringList& arguments);

} // namespace Kz9Ctl
