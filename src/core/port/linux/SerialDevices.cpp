/*
 * Lists the system location of each serial port that Qt SerialPort reports as available.
 */
#include "SerialDevices.h"

#include <QSerialPortInfo>

QStringList ListSerialDevices() {
    QStringList locations;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        locations << info.systemLocation();
    return locations;
}
