/*
 * Builds the parameter list that the grid shows and that names meter indexes. BuildParameterTable
 * writes the base rows with row number equal to meter index and generates curve #1's 40 point rows
 * at 60 to 99. It then lays units and patterns over the listed rows and puts END at row 137.
 * ApplyModelRows afterwards overwrites rows from 128 with each model set whose marker the firmware
 * text holds. ParameterListEnd finds the first END, which bounds both ParameterNameOf and
 * ParameterGridEntries.
 */
#include "ParameterTable.h"

#include "CurveIndexes.h"
#include "NumberText.h"
#include "UnitTables.h"

#include <span>

namespace {

struct BaseRowEntry {
    int row; // also the meter index
    const char* name;
    const char* formatCode;
};

// Rows 60..99 (curve #1) are generated below.
constexpr BaseRowEntry kBaseRows[] = {
    {0, "Flow Eng", "%f"},        {1, "FloAvgCnt", "%f"},
    {2, "FloFltCnt", "%f"},       {3, "TSV_AvgCnt", "%f"},
    {4, "Not used", "%f"},        {5, "TSI_AvgCnt", "%f"},
    {6, "Dsp ComCheck", "%u"},    {7, "FloVelEng", "%f"},
    {8, "FloVel_mhr", "%f"},      {9, "Ma_420_ch1", "%f"},
    {10, "Ma_420_ch2", "%f"},     {11, "Feq_value", "%f"},
    {12, "Gas_temp", "%f"},       {13, "Errlog", "%s"},
    {14, "Not used", "%c"},       {15, "Csv", "%f"},
    {16, "Manufacture", "%s"},    {17, "AccessLevel", "%c"},
    {18, "Tot_low", "%f"},        {19, "Tot_Mil_Cnt", "%l"},
    {20, "MassTotal", "%f"},      {21, "ElapsedTime[Hrs]", "%f"},
    {22, "FlowUnitCode", "%c"},   {23, "Soft.Version", "%s"},
    {24, "AccessPswd", "%f"},     {25, "mflo_20ma", "%f"},
    {26, "mflo_4ma", "%f"},       {27, "temp_20ma", "%f"},
    {28, "temp_4ma", "%f"},       {29, "zro_cutoff", "%f"},
    {30, "max_freq[Hz]", "%f"},   {31, "---", "%f"},
    {32, "pipe_area", "%c"},      {33, "cal_date", "%s"},
    {34, "serial_nb", "%s"},      {35, "ref_press", "%f"},
    {36, "press_unit", "%c"},     {37, "ref_temp", "%f"},
    {38, "ref_temp_unit", "%c"},  {39, "loop_id", "%s"},
    {40, "filter", "%f"},         {41, "gas_max_temp", "%f"},
    {42, "password", "%s"},       {43, "gas_dns", "%f"},
    {44, "max_flow", "%f"},       {45, "Flow_Sim", "%f"},
    {46, "Temp_Sim", "%f"},       {47, "ADC_fact", "%s"},
    {48, "Flo_4ma_cnt", "%u"},    {49, "Flo_20ma_cnt", "%u"},
    {50, "Tmp_4ma_cnt", "%u"},    {51, "Tmp_20ma_cnt", "%u"},
    {52, "dsp1l1", "%c"},         {53, "dsp1l2", "%c"},
    {54, "dsp2l1", "%c"},         {55, "dsp2l2", "%c"},
    {56, "AltDsp", "%c"},         {57, "control", "%c"},
    {58, "Csv_Sim", "%f"},        {59, "Model", "%s"},
    {100, "spare", "%c"},         {101, "gas_temp_K", "%f"},
    {102, "HiFloLmt", "%f"},      {103, "LoFloLmt", "%f"},
    {104, "HiTempLmt", "%f"},     {105, "LoTempLmt", "%f"},
    {106, "Status", "%d"},        {107, "input_sel", "%c"},
    {108, "output_sel", "%c"},    {109, "RtdHiRes", "%f"},
    {110, "RtdLoRes", "%f"},      {111, "RtdHiTemp_F", "%f"},
    {112, "RtdLoTemp_F", "%f"},   {113, "Rx", "%f"},
    {114, "Pulse/Unit", "%f"},    {115, "Unit/Pulse", "%f"},
    {116, "Density#2", "%f"},     {117, "Tsi_volt", "%f"},
    {118, "Tsi_cur", "%f"},       {119, "Tsv_volt", "%f"},
    {120, "Tsi_res", "%f"},       {121, "Baud code", "%c"},
    {122, "Parity code", "%c"},   {123, "Data bit code", "%c"},
    {124, "Stop bit code", "%c"}, {125, "Bus type", "%c"},
    {126, "Tsv_ratio", "%f"},     {127, "R20_value", "%f"},
    {128, "Spare", ""},           {129, "Spare", ""},
    {130, "Tot2 low", "%c"},      {131, "Tot2 cnt", "%l"},
    {132, "Tot3 low", "%f"},      {133, "Tot3 cnt", "%l"},
    {134, "CRC", "%u"},           {135, "PwrC(1crv)", "%u"},
    {136, "TotE (1crv)", "%u"},
};
// One past the last base row, 136; kBaseRows covers 0 to 59 and 100 to 136, and the gap holds the
// curve rows.
constexpr int kBaseEndRow = 137;

// Calibration curve #1: each point's voltage row and flow row are the meter's indexes of them.
constexpr const CurveIndexes::Curve& kCurve1 = CurveIndexes::Of(1);

// Entries with UnitOwnText carry their unit in unitText, and the others leave it empty. An empty
// displayPattern makes CellText use SignedNumberText.
struct BaseUnitEntry {
    int row;
    int unitType;
    const char* unitText;
    const char* displayPattern;
};

// Base rows that show a unit or use a pattern; the curve rows get theirs when generated.
constexpr BaseUnitEntry kBaseUnits[] = {
    {0, UnitFlow, "", "0.##"},       // Flow Eng
    {32, UnitArea, "", ""},          // pipe_area
    {35, UnitPressure, "", ""},      // ref_press
    {37, UnitTemp, "", ""},          // ref_temp
    {41, UnitOwnText, "Kelvin", ""}, // gas_max_temp
    {44, UnitFlow, "", "0.##"},      // max_flow
    {109, UnitOwnText, "ohm", ""},   // RtdHiRes
    {110, UnitOwnText, "ohm", ""},   // RtdLoRes
    {113, UnitOwnText, "ohm", ""},   // Rx
    {111, UnitOwnText, "Deg F", ""}, // RtdHiTemp_F
    {112, UnitOwnText, "Deg F", ""}, // RtdLoTemp_F
};

// A model row's table row is its place in its set counted from kFirstModelRow, and meterIndex is
// set apart from it: kRowsG's "Total2" is row 129 but meter index 214.
struct ModelRowEntry {
    const char* name;
    const char* formatCode;
    int meterIndex;
};

// Each set starts at row 128 and is followed by its end row.
constexpr ModelRowEntry kRowsVr[] = {
    {"RTC_Time", "%c", 128}, // 128
    {"Off Time", "%c", 129}, // 129
    {"CRC", "%l", 134},      // 130
};

// Total1 carries meter index 20, as base row 20 "MassTotal" does. ParameterNameOf returns the
// first match, so index 20 is still named "MassTotal" under this set.
constexpr ModelRowEntry kRowsG[] = {
    {"Total1", "%f", 20},      // 128
    {"Total2", "%f", 214},     // 129
    {"GasCrvSel", "%c", 211},  // 130
    {"CrvTypeSel", "%c", 216}, // 131
    {"CRC", "%l", 217},        // 132
};

constexpr ModelRowEntry kRowsS[] = {
    {"Tmp1_ref", "%f", 208}, // 128
    {"Tmp2_ref", "%f", 209}, // 129
    {"Tmp3_ref", "%f", 210}, // 130
    {"Crv_sel", "%c", 216},  // 131
    {"Crc", "%l", 215},      // 132
};

// Meter index = row + 10.
constexpr ModelRowEntry kRowsVs[] = {
    {"ZRO Mean", "%f", 138},           // 128
    {"ZRO Max smpl", "%l", 139},       // 129
    {"ZRO SD", "%f", 140},             // 130
    {"ZRO test time", "%l", 141},      // 131
    {"ZRO SD lmt", "%f", 142},         // 132
    {"ZRO Ref", "%f", 143},            // 133
    {"ZRO act", "%f", 144},            // 134
    {"ZRO Diff", "%f", 145},           // 135
    {"ZRO smp rate", "%l", 146},       // 136
    {"ZRO Test timer", "%l", 147},     // 137
    {"ZRO Ref SD", "%f", 148},         // 138
    {"ZRO max diff", "%f", 149},       // 139
    {"ZRO ref prs", "%s", 150},        // 140
    {"ZRO ref tmp", "%f", 151},        // 141
    {"ZRO ZRO stbl timer", "%f", 152}, // 142
    {"ZRO stbl time", "%l", 153},      // 143
    {"ZRO temp", "%f", 154},           // 144
    {"ZRO result", "%s", 155},         // 145
    {"ZRO lapsed time", "%l", 156},    // 146
};

// A marker is found as a case-sensitive substring. The sets hold 3, 5, 5 and 19 rows in the order
// tried, never fewer than the set before, so each later set found writes over an earlier set's
// END. With "KZ9 G" and "KZ9 Vs" both present, G's END at 133 becomes "ZRO Ref" and the list ends
// at 147.
struct ModelSet {
    const char* marker;
    std::span<const ModelRowEntry> rows;
};

// Tested in this order; every set whose marker is found is applied, so the last one found wins.
constexpr ModelSet kModelSets[] = {
    {"KZ9 Vr", kRowsVr},
    {"KZ9 G", kRowsG},
    {"KZ9 S", kRowsS},
    {"KZ9 Vs", kRowsVs},
};

// Only the name marks the end; formatCode stays empty and meterIndex 0.
ParameterRow EndRow() {
    ParameterRow row;
    row.name = QStringLiteral("END");
    return row;
}

} // namespace

