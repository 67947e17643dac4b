/*
 * Simulates the readings the meter reports. Each call to advance adds flow to the totals, takes a
 * new sample at most every 100 ms (or sooner when one is marked due), and writes every live value
 * into the store as text, skipping pinned indexes. Settings such as the unit, the curve, the
 * filter and the limits are read from the store on every sample, so a change takes effect on the
 * next one. outputVolts turns the sample's loop currents into the bench voltmeter's reading. All
 * noise comes from a generator seeded in the constructor.
 */
#include "LiveSignals.h"

#include "FlowUnits.h"
#include "NumberText.h"
#include "ParameterCatalogue.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kNominalFlowNm3h = 42.5;
constexpr double kNominalGasTempC = 21.5;
constexpr double kSenseOhms = 250.0; // the test fixture's resistor: 4 mA reads 1 V
constexpr qint64 kSamplePeriodMs = 100;
constexpr double kStartElapsedHours = 1234.5;

// isLive answers from this set, which is the fixed list of indexes that writeStore fills.
const QSet<int>& LiveIndexes() {
    static const QSet<int> indexes = {0,  1,  2,  3,  5,  7,   8,   9,   10,  11,  12, 13,
                                      15, 18, 19, 20, 21, 101, 117, 118, 119, 120, 214};
    return indexes;
}

// An index missing from the store gives the fallback. A stored text is read through LeadingNumber.
double Number(const QMap<int, QString>& store, int index, double fallback = 0) {
    const auto it = store.constFind(index);
    return it == store.constEnd() ? fallback : LeadingNumber(*it);
}

int Code(const QMap<int, QString>& store, int index) {
    return int(WholeNumber(Number(store, index)));
}

QString Real(double value) {
    return QString::number(value, 'f', 6);
}

bool SecondGasCurveActive(const QMap<int, QString>& store) {
    // Only a stored code of 1 selects the second curve, so a missing index means curve 1.
    return store.contains(Idx::ActiveGasCurve) && Code(store, Idx::ActiveGasCurve) == 1;
}

// The unit factor of the flow unit code in force, gas density included for mass units.
double FlowFactor(const QMap<int, QString>& store) {
    const FlowUnit& unit = FlowUnitOf(Code(store, Idx::FlowUnit));
    // For mass units the factor is multiplied by the gas density, which counts as 1 when it is not
    // stored.
    return unit.perNormalCubicMetreHour * (unit.mass ? Number(store, Idx::GasDensity, 1.0) : 1.0);
}

// Velocity in m/hr from the sensor voltage through calibration curve 1, interpolated linearly
// between its points and extended along the end segments.
double CurveVelocity(const QMap<int, QString>& store, double volts) {
    // The curve is stored as 20 (volts, flow) pairs starting at Curve1First. With the points (1 V,
    // 0) and (2 V, 100), an input of 1.5 V gives 50. Inputs below the first point follow the first
    // segment, clamped at 0, and inputs above the last point follow the last segment. Two points
    // with equal volts give f1, which avoids a division by zero.
    double v0 = Number(store, Idx::Curve1First), f0 = Number(store, Idx::Curve1First + 1);
    for (int k = 1; k < 20; ++k) {
        const double v1 = Number(store, Idx::Curve1First + 2 * k);
        const double f1 = Number(store, Idx::Curve1First + 2 * k + 1);
        if (volts <= v1 || k == 19)
            return v1 == v0 ? f1 : std::max(0.0, f0 + (volts - v0) * (f1 - f0) / (v1 - v0));
        v0 = v1;
        f0 = f1;
    }
    return 0;
}

double Milliamps(double value, double at4mA, double at20mA) {
    // An empty range gives 4 mA instead of dividing by zero. For a 0 to 100 range, a value of 50
    // gives 12 mA, and the result is clamped to 3.8 to 20.5 mA.
    if (at20mA == at4mA)
        return 4;
    return std::clamp(4 + 16 * (value - at4mA) / (at20mA - at4mA), 3.8, 20.5);
}

double Pt100Ohms(double celsius) {
    // 100 Ω at 0 °C.
    return 100 * (1 + 3.9083e-3 * celsius - 5.775e-7 * celsius * celsius);
}

} // namespace

LiveSignals::LiveSignals(quint32 seed) : m_rng(seed) {}

bool LiveSignals::isLive(int index) {
    return LiveIndexes().contains(index);
}

void LiveSignals::resetTotals() {
    m_totalNm3[0] = m_totalNm3[1] = 0;
    // Forces a new sample on the next advance, so the readings do not wait out the rest of the 100
    // ms period.
    m_sampleDue = true;
}

double LiveSignals::gauss(double sigma) {
    return std::normal_distribution<double>(0.0, sigma)(m_rng);
}

