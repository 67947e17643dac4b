#pragma once

#include "ParameterTable.h"
#include "PasswordIndexes.h"

#include <QString>

struct UnitState;

// A parameter's requests and its value as the parameter list shows it: shared by the main window's
// list and the command line.
namespace ParameterValue {

// "R 023\r", "S 023 <value>\r": the index in three digits, as the list sends them.
QString ReadRequest(int index);
QString SetRequest(int index, const QString& value);

// A row whose value is a number: an entry for it must start with one.
bool IsNumericRow(const ParameterRow& row);

// The value of an accepted reply as the list shows it: "????" when the reply holds none, a password
// as stars, a number in the row's pattern with its unit.
QString CellText(const ParameterRow& row, int index, const QString& reply, const UnitState& units);

} // namespace ParameterValue
