#include "ZeroCheck.h"

#include "NumberText.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Index of each value, as the variant's parameter rows name them.
constexpr int Mean = 138;
constexpr int Deviation = 140;
constexpr int TestTime = 141;
constexpr int Reference = 143;
constexpr int Actual = 144;
constexpr int Difference = 145;
constexpr int SampleRate = 146;
constexpr int TestTimer = 147;
constexpr int MaxDifference = 149;
constexpr int StabiliseTimer = 152;
constexpr int StabiliseTime = 153;
constexpr int Result = 155;
constexpr int Lapsed = 156;

double Number(const QMap<int, QString>& store, int index) {
    return LeadingNumber(store.value(index));
}

QString Real(double value) {
    return QString::number(value, 'f', 6);
}

// A phase's length in milliseconds from its time in whole seconds in the store; a negative time
// counts as none and anything beyond a year as a year, so that the end is a time the clock reaches.
qint64 DurationMs(const QMap<int, QString>& store, int index) {
    constexpr double kYearSeconds = 365 * 24 * 3600.0;
    return qint64(std::clamp(Number(store, index), 0.0, kYearSeconds)) * 1000;
}

// Whole seconds left, rounded up so that a timer reads 0 only when it has run out.
qint64 SecondsLeft(qint64 nowMs, qint64 endMs) {
    return std::max<qint64>(0, (endMs - nowMs + 999) / 1000);
}

} // namespace

ZeroCheck::ZeroCheck(quint32 seed) : m_rng(seed) {}

bool ZeroCheck::isResult(int index) {
    static const QSet<int> results = {Mean,      Deviation,      Actual, Difference,
                                      TestTimer, StabiliseTimer, Result, Lapsed};
    return results.contains(index);
}

void ZeroCheck::start(Action action, qint64 nowMs, QMap<int, QString>& store) {
    if (!store.contains(StabiliseTimer))
        return; // not a zero-check meter
    m_action = action;
    m_startMs = nowMs;
    m_samplesTaken = 0;
    m_sum = m_sumOfSquares = 0;
    if (action == Action::Stabilise) {
        m_phase = Phase::Stabilising;
        m_endMs = nowMs + DurationMs(store, StabiliseTime);
        store[StabiliseTimer] = Real(double(SecondsLeft(nowMs, m_endMs)));
    } else {
        m_phase = Phase::Measuring;
        m_endMs = nowMs + DurationMs(store, TestTime);
        store[TestTimer] = QString::number(SecondsLeft(nowMs, m_endMs));
        store[Result] = action == Action::Set ? QStringLiteral("SETTING") : QStringLiteral("VERIFYING");
    }
}

void ZeroCheck::advance(qint64 nowMs, QMap<int, QString>& store, double zeroVolts) {
    if (m_phase == Phase::Idle)
        return;
    const qint64 until = std::min(nowMs, m_endMs);
    if (m_phase == Phase::Stabilising) {
        store[StabiliseTimer] = Real(double(SecondsLeft(nowMs, m_endMs)));
    } else {
        // Samples at the configured rate; bounded so that a long pause costs no long loop.
        const double rate = std::max(1.0, Number(store, SampleRate));
        // Counted as a double first: a rate beyond reason must not overflow the count.
        const qint64 due =
            qint64(std::min(std::floor(double(until - m_startMs) / 1000 * rate) + 1, 100000.0));
        std::normal_distribution<double> noise(zeroVolts, 0.0004);
        double sample = zeroVolts;
        for (; m_samplesTaken < due; ++m_samplesTaken) {
            sample = noise(m_rng);
            m_sum += sample;
            m_sumOfSquares += sample * sample;
        }
        const double n = double(std::max<qint64>(1, m_samplesTaken));
        const double mean = m_sum / n;
        const double reference = Number(store, Reference);
        store[Mean] = Real(mean);
        store[Deviation] = Real(std::sqrt(std::max(0.0, m_sumOfSquares / n - mean * mean)));
        store[Actual] = Real(sample);
        store[Difference] = Real(reference != 0 ? (mean - reference) / reference * 100 : 0);
        store[TestTimer] = QString::number(SecondsLeft(nowMs, m_endMs));
        store[Lapsed] = QString::number((until - m_startMs) / 1000);
    }
    if (nowMs >= m_endMs)
        finish(store);
}

void ZeroCheck::finish(QMap<int, QString>& store) {
    if (m_phase == Phase::Measuring) {
        if (m_action == Action::Set) {
            store[Reference] = store.value(Mean);
            store[Difference] = Real(0);
            store[Result] = QStringLiteral("SET");
        } else {
            const bool pass = std::abs(Number(store, Difference)) <= Number(store, MaxDifference);
            store[Result] = pass ? QStringLiteral("PASS") : QStringLiteral("FAIL");
        }
    }
    m_phase = Phase::Idle;
}
