#include "SerialPortControl.h"

#include "ComPortMap.h"

#include <QFileInfo>

#include <QStringList>

SerialPortControl::SerialPortControl(const ComPortMap* ports, QObject* parent)
    : QObject(parent), m_ports(ports) {
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPortControl::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPortControl::onError);
    m_reopenTimer.setInterval(kReopenIntervalMs);
    connect(&m_reopenTimer, &QTimer::timeout, this, &SerialPortControl::tryReopen);
}

void SerialPortControl::setReconnect(bool reconnect) {
    m_reconnect = reconnect;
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
    if (!ok || !QStringLiteral("neoms").contains(parts[1].trimmed().toLower()) ||
        parts[1].trimmed().size() != 1)
        return false;
    m_settings = settings;
    applySettings();
    return true;
}

void SerialPortControl::applySettings() {
    if (!m_port.isOpen())
        return;
    const QStringList parts = m_settings.split(QLatin1Char(','));
    m_port.setBaudRate(parts[0].toInt());
    switch (parts[1].trimmed().toLower().at(0).toLatin1()) {
    case 'e':
        m_port.setParity(QSerialPort::EvenParity);
        break;
    case 'o':
        m_port.setParity(QSerialPort::OddParity);
        break;
    case 'm':
        m_port.setParity(QSerialPort::MarkParity);
        break;
    case 's':
        m_port.setParity(QSerialPort::SpaceParity);
        break;
    default:
        m_port.setParity(QSerialPort::NoParity);
    }
    m_port.setDataBits(static_cast<QSerialPort::DataBits>(qBound(5, parts[2].toInt(), 8)));
    m_port.setStopBits(parts[3].trimmed() == QLatin1String("2") ? QSerialPort::TwoStop
                                                                : QSerialPort::OneStop);
    m_port.setFlowControl(m_handshaking == 2 ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
    // Under hardware flow control the driver owns RTS.
    if (m_handshaking != 2)
        m_port.setRequestToSend(m_rtsEnable);
}

bool SerialPortControl::PortOpen() const {
    return m_port.isOpen();
}

bool SerialPortControl::setPortOpen(bool open) {
    // What the caller asks for ends any reconnecting of a lost device.
    m_lost = false;
    m_reopenTimer.stop();
    if (!open) {
        if (m_port.isOpen())
            m_port.close();
        return true;
    }
    if (m_port.isOpen())
        return true;
    m_devicePath = m_ports ? m_ports->devicePath(m_commPort) : QString();
    if (m_devicePath.isEmpty()) {
        m_lastError = tr("COM%1 stands for no device").arg(m_commPort);
        return false;
    }
    return openDevice();
}

bool SerialPortControl::openDevice() {
    m_port.setPortName(m_devicePath);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_lastError = m_port.errorString();
        return false;
    }
    m_lastError.clear();
    applySettings();
    // Bytes left from before the open can arrive right after it.
    m_port.clear();
    return true;
}

void SerialPortControl::loseDevice() {
    if (m_port.isOpen())
        m_port.close();
    if (m_lost)
        return;
    m_lost = true;
    m_reportedReason.clear();
    if (m_reconnect)
        m_reopenTimer.start();
    emit portLost();
}

void SerialPortControl::tryReopen() {
    if (!m_lost || m_port.isOpen())
        return;
    // A missing device is the normal state while the adapter is out; anything else is worth telling.
    if (!QFileInfo::exists(m_devicePath))
        return;
    if (!openDevice()) {
        if (m_port.error() != QSerialPort::DeviceNotFoundError && m_lastError != m_reportedReason) {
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
    if (m_port.isOpen())
        m_port.setFlowControl(mode == 2 ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
}

void SerialPortControl::setRTSEnable(bool enable) {
    m_rtsEnable = enable;
    // Pseudo-terminals refuse RTS; the link works without it.
    if (m_port.isOpen() && m_handshaking != 2)
        m_port.setRequestToSend(enable);
}

int SerialPortControl::InBufferCount() const {
    return m_port.isOpen() ? int(m_port.bytesAvailable()) : 0;
}

void SerialPortControl::setInBufferCount(int count) {
    if (count == 0 && m_port.isOpen()) {
        m_port.readAll();
        // What the driver holds too: a late reply to a first attempt must not pass for the second's.
        m_port.clear(QSerialPort::Input);
    }
}

QString SerialPortControl::Input() {
    if (!m_port.isOpen())
        return {};
    const QByteArray bytes = m_inputLen > 0 ? m_port.read(m_inputLen) : m_port.readAll();
    return QString::fromLatin1(bytes);
}

bool SerialPortControl::Output(const QString& text) {
    if (!m_port.isOpen())
        return false;
    const QByteArray bytes = text.toLatin1();
    if (m_port.write(bytes) != bytes.size()) {
        // The device went away between two reads.
        if (m_port.error() == QSerialPort::ResourceError || m_port.error() == QSerialPort::WriteError)
            loseDevice();
        return false;
    }
    m_port.flush();
    return true;
}

void SerialPortControl::onReadyRead() {
    if (m_rThreshold == 1)
        emit OnComm();
}

void SerialPortControl::onError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || error == QSerialPort::UnsupportedOperationError)
        return;
    m_lastError = m_port.errorString();
    // A vanished device keeps raising read errors; close once and wait for it to come back.
    if ((error == QSerialPort::ReadError || error == QSerialPort::ResourceError) && m_port.isOpen())
        loseDevice();
}
