#pragma once

#include "UnitState.h"

#include <QString>

class Module1;

// Unit types carried by the rows of the variable and parameter tables: which label follows a value.
enum UnitType : int {
    UnitNone = 0,
    UnitFlow = 1,
    UnitTotal = 2,
    UnitTemp = 3,
    UnitVelocity = 4,
    UnitArea = 5,
    UnitOwnText = 6,
    UnitPressure = 7,
};

// The live scan shows no pressure label; the parameter list shows every type.
inline constexpr int kLiveScanMaxUnitType = UnitOwnText;
inline constexpr int kAllUnitTypes = UnitPressure;

// Fills the six label tables; codes and labels are left alone.
void BuildUnitTables(UnitState& units);

// The label for a unit type: a current label of units, or ownUnitText for type 6. Types above
// maxType, 0 and unknown types have none (empty text).
QString UnitLabelForType(const UnitState& units, int unitType, const QString& ownUnitText,
                         int maxType = kAllUnitTypes);

// What follows a displayed value: a blank and the label for types 1..maxType (just the blank while
// the label is still empty), nothing for every other type.
QString UnitSuffixForType(const UnitState& units, int unitType, const QString& ownUnitText,
                          int maxType = kAllUnitTypes);

// Reads the flow, temperature and pressure unit codes from the meter and sets the labels they
// choose. A failed read keeps the old code and labels; a failed flow read skips the other two.
void ReadUnitCodes(Module1& module);
