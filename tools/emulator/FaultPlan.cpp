/*
 * Holds the fault rules set by control commands and answers, for each request index, whether and
 * how its reply is disturbed. An exact index rule is looked up before the kAnyIndex rule. Drops,
 * noise and scripted readings are used up as they are taken. The random faults come from a seeded
 * generator and are drawn once per reply, so the same seed gives the same sequence of faults.
 */
#include "FaultPlan.h"

#include "FaultJournal.h"

#include <array>
#include <utility>

namespace {

// A reply held this long arrives after the tool's 200 ms time-out, inside its second attempt or
// the next exchange.
constexpr int kMinLateMs = 250;
constexpr int kMaxLateMs = 800;
constexpr int kMaxPieces = 4;
constexpr int kMaxNoiseBytes = 6;

} // namespace

// Looks up the exact index first and falls back to kAnyIndex. A finite count goes down by one per
// lost reply and the rule is removed at zero, while kForever rules stay. After dropReplies(23, 2),
// two calls return true and the third returns false.
bool FaultPlan::takeDrop(int index) {
    auto it = m_drops.find(index);
    if (it == m_drops.end())
        it = m_drops.find(kAnyIndex);
    if (it == m_drops.end())
        return false;
    if (*it != kForever && --*it == 0)
        m_drops.erase(it);
    return true;
}

QByteArray FaultPlan::takeNoise() {
    // Returns the pending noise and leaves it empty, so each noise burst is sent only once.
    return std::exchange(m_noise, {});
}

std::optional<double> FaultPlan::takeReading() {
    if (m_readings.isEmpty())
        return std::nullopt;
    return m_readings.takeFirst();
}

void FaultPlan::setRandom(quint32 seed, double chance, FaultJournal* journal) {
    m_random.seed(seed);
    m_randomChance = chance;
    m_journal = journal;
}

FaultPlan::RandomDraw FaultPlan::drawRandom(int index) {
    // A chance of zero or less returns before any number is drawn. Otherwise one uniform draw is
    // made per reply; with a chance of 0.05, about one reply in twenty gets a fault.
    if (m_randomChance <= 0 || std::uniform_real_distribution<double>(0, 1)(m_random) >= m_randomChance)
        return {};
    static constexpr std::array kinds{RandomFault::Drop, RandomFault::Split, RandomFault::Noise,
                                      RandomFault::Nan, RandomFault::Delay};
    RandomDraw draw;
    // Each of the five kinds is equally likely.
    draw.fault = kinds[std::uniform_int_distribution<std::size_t>(0, kinds.size() - 1)(m_random)];
    switch (draw.fault) {
    case RandomFault::Split:
        // A split has 2 to kMaxPieces pieces, never 1, so the reply really is cut.
        draw.amount = std::uniform_int_distribution(2, kMaxPieces)(m_random);
        break;
    case RandomFault::Delay:
        draw.amount = std::uniform_int_distribution(kMinLateMs, kMaxLateMs)(m_random);
        break;
    case RandomFault::Noise: {
        // Any byte at all, a CR among them now and then: line noise knows no framing.
        const int count = std::uniform_int_distribution(1, kMaxNoiseBytes)(m_random);
        for (int i = 0; i < count; ++i)
            draw.noise += char(std::uniform_int_distribution(0, 255)(m_random));
        break;
    }
    default:
        break;
    }
    if (m_journal)
        m_journal->note(faultName(draw.fault), index);
    return draw;
}

const char* FaultPlan::faultName(RandomFault fault) {
    switch (fault) {
    case RandomFault::None:
        return "none";
    case RandomFault::Drop:
        return "drop";
    case RandomFault::Split:
        return "split";
    case RandomFault::Noise:
        return "noise";
    case RandomFault::Nan:
        return "nan";
    case RandomFault::Delay:
        return "delay";
    }
    return "?";
}
