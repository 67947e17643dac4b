#pragma once

#include <QMap>
#include <QString>

#include <random>

// The zero check of "KZ9 Vs" meters: a stabilisation wait, then a timed measurement of the sensor
// voltage at zero flow that either stores the zero (set) or reports its deviation from the stored
// one (verify). Its timers and results live in the store at the variant's indexes.
class ZeroCheck {
public:
    enum class Action { Stabilise, Set, Verify };

    explicit ZeroCheck(quint32 seed = 815);

    void start(Action action, qint64 nowMs, QMap<int, QString>& store);
    // Counts the timers down and takes the measurement's samples up to nowMs.
    void advance(qint64 nowMs, QMap<int, QString>& store, double zeroVolts);

    // The indexes the check itself writes; the tool cannot set them.
    static bool isResult(int index);

private:
    void finish(QMap<int, QString>& store);

    enum class Phase { Idle, Stabilising, Measuring };
    std::mt19937 m_rng;
    Phase m_phase = Phase::Idle;
    Action m_action = Action::Stabilise;
    qint64 m_startMs = 0;
    qint64 m_endMs = 0;
    qint64 m_samplesTaken = 0;
    double m_sum = 0;
    double m_sumOfSquares = 0;
};
