/*
 * Drives the bench voltmeter over the given port. Open reconfigures the port, reopens it and asks
 * for remote control. Each Trigger clears pending input and requests one reading, which Answer
 * then collects. Local hands the instrument back to its front panel.
 */
#include "VoltmeterDialogue.h"

#include "SerialPortControl.h"

bool VoltmeterDialogue::Open(QString& reason) {
    if (m_port.PortOpen())
        m_port.setPortOpen(false);
    m_port.setSettings(QStringLiteral("9600,n,8,2"));
    m_port.setCommPort(kPort);
    m_port.setHandshaking(0);
    m_port.setRThreshold(0);
    if (!m_port.setPortOpen(true)) {
        reason = m_port.lastError();
        return false;
    }
    m_port.Output(QStringLiteral("SYSTem:REMOTE\n"));
    return true;
}

void VoltmeterDialogue::Trigger() {
    m_port.setInBufferCount(0);
    m_port.Output(QStringLiteral("READ?\n"));
}

QString VoltmeterDialogue::Answer() {
    if (m_port.InBufferCount() == 0)
        return {};
    m_port.setInputLen(0);
    return m_port.Input();
}

void VoltmeterDialogue::Local() {
    m_port.Output(QStringLiteral("SYSTem:LOCal\n"));
}
