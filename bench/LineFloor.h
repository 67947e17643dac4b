#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The least CPU a conversation on the emulated line can cost any program: the same requests, each
// 10 ms after the last reply or at its own moment if that is later, and one wake for each piece of
// a reply as the line delivers it, with nothing checked, kept or shown. Plain system calls on the
// device, on the calling thread, timed by that thread's own CPU clock.
namespace LineFloor {
struct Exchange {
    qint64 offsetNs;    // the earliest it goes out, from the start of the replay
    QByteArray request; // without its CR
};
struct Result {
    double cpuMs = 0;
    double wallMs = 0;
    int exchanges = 0;
    int replies = 0; // that ended in a CR within the reply time-out
    int wakes = 0;   // sleeps that ended with bytes to read
};
std::optional<Result> Replay(const QString& devicePath, const QList<Exchange>& exchanges, QString& error);
} // namespace LineFloor
