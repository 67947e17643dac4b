#pragma once

#include "FaultPlan.h"
#include "LineFramer.h"
#include "MeterModel.h"
#include "ModemGate.h"
#include "OutputPacer.h"

#include <QFile>
#include <QObject>
#include <QSocketNotifier>

#include <deque>

struct SessionOptions {
    bool paced = true;  // 9600 baud timing both ways
    bool modem = false; // a modem sits in front of the meter
    QString logPath;    // every byte received is appended here
    QString timingPath; // a line for each request as it arrives and each reply as it has gone
};

// The meter's serial line on the master side of the pseudo-terminal: receives requests at the
// line's pace, logs them, passes them through the modem and the faults to the meter, and sends the
// replies back.
class MeterSession : public QObject {
    Q_OBJECT
public:
    MeterSession(int fd, MeterModel& model, FaultPlan& faults, const SessionOptions& options,
                 QObject* parent = nullptr);

    // Opens the byte log and the timing log named in the options.
    bool openLog(QString* error);
    // Puts bytes on the line at once, outside any reply.
    void sendRaw(const QByteArray& bytes) { m_out.send(bytes); }

private:
    void readAvailable();
    void processDueLines();
    void handleLine(const QByteArray& line);
    void answer(const QByteArray& line);
    void noteTiming(qint64 atNs, const char* direction, const QByteArray& bytes);

    int m_fd;
    MeterModel& m_model;
    FaultPlan& m_faults;
    SessionOptions m_options;
    QSocketNotifier m_notifier;
    OutputPacer m_out;
    ModemGate m_modem;
    LineFramer m_framer{'\r', '\n'};
    QFile m_log;
    QFile m_timing;

    // Lines wait here until their last character would have arrived at 9600 baud.
    qint64 m_receiveFreeNs = 0;
    qint64 m_arrivedNs = 0; // when the line being answered arrived
    std::deque<std::pair<qint64, QByteArray>> m_received;
    LineTimer m_receiveTimer;
};
