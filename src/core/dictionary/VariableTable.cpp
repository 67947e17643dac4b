/*
 * Fills a fixed-size VariableTable from the constant kVariables list. Each entry becomes a row
 * flagged true, placed in grid column 1 at its grid line, and carrying its meter index, unit type,
 * unit text and display pattern. The row after the last entry is named "END", the end marker that
 * readers of the table stop at.
 */
#include "VariableTable.h"

namespace {

struct VariableEntry {
    const char* name;
    int gridLine;
    int meterIndex;
    int unitType;
    const char* unitText;
    const char* displayPattern;
};

// In grid order, not meter-index order. "Volt" (rows 9, 16) and "volt" (row 18) differ in case and are
// shown as written.
constexpr VariableEntry kVariables[] = {
    /*  0 */ {"FlowEng", 2, 0, 1, "", "0.###"},
    /*  1 */ {"CSVAvgCnt", 3, 1, 0, "", "0.#"},
    /*  2 */ {"CSVFltCnt", 4, 2, 0, "", "0.#"},
    /*  3 */ {"TSV_avr_cnt", 5, 3, 0, "", "0.#"},
    /*  4 */ {"Spare RTD2", 6, 4, 0, "", "0.#"},
    /*  5 */ {"TSI_avr_cnt", 7, 5, 0, "", "0.#"},
    /*  6 */ {"FloVelEng", 8, 7, 4, "", "0.#"},
    /*  7 */ {"FloVel_mhr", 9, 8, 6, "M/Hr", "0.#"},
    /*  8 */ {"Total", 10, 20, 2, "", "0.##"},
    /*  9 */ {"Csv", 11, 15, 6, "Volt", "0.####"},
    /* 10 */ {"Gas Temp", 12, 12, 3, "", "0.#"},
    /* 11 */ {"Ma_420_CH1", 13, 9, 0, "", ""},
    /* 12 */ {"Ma_420_CH2", 14, 10, 0, "", ""},
    /* 13 */ {"Feq_value", 15, 11, 0, "", ""},
    /* 14 */ {"Elapsed Time", 16, 21, 6, "Hr", "0.#"},
    /* 15 */ {"Gas Temp(K)", 17, 101, 0, "", "0.#"},
    /* 16 */ {"Tsi_volt", 18, 117, 6, "Volt", "0.####"},
    /* 17 */ {"Tsi_cur", 19, 118, 6, "Amp", ""},
    /* 18 */ {"Tsv_volt", 20, 119, 6, "volt", "0.####"},
    /* 19 */ {"Tsi_res", 21, 120, 6, "Ohm", "0.###"},
};

} // namespace

VariableTable BuildVariableTable() {
    VariableTable table;
    std::size_t row = 0;
    for (const VariableEntry& entry : kVariables) {
        // After the loop, row counts the 20 entries written and points at the first unfilled row.
        // The 31-row table has room for these plus the end row, and the rows after it keep their
        // defaults.
        VariableRow& r = table[row++];
        r.name = QString::fromLatin1(entry.name);
        r.flag = kTrue;
        r.gridLine = entry.gridLine;
        r.gridColumn = 1;
        r.meterIndex = entry.meterIndex;
        r.unitType = entry.unitType;
        r.unitText = QString::fromLatin1(entry.unitText);
        r.displayPattern = QString::fromLatin1(entry.displayPattern);
    }
    table[row].name = QStringLiteral("END");
    return table;
}
