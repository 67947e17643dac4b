/*
 * Checks the fixed tables the program builds: the unit label lists, the variable table, the
 * parameter table with the rows each firmware model adds, and the entries that fill the parameter
 * grid. Each data-driven slot pairs a `_data` function, which lists rows of expected values, with
 * a test that builds a fresh table and compares its fields one by one. The shape tests check
 * sizes, end rows, blank tails and unique indexes instead of single rows. No state is kept between
 * slots, so they can run in any order.
 */
#include "ParameterTable.h"
#include "UnitTables.h"
#include "VariableTable.h"

#include <QSet>
#include <QTest>

namespace {

// One expected row of the parameter table after the model rows are applied: where it sits in the
// table (`row`), and the name, format code and meter index it must hold there.
struct ExpectedParameter {
    int row;
    QString name;
    QString formatCode;
    int meterIndex;
};

} // namespace

// Registers the list type so that it can be a QTest data column; `addColumn` and `QFETCH` need a
// declared metatype to carry the lists of expected rows.
Q_DECLARE_METATYPE(QList<ExpectedParameter>)

class TestDictionary : public QObject {
    Q_OBJECT

private:
    // Maps a data row's short table name to one of the six lists in `units`. The reference points
    // into `units`, so the caller's `UnitState` must outlive it.
    static const QStringList& TableNamed(const UnitState& units, const QString& name) {
        const QList<std::pair<QString, const QStringList*>> tables{
            {"flow", &units.FlowUnitNames},         {"total", &units.TotalUnitNames},
            {"velocity", &units.VelocityUnitNames}, {"area", &units.AreaUnitNames},
            {"temp", &units.TempUnitNames},         {"pressure", &units.PressureUnitNames},
        };
        // The lists are searched in order, so each short name must appear only once in `tables`.
        for (const auto& [tableName, table] : tables) {
            if (tableName == name)
                return *table;
        }
        // A misspelled table name in a data row ends the whole run instead of letting that row
        // compare against some other list.
        qFatal("no unit table named %s", qPrintable(name));
    }

    // Verifies one parameter row against its expectation, prefixing each message with the row, for
    // example "row 130: CRC". A failing QVERIFY2 here returns only from this helper, so the caller
    // must check `QTest::currentTestFailed()` itself.
    static void CompareParameterRow(const ParameterRow& actual, const ExpectedParameter& expected) {
        const QByteArray where = "row " + QByteArray::number(expected.row);
        QVERIFY2(actual.name == expected.name, where + ": " + actual.name.toUtf8());
        QVERIFY2(actual.formatCode == expected.formatCode, where + ": " + actual.formatCode.toUtf8());
        QVERIFY2(actual.meterIndex == expected.meterIndex,
                 where + ": " + QByteArray::number(actual.meterIndex));
    }

private slots:
    // --- unit tables ---

    void unitTableEntries_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("label");

