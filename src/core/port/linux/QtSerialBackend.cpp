#include "QtSerialBackend.h"

#include <QFileInfo>

std::unique_ptr<SerialBackend> MakeSerialBackend() {
    return std::make_unique<QtSerialBackend>();
}

QtSerialBackend::QtSerialBackend() {
    connect(&m_port, &QSerialPort::readyRead, this, &SerialBackend::readyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialBackend::onError);
}

SerialBackend::OpenResult QtSerialBackend::open(const QString& device, const Line& line) {
    m_port.setPortName(device);
    if (!m_port.open(QIODevice::ReadWrite)) {
        setErrorString(m_port.errorString());
        return m_port.error() == QSerialPort::DeviceNotFoundError ? OpenResult::NoDevice : OpenResult::Failed;
    }
    setErrorString({});
    setLine(line);
    // Bytes left from before the open can arrive right after it.
    m_port.clear();
    return OpenResult::Opened;
}

void QtSerialBackend::close() {
    if (m_port.isOpen())
        m_port.close();
}

void QtSerialBackend::setLine(const Line& line) {
    if (!m_port.isOpen())
        return;
    m_port.setBaudRate(line.baudRate);
    switch (line.parity) {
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
    m_port.setDataBits(static_cast<QSerialPort::DataBits>(line.dataBits));
    m_port.setStopBits(line.twoStopBits ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_port.setFlowControl(line.hardwareFlow ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
    // Under hardware flow control the driver owns RTS; pseudo-terminals refuse it, and the link works
    // without it.
    if (!line.hardwareFlow)
        m_port.setRequestToSend(line.rts);
}

QByteArray QtSerialBackend::read(qint64 maxBytes) {
    return maxBytes > 0 ? m_port.read(maxBytes) : m_port.readAll();
}

bool QtSerialBackend::write(const QByteArray& bytes) {
    if (m_port.write(bytes) != bytes.size()) {
        // The device went away between two reads.
        if (m_port.error() == QSerialPort::ResourceError || m_port.error() == QSerialPort::WriteError)
            emit failed(m_port.errorString(), true);
        return false;
    }
    m_port.flush();
    return true;
}

void QtSerialBackend::clearInput() {
    m_port.readAll();
    // What the driver holds too: a late reply to a first attempt must not pass for the second's.
    m_port.clear(QSerialPort::Input);
}

bool QtSerialBackend::deviceExists(const QString& device) const {
    return QFileInfo::exists(device);
}

void QtSerialBackend::onError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || error == QSerialPort::UnsupportedOperationError)
        return;
    setErrorString(m_port.errorString());
    // A vanished device keeps raising read errors; it is closed on the first.
    emit failed(m_port.errorString(),
                (error == QSerialPort::ReadError || error == QSerialPort::ResourceError) && m_port.isOpen());
}
