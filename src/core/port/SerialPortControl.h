#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "SerialBackend.h"

#include <memory>

class ComPortMap;

// The serial port control of the meter and voltmeter links: the members the tool relies on, over
// the serial device of this platform (SerialBackend). Port number n stands for COMn; ComPortMap says which
// device that is on this machine. A port that cannot be opened, a refused setting and a write to a closed
// port never stop the program: the write simply reports failure.
class SerialPortControl : public QObject {
    Q_OBJECT
public:
    explicit SerialPortControl(const ComPortMap* ports, QObject* parent = nullptr);
    ~SerialPortControl() override;

    int CommPort() const { return m_commPort; }
    void setCommPort(int number) { m_commPort = number; }

    QString Settings() const { return m_settings; }
    // "9600,n,8,1": baud, parity (n/e/o/m/s), data bits, stop bits. Returns false for a malformed text.
    bool setSettings(const QString& settings);

    bool PortOpen() const;
    // Opening claims the device for CommPort; false when there is none or it cannot be opened.
    bool setPortOpen(bool open);

    int Handshaking() const { return m_handshaking; }
    void setHandshaking(int mode);
    bool RTSEnable() const { return m_rtsEnable; }
    void setRTSEnable(bool enable);

    int RThreshold() const { return m_rThreshold; }
    void setRThreshold(int threshold) { m_rThreshold = threshold; }

    int InBufferCount() const;
    // Only 0 is meaningful: the waiting characters are discarded.
    void setInBufferCount(int count);

    int InputLen() const { return m_inputLen; }
    void setInputLen(int length) { m_inputLen = length; }

    // Takes the waiting characters (at most InputLen of them when it is not 0) as single-byte text.
    QString Input();
    // Sends the text's characters unchanged, one byte each. False when the port is closed or the
    // write fails.
    bool Output(const QString& text);

    // Device path of the open port, or what could not be opened, and the last error, for messages.
    QString devicePath() const { return m_devicePath; }
    QString lastError() const { return m_lastError; }

    // A port whose device went away (a pulled USB adapter) is closed and, when reconnecting is on,
    // opened again on the same device path with the same settings once a second until it is back.
    void setReconnect(bool reconnect);
    bool lost() const { return m_lost; }
    static constexpr int kReopenIntervalMs = 1000;

signals:
    // Raised on every arrival of characters while RThreshold is 1.
    void OnComm();
    // The device went away; the port is closed.
    void portLost();
    // A reopen failed for another reason than a missing device (permission, busy); raised once
    // for each new reason.
    void reopenFailed(const QString& reason);
    // The port is open again on its device.
    void portRestored();

private:
    SerialBackend::Line line() const;
    void onReadyRead();
    void onFailed(const QString& reason, bool deviceGone);
    void loseDevice();
    void tryReopen();
    SerialBackend::OpenResult openDevice();

    const ComPortMap* m_ports;
    std::unique_ptr<SerialBackend> m_port;
    int m_commPort = 1;
    QString m_settings = QStringLiteral("9600,n,8,1");
    int m_handshaking = 0;
    bool m_rtsEnable = false;
    int m_rThreshold = 0;
    int m_inputLen = 0;
    QString m_devicePath;
    QString m_lastError;
    bool m_reconnect = false;
    bool m_lost = false;
    QString m_reportedReason;
    QTimer m_reopenTimer;
};
