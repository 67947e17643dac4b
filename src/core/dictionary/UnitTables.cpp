/*
 * Turns constant label tables into the QString lists of a UnitState, and picks the label that
 * follows a value for a unit type. BuildUnitTables splits each of the 22 flow rows across four
 * lists, so one flow code indexes the flow, total, velocity and area labels alike. Both lookups
 * gate on HasLabel, so a type it rejects gives empty text from each. An accepted type reads a
 * UnitState member through the pointer-to-member table, except type 6, which returns the caller's
 * own text.
 */
#include "UnitTables.h"

#include <array>

namespace {

// A row's position in kFlowUnits is its flow code, so all four lists built from these rows stay
// aligned by that code.
struct FlowUnitRow {
    const char* flow;
    const char* total;
    const char* velocity;
    const char* area;
};

// Indexed by the flow unit code. The mixed case is what the meter's users know; keep it.
constexpr std::array<FlowUnitRow, 22> kFlowUnits{{
    /*  0 */ {"SCFM", "SCF", "FT/M", "Ft^2"},
    /*  1 */ {"SCFH", "SCF", "FT/H", "Ft^2"},
    /*  2 */ {"NM3/H", "NM3", "M/Hr", "M^2"},
    /*  3 */ {"NM3/M", "NM3", "M/M", "M^2"},
    /*  4 */ {"KG/H", "KG", "M/Hr", "M^2"},
    /*  5 */ {"KG/M", "KG", "M/M", "M^2"},
    /*  6 */ {"KG/S", "KG", "M/S", "M^2"},
    /*  7 */ {"LB/H", "LB", "FT/Hr", "Ft^2"},
    /*  8 */ {"LB/M", "LB", "FT/M", "Ft^2"},
    /*  9 */ {"LB/S", "LB", "FT/S", "Ft^2"},
    /* 10 */ {"NLPH", "NLP", "M/Hr", "M^2"},
    /* 11 */ {"NLPM", "NLP", "M/M", "M^2"},
    /* 12 */ {"SMPS", "---", "SMPS", "M^2"},
    /* 13 */ {"NMPS", "---", "NMPS", "M^2"},
    /* 14 */ {"SFPM", "---", "SFPM", "Ft^2"},
    /* 15 */ {"MMSCFD", "MMSCF", "MMSFPD", "Ft^2"},
    /* 16 */ {"LBS/D", "LB", "FT/D", "Ft^2"},
    /* 17 */ {"SLPM", "SL", "M/M", "M^2"},
    /* 18 */ {"NLPS", "NL", "M/S", "M^2"},
    /* 19 */ {"MSCFD", "MSCF", "MSFPD", "Ft^2"},
    /* 20 */ {"SM3/H", "SM3", "M/Hr", "M^2"},
    /* 21 */ {"MT/H", "MT", "MT/Hr", "M^2"},
}};

constexpr std::array<const char*, 2> kTempUnits{"Deg F", "Deg C"};           // by temperature code
constexpr std::array<const char*, 3> kPressureUnits{"mmHG", "Psia", "Bara"}; // by pressure code

// Where each unit type finds its current label.
constexpr std::array<QString UnitState::*, 8> kLabelOfType{
    nullptr,                       // 0: none
    &UnitState::FlowUnitLabel,     // 1
    &UnitState::TotalUnitLabel,    // 2
    &UnitState::TempUnitLabel,     // 3
    &UnitState::VelocityUnitLabel, // 4
    &UnitState::AreaUnitLabel,     // 5
    nullptr,                       // 6: the row's own text
    &UnitState::PressureUnitLabel, // 7
};

// Accepts types 1 to 7, capped by maxType. Type 0, negatives and anything above 7 fail, which
// keeps the kLabelOfType index inside its 8 entries. Example: type 7 with maxType 6 (the live
// scan) fails, so no pressure label is shown.
bool HasLabel(int unitType, int maxType) {
    return unitType >= UnitFlow && unitType <= maxType && unitType <= UnitPressure;
}

} // namespace

void BuildUnitTables(UnitState& units) {
    // Every list is cleared before it is filled, so a second call leaves 22 flow entries rather
    // than 44.
    units.FlowUnitNames.clear();
    units.TotalUnitNames.clear();
    units.VelocityUnitNames.clear();
    units.AreaUnitNames.clear();
    for (const FlowUnitRow& row : kFlowUnits) {
        units.FlowUnitNames << QString::fromLatin1(row.flow);
        units.TotalUnitNames << QString::fromLatin1(row.total);
        units.VelocityUnitNames << QString::fromLatin1(row.velocity);
        units.AreaUnitNames << QString::fromLatin1(row.area);
    }
    units.TempUnitNames.clear();
    for (const char* name : kTempUnits)
        units.TempUnitNames << QString::fromLatin1(name);
    units.PressureUnitNames.clear();
    for (const char* name : kPressureUnits)
        units.PressureUnitNames << QString::fromLatin1(name);
}

QString UnitLabelForType(const UnitState& units, int unitType, const QString& ownUnitText, int maxType) {
    if (!HasLabel(unitType, maxType))
        return {};
    if (unitType == UnitOwnText)
        return ownUnitText;
    return units.*kLabelOfType[unitType];
}

QString UnitSuffixForType(const UnitState& units, int unitType, const QString& ownUnitText, int maxType) {
    if (!HasLabel(unitType, maxType))
        return {};
    return u' ' + UnitLabelForType(units, unitType, ownUnitText, maxType);
}
