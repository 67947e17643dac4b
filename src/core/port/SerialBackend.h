#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// The device side of a serial port control: one open device, its line settings, the bytes that
// arrived and the bytes to send. Linux drives it through Qt SerialPort, Windows through the Win32
// communications functions. Everything is called on the interface thread, and the signals arrive
// there too.
class SerialBackend : public QObject {
    Q_OBJECT
public:
    struct Line {
        int baudRate = 9600;
        char parity = 'n'; // n, e, o, m or s
        int dataBits = 8;
        bool twoStopBits = false;
        bool hardwareFlow = false; // RTS/CTS
        bool rts = false;          // state of RTS when the line has no hardware flow control
    };
    enum class OpenResult { Opened, NoDevice, Failed };

    using QObject::QObject;

    // Opens the device with these settings and discards whatever was waiting from before.
    virtual OpenResult open(const QString& device, const Line& line) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Settings the device refuses (RTS on a pseudo-terminal) are noted and passed over.
    virtual void setLine(const Line& line) = 0;

    virtual qint64 bytesAvailable() const = 0;
    // At most maxBytes of the waiting bytes, all of them for 0.
    virtual QByteArray read(qint64 maxBytes) = 0;
    // False when not every byte went out; a device that went away also raises failed(.., true).
    virtual bool write(const QByteArray& bytes) = 0;
    // Discards what arrived and what the driver still holds.
    virtual void clearInput() = 0;
    // Whether the device is there to be opened again (it may be unplugged just now).
    virtual bool deviceExists(const QString& device) const = 0;

    QString errorString() const { return m_errorString; }

signals:
    void readyRead();
    // An error on the open port; deviceGone when it went away (the control then closes it).
    void failed(const QString& reason, bool deviceGone);

protected:
    void setErrorString(const QString& text) { m_errorString = text; }

private:
    QString m_errorString;
};

// The backend of this platform.
std::unique_ptr<SerialBackend> MakeSerialBackend();
