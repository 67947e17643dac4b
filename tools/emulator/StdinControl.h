#pragma once

#include "ControlInterpreter.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

// Control lines from standard input. Each line is answered on standard output with "ok" or
// "error: ..." once it is in force, so a test can wait for that before it goes on. The end of
// input only stops the reading; the meter keeps serving.
class StdinControl : public QObject {
    Q_OBJECT
public:
    explicit StdinControl(ControlInterpreter& interpreter, QObject* parent = nullptr);

private:
    void readAvailable();

    ControlInterpreter& m_interpreter;
    QSocketNotifier m_notifier;
    QByteArray m_partial;
};

// Writes one line to standard output and flushes it at once.
void PrintLine(const QString& text);
