#pragma once

#include <QList>
#include <QString>

#include <array>
#include <functional>

// One parameter of the meter as the parameter grid lists it.
struct ParameterRow {
    QString name;       // "END" marks the end of the list
    QString formatCode; // "%f", "%u", "%l", "%d", "%c" or "%s"; empty on "Spare" rows and the end row
    int unitType = 0;
    QString unitText;       // used with unit type 6
    QString displayPattern; // empty: the value is written with SignedNumberText
    int meterIndex = 0;
};

inline constexpr int kParameterTableSize = 151;
using ParameterTable = std::array<ParameterRow, kParameterTableSize>;

// First row that depends on the meter model.
inline constexpr int kFirstModelRow = 128;

// Base rows 0..136 (row number = meter index) and the end row at 137.
ParameterTable BuildParameterTable();

// Writes the model rows of every marker found in the firmware version text ("KZ9 Vr", "KZ9 G",
// "KZ9 S", "KZ9 Vs", in that order, case-sensitive) over rows 128 on, each set followed by its end row.
void ApplyModelRows(ParameterTable& table, const QString& firmwareVersion);

// The row of the first "END", or the table size when there is none.
int ParameterListEnd(const ParameterTable& table);

// The name of the first row of the list (model rows included) that carries meterIndex; empty when
// none does.
QString ParameterNameOf(const ParameterTable& table, int meterIndex);
// ParameterNameOf in the table of the meter model whose firmware text is given.
std::function<QString(int meterIndex)> ParameterNamesOf(const QString& firmwareVersion);

// The parameter grid (MSFlexGrid2): its size, header titles and the widths set at load, in twips.
struct ParameterGridLayout {
    static constexpr int Rows = 150;
    static constexpr int Cols = 3;
    static constexpr int FixedRows = 1;
    static constexpr int FixedCols = 1;
    static constexpr int NameColumnWidth = 1200;  // column 1
    static constexpr int ValueColumnWidth = 1600; // column 2, aligned left and top
    static constexpr int IndexColumn = 0;
    static constexpr int NameColumn = 1;
    static constexpr int ValueColumn = 2;
};
inline constexpr std::array<const char*, ParameterGridLayout::Cols> ParameterGridTitles{"index", "Title",
                                                                                        "Value"};

// Table row i is shown on grid line i + 2; line 1 stays empty.
constexpr int ParameterGridLine(int row) {
    return row + 2;
}

struct ParameterGridEntry {
    int line;
    QString indexText; // column 0: the meter index through SignedNumberText
    QString name;      // column 1
};

// The index and name cells of the grid, one entry per row up to the first "END" and never past the
// grid's last line.
QList<ParameterGridEntry> ParameterGridEntries(const ParameterTable& table);
