#pragma once

#include <QString>

#include <optional>

// The texts a curve window shows: the grid's cells and the reference temperature box.
namespace CurveTexts {
enum class Column { Volt = 0, Flow = 1 };
// After the window's load a flow shows one decimal, after an edit three.
enum class Moment { Load, Edit };

// "Volt 1 = 1.23456 volt", "Flow 1 = 1.5 m/hr"; " = -----" in place of a value the meter did not give.
QString Cell(Column column, int point, std::optional<double> value, Moment moment);

// The box after the load or after an edit; "-----" with no value.
QString Temperature(std::optional<double> value, Moment moment);

// The value of a reply to a curve read: the number from column 6 on, when the reply holds a "."
// (the meter writes every curve value with decimals); nothing for a missing or empty reply.
std::optional<double> ReplyValue(const QString& reply);
} // namespace CurveTexts