void LiveSignals::advance(qint64 nowMs, QMap<int, QString>& store, const QSet<int>& pinned) {
    // The first call sets the start and the last time to now, so the first interval is zero and
    // the filter starts at the nominal flow.
    if (!m_started) {
        m_started = true;
        m_startMs = m_lastMs = nowMs;
        m_filteredNm3h = kNominalFlowNm3h;
    }
    const qint64 dt = std::max<qint64>(0, nowMs - m_lastMs);
    // Integrates the previous sample's flow into the total of the active gas curve: Nm3/h × ms /
    // 3.6e6 gives Nm3. For example, 42.5 Nm3/h over 1000 ms adds about 0.0118 Nm3.
    m_totalNm3[SecondGasCurveActive(store) ? 1 : 0] += m_sample.flowNm3h * double(dt) / 3.6e6;
    m_lastMs = nowMs;
    if (m_sampleDue || nowMs - m_lastSampleMs >= kSamplePeriodMs)
        takeSample(nowMs, store);
    // Writes on every call, even between samples, so the totals and the elapsed hours keep moving.
    writeStore(nowMs, store, pinned);
}

void LiveSignals::takeSample(qint64 nowMs, QMap<int, QString>& store) {
    m_sampleDue = false;
    m_lastSampleMs = nowMs;
    const double seconds = double(nowMs - m_startMs) / 1000;
    // The simulation mask applies only in simulation mode. Bit 1 replaces the sensor volts, bit 2
    // the flow and bit 4 the temperature.
    const int mask = m_simulation ? Code(store, Idx::SimMask) : 0;
    // The area has a lower bound so that the divisions by it stay finite, and it defaults when not
    // stored.
    const double area = std::max(1e-6, Number(store, Idx::PipeArea, 0.004766));

    // The gas: a slow wander around the set point plus noise.
    const double physicalNm3h =
        kNominalFlowNm3h * (1 + 0.02 * std::sin(2 * std::numbers::pi * seconds / 90) + gauss(0.004));
    const double physicalCsv = FactorySensorVolts(physicalNm3h / area) * (1 + gauss(0.0003));

    // What the meter makes of it: the sensor voltage through the curve, then the damping filter.
    Sample s;
    s.csvVolts = (mask & 1) ? Number(store, Idx::CsvSim) : physicalCsv;
    const double measuredNm3h = CurveVelocity(store, s.csvVolts) * area;
    // A filter of 1 follows the measurement at once. A filter of 0.1 moves a tenth of the way per
    // sample: from 40 towards 50 it gives 41.
    const double filter = std::clamp(Number(store, Idx::Filter, 1.0), 0.01, 1.0);
    m_filteredNm3h += filter * (measuredNm3h - m_filteredNm3h);

    const double factor = FlowFactor(store);
    s.flowInUnit = (mask & 2) ? Number(store, Idx::FlowSim) : m_filteredNm3h * factor;
    // Flows whose magnitude is below the cutoff read as zero.
    if (std::abs(s.flowInUnit) < Number(store, Idx::Cutoff))
        s.flowInUnit = 0;
    s.flowNm3h = factor > 0 ? s.flowInUnit / factor : 0;

    // A temperature unit code of 0 means Fahrenheit here, and a simulated temperature is entered
    // in the unit in force.
    const bool fahrenheit = Code(store, Idx::TempUnit) == 0;
    const double simTemp = Number(store, Idx::TempSim);
    s.gasTempC = (mask & 4)
                     ? (fahrenheit ? (simTemp - 32) / 1.8 : simTemp)
                     : kNominalGasTempC + 0.3 * std::sin(2 * std::numbers::pi * seconds / 300) + gauss(0.02);
    const double tempInUnit = fahrenheit ? s.gasTempC * 1.8 + 32 : s.gasTempC;

    const bool curve2 = SecondGasCurveActive(store);
    // The flow loop takes its range from curve 2's limits while the second gas curve is active.
    s.milliamps[0] = Milliamps(s.flowInUnit, Number(store, curve2 ? Idx::Curve2FlowAt4mA : Idx::FlowAt4mA),
                               Number(store, curve2 ? Idx::Curve2FlowAt20mA : Idx::FlowAt20mA));
    s.milliamps[1] = Milliamps(tempInUnit, Number(store, Idx::TempAt4mA), Number(store, Idx::TempAt20mA));
    m_sample = s;

    // The highest temperature seen is kept in the configuration until it is cleared.
    const double kelvin = s.gasTempC + 273.15;
    // A missing maximum reads as 0, so the first sample always stores one.
    if (kelvin > Number(store, Idx::GasMaxTempK))
        store[Idx::GasMaxTempK] = Real(kelvin);
}

