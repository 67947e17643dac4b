#include "FaultPlan.h"

#include <utility>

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
    return std::exchange(m_noise, {});
}

std::optional<double> FaultPlan::takeReading() {
    if (m_readings.isEmpty())
        return std::nullopt;
    return m_readings.takeFirst();
}
