#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <random>

class FaultJournal;

// Takes the meter's device away now and then and brings it back a moment later, as a USB adapter
// that drops off the bus and returns. Seeded like the random faults of the line.
class DeviceOutages : public QObject {
    Q_OBJECT
public:
    // plug(false) takes the device away, plug(true) brings it back; each returns what went wrong.
    using Plug = std::function<QString(bool plugged)>;

    DeviceOutages(Plug plug, FaultJournal* journal, quint32 seed, int meanIntervalMs,
                  QObject* parent = nullptr);

    // The device is away for less than this, so that the tool, which tries to reopen its port once
    // a second, is talking to the meter again well within a few seconds.
    static constexpr int kMinAwayMs = 800;
    static constexpr int kMaxAwayMs = 2000;

private:
    void armNext();
    void unplug();
    void replug();

    Plug m_plug;
    FaultJournal* m_journal;
    std::mt19937 m_random;
    int m_meanIntervalMs;
    QTimer m_timer;
};
