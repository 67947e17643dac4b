#pragma once

#include <QStringList>

// The serial devices present on this computer: device paths on Linux, COM names on Windows, in no
// particular order.
QStringList ListSerialDevices();
