#pragma once

#include <QString>

class SerialPortControl;

// The bench voltmeter's side of the output calibration, on the configuration screen's second port:
// COM2 at 9600 baud, no parity, 8 data and 2 stop bits, no handshaking, commands ending in a line
// feed. The port stays open after a run; the next run closes and reopens it.
class VoltmeterDialogue {
public:
    static constexpr int kPort = 2;

    explicit VoltmeterDialogue(SerialPortControl& port) : m_port(port) {}

    // Sets the port up afresh and puts the instrument under remote control. False when COM2
    // cannot be opened; reason then says why, for the user.
    bool Open(QString& reason);
    // Asks for one reading. Whatever still waits from before is dropped first, so that a late
    // answer never passes for this one.
    void Trigger();
    // Everything that has arrived since the trigger; empty when nothing did.
    QString Answer();
    // Gives the instrument back to its front panel.
    void Local();

private:
    SerialPortControl& m_port;
};
