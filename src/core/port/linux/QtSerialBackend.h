/*
 * Declares the SerialBackend on Qt SerialPort: a single QSerialPort member carries every call, its
 * readyRead is passed on, and its errors reach onError, which reports failed().
 */
#pragma once

#include "SerialBackend.h"

#include <QSerialPort>

// The serial device through Qt SerialPort.
class QtSerialBackend : public SerialBackend {
    Q_OBJECT
public:
    QtSerialBackend();

    OpenResult open(const QString& device, const Line& line) override;
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    void setLine(const Line& line) override;
    qint64 bytesAvailable() const override { return m_port.bytesAvailable(); }
    QByteArray read(qint64 maxBytes) override;
    bool write(const QByteArray& bytes) override;
    void clearInput() override;
    bool deviceExists(const QString& device) const override;

private:
    void onError(QSerialPort::SerialPortError error);

    // Reused across opens; open() sets its port name each time.
    QSerialPort m_port;
};