// Rows not written here, 138 to 150, keep empty names and meter index 0, and they lie past the END
// at 137.
ParameterTable BuildParameterTable() {
    ParameterTable table;
    for (const BaseRowEntry& entry : kBaseRows) {
        ParameterRow& row = table[entry.row];
        row.name = QString::fromLatin1(entry.name);
        row.formatCode = QString::fromLatin1(entry.formatCode);
        row.meterIndex = entry.row;
    }
    // k = 1 gives voltRow 60, so rows 60 "volt 1" and 61 "flow 1". k = 20 gives rows 98 "volt 20"
    // and 99 "flow 20".
    for (int k = 1; k <= CurveIndexes::kPoints; ++k) {
        const int voltRow = CurveIndexes::VoltIndex(kCurve1, k);
        const struct {
            int row;
            const char* name;
            const char* unit;
        } points[] = {{voltRow, "volt ", "volt"}, {voltRow + 1, "flow ", "M/Hr"}};
        for (const auto& point : points) {
            ParameterRow& row = table[point.row];
            row.name = QString::fromLatin1(point.name) + QString::number(k);
            row.formatCode = QStringLiteral("%f");
            row.unitType = UnitOwnText;
            row.unitText = QString::fromLatin1(point.unit);
            row.meterIndex = point.row;
        }
    }
    // Runs after the names are in place and changes only unit fields; rows not listed keep unit
    // type 0 and no pattern.
    for (const BaseUnitEntry& entry : kBaseUnits) {
        ParameterRow& row = table[entry.row];
        row.unitType = entry.unitType;
        row.unitText = QString::fromLatin1(entry.unitText);
        row.displayPattern = QString::fromLatin1(entry.displayPattern);
    }
    table[kBaseEndRow] = EndRow();
    return table;
}

