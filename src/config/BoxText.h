#pragma once

#include "NumberText.h"
#include "UnitState.h"

#include <QString>

#include <optional>

class QComboBox;

// Which unit label follows a value in a box of the configuration screen.
enum class UnitPart { None, Flow, Total, Area, Temp, Pressure };

// A blank and the current label of that unit (the area label follows the flow unit code); the
// empty text for None; nothing when the code lies outside its table, and the box must then stay as
// it was.
std::optional<QString> UnitSuffix(const UnitState& units, UnitPart part);

// label, the value through SignedNumberText, the unit part and a fixed suffix; nothing when the unit
// code lies outside its table.
std::optional<QString> NumberBoxText(const UnitState& units, const QString& label, double value,
                                     UnitPart part, const QString& suffix = {});

// Shows the meter's value in a list, when it is one of its entries. Nothing is written: a list acts
// only on a user's choice. True when it moved.
bool PositionList(QComboBox* list, qint64 position);

// The pipe diameter text from the area: inches when the area unit is "Ft^2", millimetres otherwise.
// Nothing for a negative area, which has no diameter.
std::optional<QString> PipeIdText(double area, const QString& areaUnit);

inline constexpr double kPipeSizePi = 3.14159265;
