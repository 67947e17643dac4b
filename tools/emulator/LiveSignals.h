#pragma once

#include <QMap>
#include <QSet>
#include <QString>

#include <random>

enum class OutputChannel { Flow, Temperature };

// A 4-20 mA output stage: the current it drives is linear in the converter count, with a gain
// and an offset of its own (no two stages are alike), up to what the stage can drive.
struct OutputStage {
    double offsetMilliamps; // at count 0
    double milliampsPerCount;
};

// The meter's measurement: a gas flow wandering around its set point with noise, the sensor
// voltage the flow gives, the flow the calibration curve gives back from that voltage, the totals
// integrated over time, the gas temperature and the sensor's electrical values, the 4-20 mA and
// frequency outputs and the alarm text. It reads the configuration from the store and writes the
// live indexes into it.
class LiveSignals {
public:
    explicit LiveSignals(quint32 seed = 4711);

    static bool isLive(int index);

    void setSimulation(bool on) { m_simulation = on; }
    bool simulation() const { return m_simulation; }
    void resetTotals();
    // The next advance takes a fresh sample, so that a changed setting shows at once.
    void invalidate() { m_sampleDue = true; }

    // Integrates the totals up to nowMs, samples every 100 ms and writes the live indexes that are
    // not pinned.
    void advance(qint64 nowMs, QMap<int, QString>& store, const QSet<int>& pinned);

    // The voltage across the test fixture's 250 ohm from the current the output drives at its
    // active count: the count interpolated between the 4 mA and 20 mA counts by the current the
    // output stands for, so that an output at its 4 mA or 20 mA point drives exactly that count.
    double outputVolts(OutputChannel channel, const QMap<int, QString>& store) const;
    void setOutputStage(OutputChannel channel, const OutputStage& stage);
    static constexpr double kMaxOutputMilliamps = 24.0; // the stage's drive limit

    // The sensor voltage at zero flow, what a zero check measures.
    double zeroVolts(const QMap<int, QString>& store) const;

private:
    struct Sample {
        double flowInUnit = 0; // after filter, simulation and cut-off
        double flowNm3h = 0;   // the same flow in normal cubic metres per hour
        double gasTempC = 0;
        double csvVolts = 0;
        double milliamps[2] = {4, 4};
    };

    void takeSample(qint64 nowMs, QMap<int, QString>& store);
    void writeStore(qint64 nowMs, QMap<int, QString>& store, const QSet<int>& pinned) const;
    double gauss(double sigma);

    std::mt19937 m_rng;
    bool m_simulation = false;
    bool m_started = false;
    bool m_sampleDue = true;
    qint64 m_startMs = 0;
    qint64 m_lastMs = 0;
    qint64 m_lastSampleMs = 0;
    double m_filteredNm3h = 0;
    double m_totalNm3[2] = {15234.5, 812.25}; // gas curve 1 and gas curve 2
    Sample m_sample;
    // The two stages differ a little, as real ones do; each needs its own counts.
    OutputStage m_stages[2] = {{0.5, 0.005}, {0.4, 0.00505}};
};
