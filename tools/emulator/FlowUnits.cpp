#include "FlowUnits.h"

#include <array>

namespace {

constexpr double kScfPerNm3 = 37.326;
constexpr double kLbPerKg = 2.20462;
constexpr double kFtPerM = 3.28084;

// One row per flow unit code: SCFM, SCFH, NM3/H, NM3/M, KG/H, KG/M, KG/S, LB/H, LB/M, LB/S, NLPH,
// NLPM, SMPS, NMPS, SFPM, MMSCFD, LBS/D, SLPM, NLPS, MSCFD, SM3/H, MT/H.
constexpr std::array<FlowUnit, 22> kUnits = {{
    {kScfPerNm3 / 60, false, 60, kFtPerM * 60},
    {kScfPerNm3, false, 3600, kFtPerM * 3600},
    {1, false, 3600, 3600},
    {1.0 / 60, false, 60, 60},
    {1, true, 3600, 3600},
    {1.0 / 60, true, 60, 60},
    {1.0 / 3600, true, 1, 1},
    {kLbPerKg, true, 3600, kFtPerM * 3600},
    {kLbPerKg / 60, true, 60, kFtPerM * 60},
    {kLbPerKg / 3600, true, 1, kFtPerM},
    {1000, false, 3600, 3600},
    {1000.0 / 60, false, 60, 60},
    {1.0 / 3600, false, 1, 1},
    {1.0 / 3600, false, 1, 1},
    {kScfPerNm3 / 60, false, 60, kFtPerM * 60},
    {kScfPerNm3 * 24 / 1e6, false, 86400, kFtPerM * 86400 / 1e6},
    {kLbPerKg * 24, true, 86400, kFtPerM * 86400},
    {1073.2 / 60, false, 60, 60},
    {1000.0 / 3600, false, 1, 1},
    {kScfPerNm3 * 24 / 1000, false, 86400, kFtPerM * 86400 / 1000},
    {1.0549, false, 3600, 3600},
    {1.0 / 1000, true, 3600, 3600},
}};

} // namespace

const FlowUnit& FlowUnitOf(int code) {
    if (code < 0 || code >= int(kUnits.size()))
        return kUnits[2];
    return kUnits[code];
}
