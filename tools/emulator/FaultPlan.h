#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <optional>
#include <random>

class FaultJournal;

// The faults in force on the meter's line and on the bench voltmeter. Each rule of the meter names
// an index or kAnyIndex; a rule for the index itself wins over one for any index.
class FaultPlan {
public:
    static constexpr int kAnyIndex = -1;
    static constexpr int kForever = -1;

    void dropReplies(int index, int count) { m_drops[index] = count; }
    void delayReplies(int index, int ms) { m_delays[index] = ms; }
    void splitReplies(int index, int pieces) { m_splits[index] = pieces; }
    void replaceValueByNan(int index) { m_nans[index] = true; }
    void replaceReply(int index, const QByteArray& line) { m_replies[index] = line; }
    void addNoise(const QByteArray& text) { m_noise += text; }
    void setZeroEcho(bool on) { m_zeroEcho = on; }
    void setSilent(bool on) { m_silent = on; }
    // The voltmeter: answers nothing; answers the next readings with these volts; the spread of
    // its readings.
    void setVoltmeterSilent(bool on) { m_voltmeterSilent = on; }
    void scriptReadings(const QList<double>& volts) { m_readings += volts; }
    void setReadingNoise(double volts) { m_readingNoise = volts; }
    void clear() { *this = FaultPlan(); }

    // Faults at random, for long runs: each reply is, with the given chance, lost, sent in pieces,
    // preceded by noise bytes, given NaN as its value or held back past the tool's reply time-out.
    // Seeded, so that a run can be repeated.
    enum class RandomFault { None, Drop, Split, Noise, Nan, Delay };
    struct RandomDraw {
        RandomFault fault = RandomFault::None;
        int amount = 0;   // pieces of a split, milliseconds of a delay
        QByteArray noise; // the bytes of a noise fault
    };
    // The journal, when there is one, gets a line for each fault drawn.
    void setRandom(quint32 seed, double chance, FaultJournal* journal = nullptr);
    // The random fault for the next reply (to a request for index), drawn once per reply.
    RandomDraw drawRandom(int index);
    static const char* faultName(RandomFault fault);

    bool silent() const { return m_silent; }
    bool zeroEcho() const { return m_zeroEcho; }
    // True when the reply to this request is to be lost; counts the loss.
    bool takeDrop(int index);
    int delayMs(int index) const { return lookup(m_delays, index).value_or(0); }
    int pieces(int index) const { return lookup(m_splits, index).value_or(1); }
    bool nan(int index) const { return lookup(m_nans, index).value_or(false); }
    std::optional<QByteArray> reply(int index) const { return lookup(m_replies, index); }
    // The noise to send before the next reply, handed out once.
    QByteArray takeNoise();
    bool voltmeterSilent() const { return m_voltmeterSilent; }
    // The next scripted reading, handed out once.
    std::optional<double> takeReading();
    double readingNoise() const { return m_readingNoise; }

    static constexpr double kReadingNoiseVolts = 0.00005;

private:
    template <typename T> static std::optional<T> lookup(const QHash<int, T>& rules, int index) {
        if (const auto it = rules.constFind(index); it != rules.constEnd())
            return *it;
        if (const auto it = rules.constFind(kAnyIndex); it != rules.constEnd())
            return *it;
        return std::nullopt;
    }

    QHash<int, int> m_drops; // replies still to lose, or kForever
    QHash<int, int> m_delays;
    QHash<int, int> m_splits;
    QHash<int, bool> m_nans;
    QHash<int, QByteArray> m_replies;
    QByteArray m_noise;
    bool m_zeroEcho = false;
    bool m_silent = false;
    bool m_voltmeterSilent = false;
    QList<double> m_readings;
    double m_readingNoise = kReadingNoiseVolts;
    double m_randomChance = 0;
    std::mt19937 m_random;
    FaultJournal* m_journal = nullptr;
};
