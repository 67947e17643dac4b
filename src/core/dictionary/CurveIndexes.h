#pragma once

#include <algorithm>
#include <array>

// Where the meter keeps its three calibration curves: 20 points each, point after point from the
// curve's first index, each point's voltage followed by its flow, and the curve's reference
// temperature apart. Header only and free of any window, so that documents can read curves from
// recorded values too.
namespace CurveIndexes {
inline constexpr int kPoints = 20;

struct Curve {
    int curve; // 1, 2 or 3
    int firstVoltIndex;
    int temperatureIndex;
};

inline constexpr std::array<Curve, 3> kCurves{{{1, 60, 208}, {2, 128, 209}, {3, 168, 210}}};

constexpr const Curve& Of(int curve) {
    return kCurves[std::size_t(std::clamp(curve, 1, 3) - 1)];
}
// Point 1 to kPoints.
constexpr int VoltIndex(const Curve& curve, int point) {
    return curve.firstVoltIndex + 2 * (point - 1);
}
constexpr int FlowIndex(const Curve& curve, int point) {
    return VoltIndex(curve, point) + 1;
}
constexpr bool IsPointIndex(const Curve& curve, int index) {
    return index >= curve.firstVoltIndex && index < curve.firstVoltIndex + 2 * kPoints;
}
} // namespace CurveIndexes
