/*
 * Presents a serial port control over the platform's SerialBackend. The settings text is kept as
 * written and turned into a backend Line by line() on every change and every open. Opening looks
 * up the device path for CommPort in ComPortMap. A device reported gone is closed and marked lost;
 * with reconnecting on, a timer calls tryReopen each interval on the same path until it opens and
 * portRestored is raised. Any explicit setPortOpen ends that reconnecting.
 */
#include "SerialPortControl.h"

#include "ComPortMap.h"

#include <QStringList>

SerialPortControl::SerialPortControl(const ComPortMap* ports, QObject* parent)
    : QObject(parent), m_ports(ports), m_port(MakeSerialBackend()) {
    connect(m_port.get(), &SerialBackend::readyRead, this, &SerialPortControl::onReadyRead);
    connect(m_port.get(), &SerialBackend::failed, this, &SerialPortControl::onFailed);
    m_reopenTimer.setInterval(kReopenIntervalMs);
    connect(&m_reopenTimer, &QTimer::timeout, this, &SerialPortControl::tryReopen);
}

SerialPortControl::~SerialPortControl() {
    // The device closes after this object's other members are gone: nothing it says may reach them.
    m_port->disconnect(this);
}

void SerialPortControl::setReconnect(bool reconnect) {
    m_reconnect = reconnect;
    // Turning reconnecting off stops the retries but leaves the port marked lost; turning it on
    // while lost starts them.
    if (!reconnect)
        m_reopenTimer.stop();
    else if (m_lost)
        m_reopenTimer.start();
}

bool SerialPortControl::setSettings(const QString& settings) {
    const QStringList parts = settings.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    parts[0].toInt(&ok);
    // The size check matters because contains accepts an empty string or a run such as "ne". Data
    // and stop bits are not checked here; line() clamps the data bits.
    if (!ok || !QStringLiteral("neoms").contains(parts[1].trimmed().toLower()) ||
        parts[1].trimmed().size() != 1)
        return false;
    // setSettings is the only writer besides the default, so line() can always index four parts.
    m_settings = settings;
    m_port->setLine(line());
    return true;
}

SerialBackend::Line SerialPortControl::line() const {
    const QStringList parts = m_settings.split(QLatin1Char(','));
    SerialBackend::Line line;
    line.baudRate = parts[0].toInt();
    line.parity = parts[1].trimmed().toLower().at(0).toLatin1();
    line.dataBits = qBound(5, parts[2].toInt(), 8);
    // Any stop-bit text other than "2" means one stop bit: "9600,E,7,2" gives parity 'e', 7 data
    // bits and two stop bits.
    line.twoStopBits = parts[3].trimmed() == QLatin1String("2");
    // Only handshaking mode 2 turns on RTS/CTS; every other value means none.
    line.hardwareFlow = m_handshaking == 2;
    line.rts = m_rtsEnable;
    return line;
}

bool SerialPortControl::PortOpen() const {
    return m_port->isOpen();
}

bool SerialPortControl::setPortOpen(bool open) {
    // What the caller asks for ends any reconnecting of a lost device.
    m_lost = false;
    m_reopenTimer.stop();
    if (!open) {
        m_port->close();
        return true;
    }
    if (m_port->isOpen())
        return true;
    // The path is resolved anew at each open, so ComPortMap changes take effect. It is then kept
    // for reopening after a loss.
    m_devicePath = m_ports ? m_ports->devicePath(m_commPort) : QString();
    if (m_devicePath.isEmpty()) {
        m_lastError = tr("COM%1 stands for no device").arg(m_commPort);
        return false;
    }
    // Both NoDevice and Failed give false, with the reason left in lastError.
    return openDevice() == SerialBackend::OpenResult::Opened;
}

SerialBackend::OpenResult SerialPortControl::openDevice() {
    const SerialBackend::OpenResult result = m_port->open(m_devicePath, line());
    m_lastError = m_port->errorString();
    return result;
}

void SerialPortControl::loseDevice() {
    m_port->close();
    // A loss reported while already lost only closes the port, so portLost is raised once per
    // loss.
    if (m_lost)
        return;
    m_lost = true;
    // Clearing the reason lets the first reopen failure of a new loss be reported even if it
    // repeats an earlier one.
    m_reportedReason.clear();
    if (m_reconnect)
        m_reopenTimer.start();
    emit portLost();
}

void SerialPortControl::tryReopen() {
    // Guards against a timer tick arriving after the caller reopened or closed the port.
    if (!m_lost || m_port->isOpen())
        return;
    // A missing device is the normal state while the adapter is out; anything else is worth telling.
    if (!m_port->deviceExists(m_devicePath))
        return;
    const SerialBackend::OpenResult result = openDevice();
    if (result != SerialBackend::OpenResult::Opened) {
        // A busy device failing each second raises reopenFailed only once, until the reason
        // changes.
        if (result != SerialBackend::OpenResult::NoDevice && m_lastError != m_reportedReason) {
            m_reportedReason = m_lastError;
            emit reopenFailed(m_lastError);
        }
        return;
    }
    m_lost = false;
    m_reopenTimer.stop();
    emit portRestored();
}

void SerialPortControl::setHandshaking(int mode) {
    m_handshaking = mode;
    m_port->setLine(line());
}

void SerialPortControl::setRTSEnable(bool enable) {
    m_rtsEnable = enable;
    m_port->setLine(line());
}

int SerialPortControl::InBufferCount() const {
    // The backend's 64-bit count is narrowed to int.
    return m_port->isOpen() ? int(m_port->bytesAvailable()) : 0;
}

void SerialPortControl::setInBufferCount(int count) {
    // Any other count is ignored.
    if (count == 0 && m_port->isOpen())
        m_port->clearInput();
}

QString SerialPortControl::Input() {
    if (!m_port->isOpen())
        return {};
    // An InputLen of 0 or less reads everything waiting.
    return QString::fromLatin1(m_port->read(m_inputLen > 0 ? m_inputLen : 0));
}

bool SerialPortControl::Output(const QString& text) {
    if (!m_port->isOpen())
        return false;
    return m_port->write(text.toLatin1());
}

void SerialPortControl::onReadyRead() {
    // OnComm is raised only when RThreshold is 1; with any other value, arrivals are only seen by
    // polling InBufferCount or Input.
    if (m_rThreshold == 1)
        emit OnComm();
}

void SerialPortControl::onFailed(const QString& reason, bool deviceGone) {
    // The reason is kept even when the device stays, so lastError shows it.
    m_lastError = reason;
    if (deviceGone)
        loseDevice();
}