// Needs a table from BuildParameterTable. Each model row replaces the whole ParameterRow, so rows
// from 128 on lose their base units and patterns. With no marker found, the base rows and the END
// at 137 stay.
void ApplyModelRows(ParameterTable& table, const QString& firmwareVersion) {
    for (const ModelSet& set : kModelSets) {
        if (!firmwareVersion.contains(QLatin1String(set.marker), Qt::CaseSensitive))
            continue;
        int rowNumber = kFirstModelRow;
        for (const ModelRowEntry& entry : set.rows) {
            ParameterRow row;
            row.name = QString::fromLatin1(entry.name);
            row.formatCode = QString::fromLatin1(entry.formatCode);
            row.meterIndex = entry.meterIndex;
            table[rowNumber++] = row;
        }
        table[rowNumber] = EndRow();
    }
}

int ParameterListEnd(const ParameterTable& table) {
    for (int row = 0; row < kParameterTableSize; ++row) {
        if (table[row].name == QLatin1String("END"))
            return row;
    }
    return kParameterTableSize;
}

// Rows past the first END are never searched. With "KZ9 Vr" the END sits at 131, so base row 133
// "Tot3 cnt" no longer names index 133.
QString ParameterNameOf(const ParameterTable& table, int meterIndex) {
    const int end = ParameterListEnd(table);
    for (int row = 0; row < end; ++row)
        if (table[row].meterIndex == meterIndex)
            return table[row].name;
    return {};
}

// The table is built once and moved into the function, so each call only scans it.
std::function<QString(int)> ParameterNamesOf(const QString& firmwareVersion) {
    ParameterTable table = BuildParameterTable();
    ApplyModelRows(table, firmwareVersion);
    return [table = std::move(table)](int index) { return ParameterNameOf(table, index); };
}

QList<ParameterGridEntry> ParameterGridEntries(const ParameterTable& table) {
    // A table without an end row would run past the grid's last line.
    const int lastRow = std::min(ParameterListEnd(table), ParameterGridLayout::Rows - 2);
    QList<ParameterGridEntry> entries;
    for (int row = 0; row < lastRow; ++row)
        entries.append({ParameterGridLine(row), SignedNumberText(table[row].meterIndex), table[row].name});
    return entries;
}