void LiveSignals::writeStore(qint64 nowMs, QMap<int, QString>& store, const QSet<int>& pinned) const {
    const Sample& s = m_sample;
    const bool fahrenheit = Code(store, Idx::TempUnit) == 0;
    const double tempInUnit = fahrenheit ? s.gasTempC * 1.8 + 32 : s.gasTempC;
    const double area = std::max(1e-6, Number(store, Idx::PipeArea, 0.004766));
    const FlowUnit& unit = FlowUnitOf(Code(store, Idx::FlowUnit));
    // Converts Nm3 into the unit's total by using the flow factor with the unit's time base. For
    // NM3/H this is 1 × 3600 / 3600 = 1.
    const double totalScale = FlowFactor(store) * unit.timeBaseSeconds / 3600;
    const double total = m_totalNm3[0] * totalScale;
    const double tsiOhms = Pt100Ohms(s.gasTempC);
    const double tsiAmps = 0.0203;
    const double tsiVolts = tsiAmps * tsiOhms;
    const double tsvVolts = tsiVolts * 0.84;
    const double adcFactor = std::max(1e-6, Number(store, 47, 1.0));
    const double maxFlow = Number(store, Idx::MaxFlow);
    // A flow of 50 with a maximum flow of 100 and a maximum frequency of 1000 gives 500. The
    // result is 0 when no maximum flow is set or the flow is negative.
    const double frequency =
        maxFlow > 0 ? std::max(0.0, s.flowInUnit / maxFlow * Number(store, Idx::MaxFrequency)) : 0;

    QStringList alarms;
    if (s.flowInUnit > Number(store, Idx::HiFlowLimit))
        alarms << QStringLiteral("HI FLOW");
    if (s.flowInUnit < Number(store, Idx::LoFlowLimit))
        alarms << QStringLiteral("LO FLOW");
    if (tempInUnit > Number(store, Idx::HiTempLimit))
        alarms << QStringLiteral("HI TEMP");
    if (tempInUnit < Number(store, Idx::LoTempLimit))
        alarms << QStringLiteral("LO TEMP");

    // The total is split into millions and a remainder: 12,345,678.5 gives "12" for the millions
    // and 345678.500000 for the remainder.
    const double millions = std::floor(total / 1e6);
    QMap<int, QString> values = {
        {0, Real(s.flowInUnit)},
        {1, Real(s.csvVolts / adcFactor * 13107)},
        {2, Real(s.csvVolts / adcFactor * 13107 * 0.9999)},
        {3, Real(tsvVolts * 13107 * 1.3)},
        {5, Real(tsiVolts * 13107 * 0.98)},
        {7, Real(s.flowNm3h / area / 3600 * unit.velocityPerMetreSecond)},
        {8, Real(s.flowNm3h / area)},
        {9, Real(s.milliamps[0])},
        {10, Real(s.milliamps[1])},
        {11, Real(frequency)},
        {12, Real(tempInUnit)},
        {13, alarms.isEmpty() ? QStringLiteral("No Alarm") : alarms.join(u',')},
        {15, Real(s.csvVolts)},
        {18, Real(total - millions * 1e6)},
        // As text straight from the double: a pipe area beyond reason makes a total no integer holds.
        {19, QString::number(millions, 'f', 0)},
        {20, Real(total)},
        {21, Real(kStartElapsedHours + double(nowMs - m_startMs) / 3.6e6)},
        {101, Real(s.gasTempC + 273.15)},
        {117, Real(tsiVolts)},
        {118, Real(tsiAmps)},
        {119, Real(tsvVolts)},
        {120, Real(tsiOhms)},
    };
    // The second total is only written when the store already holds its index.
    if (store.contains(Idx::Total2))
        values.insert(Idx::Total2, Real(m_totalNm3[1] * totalScale));
    // Pinned indexes keep whatever a control command put there.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!pinned.contains(it.key()))
            store[it.key()] = it.value();
    }
}

// Maps the sample's milliamps to a count through the stored 4 and 20 mA counts, then rounds and
// clamps it to 0 to 4095. The output stage turns the count into a current, which is clamped and
// then read across 250 Ω. With counts of 800 and 4000, 12 mA gives count 2400; a stage that drives
// 12 mA for that count reads 3 V.
double LiveSignals::outputVolts(OutputChannel channel, const QMap<int, QString>& store) const {
    const bool flow = channel == OutputChannel::Flow;
    const double count4 = Number(store, flow ? Idx::FlowCount4mA : Idx::TempCount4mA);
    const double count20 = Number(store, flow ? Idx::FlowCount20mA : Idx::TempCount20mA);
    const double mA = m_sample.milliamps[flow ? 0 : 1];
    const double count = std::clamp(std::round(count4 + (mA - 4) / 16 * (count20 - count4)), 0.0, 4095.0);
    const OutputStage& stage = m_stages[flow ? 0 : 1];
    const double driven =
        std::clamp(stage.offsetMilliamps + count * stage.milliampsPerCount, 0.0, kMaxOutputMilliamps);
    return driven / 1000 * kSenseOhms;
}

void LiveSignals::setOutputStage(OutputChannel channel, const OutputStage& stage) {
    // Stage 0 drives the flow output and stage 1 the temperature output.
    m_stages[channel == OutputChannel::Flow ? 0 : 1] = stage;
}

double LiveSignals::zeroVolts(const QMap<int, QString>& store) const {
    // A sensor drifts a little from its factory zero.
    return Number(store, Idx::Curve1First) * 1.003;
}
