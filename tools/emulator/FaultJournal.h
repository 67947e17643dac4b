#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>

// A line for every fault the emulator put on the line of its own accord (--random-faults):
// seconds since the start, the kind and the index it hit ("12.345 drop 23"), so that a long run
// can tell what it went through.
class FaultJournal {
public:
    bool open(const QString& path, QString* error);
    // index < 0: the fault hit no request (a device taken away).
    void note(const char* kind, int index = -1);

private:
    QFile m_file;
    QElapsedTimer m_clock;
};
