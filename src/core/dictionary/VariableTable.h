#pragma once

#include "Flag16.h"

#include <QString>

#include <array>

// One live variable of the meter: where the main window's variable grid shows it, which meter index
// holds it and how its value is written.
struct VariableRow {
    QString name; // "END" marks the end of the table
    Flag16 flag = kFalse;
    int gridLine = 0;
    int gridColumn = 0; // the name cell; the value is in the next column
    int meterIndex = 0;
    int unitType = 0;
    QString unitText;       // used with unit type 6
    QString displayPattern; // empty: the value is written with SignedNumberText
};

inline constexpr int kVariableTableSize = 31;
using VariableTable = std::array<VariableRow, kVariableTableSize>;

// Rows 0..19 are the variables, row 20 the end row, rows 21..30 stay empty.
VariableTable BuildVariableTable();

// The variable grid (MSFlexGrid1): its size and the widths set at load, in twips.
struct VariableGridLayout {
    static constexpr int Rows = 121;
    static constexpr int Cols = 10;
    static constexpr int FixedRows = 1;
    static constexpr int FixedCols = 1;
    static constexpr int NameColumnWidth = 1200;  // column 1
    static constexpr int ValueColumnWidth = 2000; // column 2, aligned left and top
};