        // Codes are positions in the lists. `value()` yields an empty string past the end, so a
        // code outside a list fails the comparison rather than crashing.
        QTest::newRow("flow first") << "flow" << 0 << "SCFM";
        QTest::newRow("flow 15") << "flow" << 15 << "MMSCFD";
        QTest::newRow("flow last") << "flow" << 21 << "MT/H";
        QTest::newRow("total 15") << "total" << 15 << "MMSCF";
        // Codes 12 and 14 of the total list hold "---" placeholders instead of unit names.
        QTest::newRow("total dashes 12") << "total" << 12 << "---";
        QTest::newRow("total dashes 14") << "total" << 14 << "---";
        QTest::newRow("total 17") << "total" << 17 << "SL";
        QTest::newRow("velocity FT/H") << "velocity" << 1 << "FT/H";
        QTest::newRow("velocity FT/Hr") << "velocity" << 7 << "FT/Hr";
        QTest::newRow("velocity M/Hr") << "velocity" << 2 << "M/Hr";
        QTest::newRow("velocity 15") << "velocity" << 15 << "MMSFPD";
        QTest::newRow("velocity last") << "velocity" << 21 << "MT/Hr";
        QTest::newRow("area feet") << "area" << 0 << "Ft^2";
        QTest::newRow("area metres") << "area" << 2 << "M^2";
        // Code 19 of the area list repeats code 0's label, "Ft^2".
        QTest::newRow("area 19") << "area" << 19 << "Ft^2";
        QTest::newRow("temp F") << "temp" << 0 << "Deg F";
        QTest::newRow("temp C") << "temp" << 1 << "Deg C";
        QTest::newRow("pressure mmHG") << "pressure" << 0 << "mmHG";
        QTest::newRow("pressure Psia") << "pressure" << 1 << "Psia";
        QTest::newRow("pressure Bara") << "pressure" << 2 << "Bara";
    }
    void unitTableEntries() {
        QFETCH(QString, table);
        QFETCH(int, code);
        QFETCH(QString, label);
        UnitState units;
        BuildUnitTables(units);
        // A fresh `UnitState` is built for each row, so no row sees another row's labels.
        QCOMPARE(TableNamed(units, table).value(code), label);
    }

    // Checks that building the tables replaces their contents instead of appending to them: after
    // two builds the four large lists still have 22 entries, not 44.
    void unitTablesCoverTheirCodes() {
        UnitState units;
        units.FlowUnitLabel = QStringLiteral("kept");
        BuildUnitTables(units);
        BuildUnitTables(units); // built twice: no growth
        for (const char* name : {"flow", "total", "velocity", "area"})
            QCOMPARE(TableNamed(units, name).size(), 22);
        QCOMPARE(units.TempUnitNames.size(), 2);
        QCOMPARE(units.PressureUnitNames.size(), 3);
        // Building the tables leaves the selected label and code as they were: the label set
        // beforehand survives, and the code keeps its default of 0.
        QCOMPARE(units.FlowUnitLabel, QStringLiteral("kept"));
        QCOMPARE(units.FlowUnitCode, 0);
    }

    void unitLabelForType_data() {
        QTest::addColumn<int>("unitType");
        QTest::addColumn<int>("maxType");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("suffix");

        // `maxType` caps which unit types get a label. The full list `kAllUnitTypes` lets type 7
        // (pressure) through, while the live scan's cap hides it and still lets type 6 through.
        const int all = kAllUnitTypes;
        const int scan = kLiveScanMaxUnitType;
        QTest::newRow("0 none") << 0 << all << ""
                                << "";
        // Types 1 to 5 and 7 take the matching label from `UnitState`; type 6 takes the caller's
        // own text ("Volt" here). The suffix is the label with one leading blank, or empty when
        // the label is empty.
        QTest::newRow("1 flow") << 1 << all << "flowL"
                                << " flowL";
        QTest::newRow("2 total") << 2 << all << "totalL"
                                 << " totalL";
        QTest::newRow("3 temperature") << 3 << all << "tempL"
                                       << " tempL";
        QTest::newRow("4 velocity") << 4 << all << "velL"
                                    << " velL";
        QTest::newRow("5 area") << 5 << all << "areaL"
                                << " areaL";
        QTest::newRow("6 own text") << 6 << all << "Volt"
                                    << " Volt";
        QTest::newRow("7 pressure in the parameter list") << 7 << all << "pressL"
                                                          << " pressL";
        QTest::newRow("7 pressure hidden in the scan") << 7 << scan << ""
                                                       << "";
        QTest::newRow("6 own text in the scan") << 6 << scan << "Volt"
                                                << " Volt";
        // Types outside the known range, above or below it, give neither label nor blank.
        QTest::newRow("8 unknown") << 8 << all << ""
                                   << "";
        QTest::newRow("-1 unknown") << -1 << all << ""
                                    << "";
    }
    void unitLabelForType() {
        QFETCH(int, unitType);
        QFETCH(int, maxType);
        QFETCH(QString, label);
        QFETCH(QString, suffix);
        UnitState units;
        units.FlowUnitLabel = "flowL";
        units.TotalUnitLabel = "totalL";
        units.TempUnitLabel = "tempL";
        units.VelocityUnitLabel = "velL";
        units.AreaUnitLabel = "areaL";
        units.PressureUnitLabel = "pressL";
        // The same `units`, text and cap go to both functions, so label and suffix are checked
        // against one setting.
        QCOMPARE(UnitLabelForType(units, unitType, QStringLiteral("Volt"), maxType), label);
        QCOMPARE(UnitSuffixForType(units, unitType, QStringLiteral("Volt"), maxType), suffix);
    }

    // Before the first readout a value with a unit type is followed by one blank and nothing else.
    void suffixBeforeFirstReadout() {
        UnitState units;
        BuildUnitTables(units);
        // Unlike the unknown types in `unitLabelForType_data`, a known type whose label is still
        // empty keeps its blank.
        QCOMPARE(UnitSuffixForType(units, UnitFlow, QString()), QStringLiteral(" "));
        QCOMPARE(UnitSuffixForType(units, UnitPressure, QString()), QStringLiteral(" "));
        QCOMPARE(UnitSuffixForType(units, UnitNone, QString()), QString());
    }

    // --- variable table ---

    void variableRows_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("meterIndex");
        QTest::addColumn<int>("unitType");
        QTest::addColumn<QString>("unitText");
        QTest::addColumn<QString>("pattern");

        // The expected patterns are compared as exact strings, and an empty pattern means the row
        // has none.
        QTest::newRow("0 flow") << 0 << "FlowEng" << 0 << 1 << ""
                                << "0.###";
        QTest::newRow("5 before the gap") << 5 << "TSI_avr_cnt" << 5 << 0 << ""
                                          << "0.#";
        // Meter index 6 is skipped: rows 0 to 5 carry indexes 0 to 5, and row 6 carries index 7.
        QTest::newRow("6 after the gap") << 6 << "FloVelEng" << 7 << 4 << ""
                                         << "0.#";
        QTest::newRow("7 own unit") << 7 << "FloVel_mhr" << 8 << 6 << "M/Hr"
                                    << "0.#";
        QTest::newRow("8 total") << 8 << "Total" << 20 << 2 << ""
                                 << "0.##";
        QTest::newRow("9 Volt") << 9 << "Csv" << 15 << 6 << "Volt"
                                << "0.####";
        QTest::newRow("10 temperature") << 10 << "Gas Temp" << 12 << 3 << ""
                                        << "0.#";
        QTest::newRow("11 no pattern") << 11 << "Ma_420_CH1" << 9 << 0 << ""
                                       << "";
        QTest::newRow("12 no pattern") << 12 << "Ma_420_CH2" << 10 << 0 << ""
                                       << "";
        QTest::newRow("13 no pattern") << 13 << "Feq_value" << 11 << 0 << ""
                                       << "";
        QTest::newRow("14 hours") << 14 << "Elapsed Time" << 21 << 6 << "Hr"
                                  << "0.#";
        // Row 15 has no unit type even though its name carries a unit.
        QTest::newRow("15 kelvin without unit") << 15 << "Gas Temp(K)" << 101 << 0 << ""
                                                << "0.#";
        QTest::newRow("17 unit without pattern") << 17 << "Tsi_cur" << 118 << 6 << "Amp"
                                                 << "";
        QTest::newRow("18 lower-case volt") << 18 << "Tsv_volt" << 119 << 6 << "volt"
                                            << "0.####";
        QTest::newRow("19 last") << 19 << "Tsi_res" << 120 << 6 << "Ohm"
                                 << "0.###";
    }
    void variableRows() {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(int, meterIndex);
        QFETCH(int, unitType);
        QFETCH(QString, unitText);
        QFETCH(QString, pattern);
        // Each data row builds the whole table again and reads only the row under test.
        const VariableRow r = BuildVariableTable()[row];
        QCOMPARE(r.name, name);
        QCOMPARE(r.meterIndex, meterIndex);
        QCOMPARE(r.unitType, unitType);
        QCOMPARE(r.unitText, unitText);
        QCOMPARE(r.displayPattern, pattern);
    }

    void variableTableShape() {
        const VariableTable table = BuildVariableTable();
        QCOMPARE(int(table.size()), 31);
        QList<int> indexes;
        for (int row = 0; row < 20; ++row) {
            const VariableRow& r = table[row];
            QCOMPARE(r.flag, kTrue);
            QCOMPARE(r.gridColumn, 1);
            QCOMPARE(r.gridLine, row + 2);
            QVERIFY(r.name != QLatin1String("END"));
            indexes << r.meterIndex;
        }
        QVERIFY(!indexes.contains(6));
        // 20 distinct meter indexes across 20 rows means no two live rows read the same meter
        // value.
        QCOMPARE(QSet<int>(indexes.begin(), indexes.end()).size(), 20);

        const VariableRow& end = table[20];
        QCOMPARE(end.name, QStringLiteral("END"));
        QCOMPARE(end.flag, kFalse);
        QCOMPARE(end.gridLine, 0);
        QCOMPARE(end.gridColumn, 0);
        QCOMPARE(end.meterIndex, 0);
        QCOMPARE(end.unitType, 0);
        QVERIFY(end.unitText.isEmpty() && end.displayPattern.isEmpty());
        for (int row = 21; row < 31; ++row) {
            QVERIFY(table[row].name.isEmpty());
            QCOMPARE(table[row].flag, kFalse);
            QCOMPARE(table[row].meterIndex, 0);
        }
    }

    // --- parameter table: base rows ---

    void parameterBaseRows_data() {
        // Format codes are `%f`, `%u`, `%l`, `%d`, `%c` and `%s`. Only unit types 1 and 6 come
        // with text or a pattern in these rows: type 6 carries its own unit text, and flow rows
        // have "0.##".
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("formatCode");
        QTest::addColumn<int>("unitType");
        QTest::addColumn<QString>("unitText");
        QTest::addColumn<QString>("pattern");

        QTest::newRow("0 flow") << 0 << "Flow Eng"
                                << "%f" << 1 << ""
                                << "0.##";
        QTest::newRow("6 unsigned") << 6 << "Dsp ComCheck"
                                    << "%u" << 0 << ""
                                    << "";
        QTest::newRow("13 text") << 13 << "Errlog"
                                 << "%s" << 0 << ""
                                 << "";
        QTest::newRow("19 long") << 19 << "Tot_Mil_Cnt"
                                 << "%l" << 0 << ""
                                 << "";
        QTest::newRow("22 flow unit code") << 22 << "FlowUnitCode"
                                           << "%c" << 0 << ""
                                           << "";
        QTest::newRow("24 password") << 24 << "AccessPswd"
                                     << "%f" << 0 << ""
                                     << "";
        QTest::newRow("31 dashes") << 31 << "---"
                                   << "%f" << 0 << ""
                                   << "";
        QTest::newRow("32 area") << 32 << "pipe_area"
                                 << "%c" << 5 << ""
                                 << "";
        QTest::newRow("35 pressure") << 35 << "ref_press"
                                     << "%f" << 7 << ""
                                     << "";
        QTest::newRow("37 temperature") << 37 << "ref_temp"
                                        << "%f" << 3 << ""
                                        << "";
        QTest::newRow("41 kelvin") << 41 << "gas_max_temp"
                                   << "%f" << 6 << "Kelvin"
                                   << "";
        QTest::newRow("42 password") << 42 << "password"
                                     << "%s" << 0 << ""
                                     << "";
        QTest::newRow("44 max flow") << 44 << "max_flow"
                                     << "%f" << 1 << ""
                                     << "0.##";
        QTest::newRow("58 before the curve") << 58 << "Csv_Sim"
                                             << "%f" << 0 << ""
                                             << "";
        QTest::newRow("59 before the curve") << 59 << "Model"
                                             << "%s" << 0 << ""
                                             << "";
        // The calibration curve's rows carry unit type 6 with their own text, "volt" for the first
        // row of a point and "M/Hr" for the second, and no display pattern.
        QTest::newRow("60 first curve point") << 60 << "volt 1"
                                              << "%f" << 6 << "volt"
                                              << "";
        QTest::newRow("61 first curve point") << 61 << "flow 1"
                                              << "%f" << 6 << "M/Hr"
                                              << "";
        QTest::newRow("78 tenth point") << 78 << "volt 10"
                                        << "%f" << 6 << "volt"
                                        << "";
        QTest::newRow("79 tenth point") << 79 << "flow 10"
                                        << "%f" << 6 << "M/Hr"
                                        << "";
        QTest::newRow("98 last point") << 98 << "volt 20"
                                       << "%f" << 6 << "volt"
                                       << "";
        QTest::newRow("99 last point") << 99 << "flow 20"
                                       << "%f" << 6 << "M/Hr"
                                       << "";
        QTest::newRow("100 after the curve") << 100 << "spare"
                                             << "%c" << 0 << ""
                                             << "";
        QTest::newRow("106 signed") << 106 << "Status"
                                    << "%d" << 0 << ""
                                    << "";
        QTest::newRow("109 ohm") << 109 << "RtdHiRes"
                                 << "%f" << 6 << "ohm"
                                 << "";
        QTest::newRow("111 Deg F") << 111 << "RtdHiTemp_F"
                                   << "%f" << 6 << "Deg F"
                                   << "";
        QTest::newRow("112 Deg F") << 112 << "RtdLoTemp_F"
                                   << "%f" << 6 << "Deg F"
                                   << "";
        QTest::newRow("113 ohm") << 113 << "Rx"
                                 << "%f" << 6 << "ohm"
                                 << "";
        QTest::newRow("114 no unit") << 114 << "Pulse/Unit"
                                     << "%f" << 0 << ""
                                     << "";
        // Rows 128 and 129 are the only base rows with an empty format code;
        // `parameterBaseTableShape` exempts exactly these two.
        QTest::newRow("128 spare, no code") << 128 << "Spare"
                                            << "" << 0 << ""
                                            << "";
        QTest::newRow("129 spare, no code") << 129 << "Spare"
                                            << "" << 0 << ""
                                            << "";
        QTest::newRow("130 code %c") << 130 << "Tot2 low"
                                     << "%c" << 0 << ""
                                     << "";
        QTest::newRow("136 last base row") << 136 << "TotE (1crv)"
                                           << "%u" << 0 << ""
                                           << "";
        // Row 137 is the END row, the one `ParameterListEnd` finds in the base table.
        QTest::newRow("137 end") << 137 << "END"
                                 << "" << 0 << ""
                                 << "";
    }
    void parameterBaseRows() {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(QString, formatCode);
        QFETCH(int, unitType);
        QFETCH(QString, unitText);
        QFETCH(QString, pattern);
        const ParameterRow r = BuildParameterTable()[row];
        QCOMPARE(r.name, name);
        QCOMPARE(r.formatCode, formatCode);
        QCOMPARE(r.unitType, unitType);
        QCOMPARE(r.unitText, unitText);
        QCOMPARE(r.displayPattern, pattern);
    }

    void parameterBaseTableShape() {
        const ParameterTable table = BuildParameterTable();
        // The table has 151 rows and its END row at 137. Rows 138 to 150 stay empty and serve as
        // room for model rows, which can move the end further down.
        QCOMPARE(int(table.size()), 151);
        QCOMPARE(ParameterListEnd(table), 137);
        const QStringList codes{"%f", "%u", "%l", "%d", "%c", "%s"};
        for (int row = 0; row < 137; ++row) {
            const ParameterRow& r = table[row];
            QVERIFY2(!r.name.isEmpty(), qPrintable(QString::number(row)));
            // Every base row's meter index equals its position, so row 42 reads meter index 42.
            QCOMPARE(r.meterIndex, row); // base rows are found by their index
            if (row != 128 && row != 129)
                QVERIFY2(codes.contains(r.formatCode), qPrintable(QString::number(row)));
        }
        for (int row = 138; row < 151; ++row)
            QVERIFY(table[row].name.isEmpty());

        // The curve rows alternate volt/flow, point k on rows 58 + 2k and 59 + 2k.
        for (int k = 1; k <= 20; ++k) {
            // Point 1 lands on rows 60 and 61, and point 20 on rows 98 and 99, matching the single
            // rows listed in `parameterBaseRows_data`.
            QCOMPARE(table[58 + 2 * k].name, QStringLiteral("volt %1").arg(k));
            QCOMPARE(table[59 + 2 * k].name, QStringLiteral("flow %1").arg(k));
        }
    }

    // --- parameter table: model rows ---

    void modelRows_data() {
        // `endRow` is what `ParameterListEnd` must return after the model rows are applied, and
        // `rows` lists the rows that must hold given contents then.
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<int>("endRow");
        QTest::addColumn<QList<ExpectedParameter>>("rows");

        const QList<ExpectedParameter> base{
            {128, "Spare", "", 128}, {130, "Tot2 low", "%c", 130}, {136, "TotE (1crv)", "%u", 136}};
        // The Vr rows end the list early at 131. Row 132 keeps "Tot3 low" beyond that end, and the
        // base END row at 137 stays in place.
        const QList<ExpectedParameter> vr{{128, "RTC_Time", "%c", 128}, {129, "Off Time", "%c", 129},
                                          {130, "CRC", "%l", 134},      {131, "END", "", 0},
                                          {132, "Tot3 low", "%f", 132}, // stored but never listed
                                          {137, "END", "", 0}};
        // G also rewrites row 20. "Total1" on row 128 reads the same meter index, 20.
        const QList<ExpectedParameter> g{{20, "MassTotal", "%f", 20},
                                         {128, "Total1", "%f", 20},
                                         {129, "Total2", "%f", 214},
                                         {130, "GasCrvSel", "%c", 211},
                                         {131, "CrvTypeSel", "%c", 216},
                                         {132, "CRC", "%l", 217},
                                         {133, "END", "", 0}};
        const QList<ExpectedParameter> s{{128, "Tmp1_ref", "%f", 208}, {129, "Tmp2_ref", "%f", 209},
                                         {130, "Tmp3_ref", "%f", 210}, {131, "Crv_sel", "%c", 216},
                                         {132, "Crc", "%l", 215},      {133, "END", "", 0}};
        // The Vs rows run past the base END at 137 and put their own END at 147, inside the
        // table's 151 rows.
        const QList<ExpectedParameter> vs{{128, "ZRO Mean", "%f", 138},
                                          {129, "ZRO Max smpl", "%l", 139},
                                          {133, "ZRO Ref", "%f", 143},
                                          {136, "ZRO smp rate", "%l", 146},
                                          {137, "ZRO Test timer", "%l", 147},
                                          {138, "ZRO Ref SD", "%f", 148},
                                          {140, "ZRO ref prs", "%s", 150},
                                          {142, "ZRO ZRO stbl timer", "%f", 152},
                                          {145, "ZRO result", "%s", 155},
                                          {146, "ZRO lapsed time", "%l", 156},
                                          {147, "END", "", 0}};

        QTest::newRow("no firmware version") << "" << 137 << base;
        QTest::newRow("no marker") << "KZ9 2.10" << 137 << base;
        // Markers match as plain substrings: "KZ9 Std" contains "KZ9 S", so it selects the S rows.
        QTest::newRow("marker as a word prefix") << "KZ9 Std 2.10" << 133 << s;
        QTest::newRow("Vr") << "KZ9 Vr 3.01" << 131 << vr;
        QTest::newRow("G") << "KZ9 G 1.4" << 133 << g;
        QTest::newRow("S") << "KZ9 S 2.0" << 133 << s;
        QTest::newRow("Vs") << "KZ9 Vs 5.2" << 147 << vs;
        QTest::newRow("marker inside the text") << "Ver:KZ9 Gx" << 133 << g;
        // Matching is case-sensitive: none of these mixed-case markers selects any model, so the
        // base rows remain.
        QTest::newRow("other letter case") << "kz9 vr, KZ9 g, Kz9 S" << 137 << base;
        // When several markers appear, a fixed order decides which rows win, not their place in
        // the text. G and S win over Vr, and Vs wins over S.
        QTest::newRow("Vr then G: G is applied last") << "KZ9 G / KZ9 Vr" << 133 << g;
        QTest::newRow("S then Vs: Vs is applied last") << "KZ9 Vs KZ9 S" << 147 << vs;
        QTest::newRow("Vr then S") << "KZ9 S;KZ9 Vr" << 133 << s;
    }
    void modelRows() {
        QFETCH(QString, firmware);
        QFETCH(int, endRow);
        QFETCH(QList<ExpectedParameter>, rows);
        ParameterTable table = BuildParameterTable();
        ApplyModelRows(table, firmware);
        // Checks the end row first, since the rows listed after it may lie on either side of that
        // end.
        QCOMPARE(ParameterListEnd(table), endRow);
        for (const ExpectedParameter& expected : rows) {
            CompareParameterRow(table[expected.row], expected);
            // Without this return, a failed row would be followed by further comparisons on rows
            // of a table already known to be wrong.
            if (QTest::currentTestFailed())
                return;
        }
        // Model rows show no unit and no pattern; rows before them are untouched.
        for (int row = kFirstModelRow; row < endRow; ++row) {
            QCOMPARE(table[row].unitType, 0);
            QVERIFY(table[row].unitText.isEmpty() && table[row].displayPattern.isEmpty());
        }
        // A freshly built base table serves as the reference for the rows that no model may
        // change.
        const ParameterTable base = BuildParameterTable();
        for (int row = 0; row < kFirstModelRow; ++row)
            QCOMPARE(table[row].name, base[row].name);
    }

    // --- parameter grid fill ---

    void gridEntries_data() {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("lastLine");
        QTest::addColumn<QString>("lastIndex");
        QTest::addColumn<QString>("lastName");

        QTest::newRow("base") << "" << 137 << 138 << " 136"
                              << "TotE (1crv)";
        // The index shown is the row's meter index, not its position: Vr's last entry sits on row
        // 130 but reads index 134.
        QTest::newRow("Vr") << "KZ9 Vr" << 131 << 132 << " 134"
                            << "CRC";
        QTest::newRow("G") << "KZ9 G" << 133 << 134 << " 217"
                           << "CRC";
        QTest::newRow("Vs ends on the last line but one") << "KZ9 Vs" << 147 << 148 << " 156"
                                                          << "ZRO lapsed time";
    }
    void gridEntries() {
        QFETCH(QString, firmware);
        QFETCH(int, count);
        QFETCH(int, lastLine);
        QFETCH(QString, lastIndex);
        QFETCH(QString, lastName);
        ParameterTable table = BuildParameterTable();
        ApplyModelRows(table, firmware);
        const QList<ParameterGridEntry> entries = ParameterGridEntries(table);
        QCOMPARE(entries.size(), count);
        // Each firmware's first entry is the untouched base row 0, so it is the same for all data
        // rows.
        QCOMPARE(entries.first().line, 2);
        QCOMPARE(entries.first().indexText, QStringLiteral(" 0"));
        QCOMPARE(entries.first().name, QStringLiteral("Flow Eng"));
        QCOMPARE(entries.last().line, lastLine);
        QCOMPARE(entries.last().indexText, lastIndex);
        QCOMPARE(entries.last().name, lastName);
        // Checks that even the longest list, the Vs one, fits inside the grid.
        QVERIFY(entries.last().line < ParameterGridLayout::Rows);
    }

    void gridEntriesStopAtFirstRowOrGridEnd() {
        ParameterTable table = BuildParameterTable();
        // An END row at position 0 gives an empty grid. The fill stops at the first END row, not
        // at some later one.
        table[0].name = QStringLiteral("END");
        QVERIFY(ParameterGridEntries(table).isEmpty());

        // Without any end row the fill stops at the grid's last line.
        for (ParameterRow& row : table)
            row.name = QStringLiteral("x");
        // With no END row at all, `ParameterListEnd` returns the table's full size, 151.
        QCOMPARE(ParameterListEnd(table), 151);
        const QList<ParameterGridEntry> entries = ParameterGridEntries(table);
        // The grid cuts the fill at its last line instead of running 151 entries past it.
        QCOMPARE(entries.last().line, ParameterGridLayout::Rows - 1);
    }
};

// The suite needs no GUI application object. The moc include below builds this file's `Q_OBJECT`
// class.
QTEST_GUILESS_MAIN(TestDictionary)
#include "tst_dictionary.moc"
