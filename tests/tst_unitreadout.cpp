// ReadUnitCodes against the emulator: the codes cut at columns 6-7 and the labels they choose.
#include "LinkFixture.h"
#include "UnitTables.h"

#include <QtTest>

// Each slot makes its own LinkFixture and builds the unit tables before reading, so the expected
// labels come from freshly built tables.
class TestUnitReadout : public QObject {
    Q_OBJECT
private slots:
    void flowCode_data();
    void flowCode();
    void temperatureAndPressure();
    void failedReadsKeepValues();
};

void TestUnitReadout::flowCode_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("labels");
    // The labels of the meter's own units, expected whenever a read leaves the labels as they
    // were.
    const QStringList start{"NM3/H", "NM3", "M/Hr", "M^2"};
    QTest::newRow("two digits") << "R 22 15" << 15 << QStringList{"MMSCFD", "MMSCF", "MMSFPD", "Ft^2"};
    QTest::newRow("one digit") << "R 22 7" << 7 << QStringList{"LB/H", "LB", "FT/Hr", "Ft^2"};
    QTest::newRow("outside the table") << "R 22 25" << 25 << start;
    // With the index echoed as 022 every field moves one column right, so columns 6-7 hold " 1"
    // and the code read is 1, not 15.
    QTest::newRow("leading-zero echo") << "R 022 15" << 1 << QStringList{"SCFH", "SCF", "FT/H", "Ft^2"};
    // Text that is no number gives code 0 and the labels of row 0.
    QTest::newRow("not a number") << "R 22 xx" << 0 << QStringList{"SCFM", "SCF", "FT/M", "Ft^2"};
}

void TestUnitReadout::flowCode() {
    QFETCH(QString, reply);
    QFETCH(int, code);
    QFETCH(QStringList, labels);
    LinkFixture f;
    UnitState& units = f.module->units;
    BuildUnitTables(units);
    ReadUnitCodes(*f.module); // the meter's own units first: NM3/H
    // The control command reply replaces the emulator's answer for index 22; clearing the log
    // afterwards leaves only the second read's requests.
    f.emulator.control("reply 22 " + reply);
    f.emulator.clearLog();
    ReadUnitCodes(*f.module);
    // Flow, temperature and pressure are asked for in that order, one request each when every
    // answer comes.
    QCOMPARE(f.requests(), (QStringList{"R 022", "R 038", "R 036"}));
    QCOMPARE(units.FlowUnitCode, code);
    QCOMPARE((QStringList{units.FlowUnitLabel, units.TotalUnitLabel, units.VelocityUnitLabel,
                          units.AreaUnitLabel}),
             labels);
}

void TestUnitReadout::temperatureAndPressure() {
    LinkFixture f;
    UnitState& units = f.module->units;
    BuildUnitTables(units);
    f.emulator.control("reply 38 R 38 1");
    f.emulator.control("reply 36 R 36 2");
    ReadUnitCodes(*f.module);
    QCOMPARE(units.TempUnitLabel, QString("Deg C"));
    QCOMPARE(units.PressureUnitLabel, QString("Bara"));
    f.emulator.control("reply 38 R 38 0");
    f.emulator.control("reply 36 R 36 7");
    ReadUnitCodes(*f.module);
    QCOMPARE(units.TempUnitLabel, QString("Deg F"));
    // Code 7 is stored, while the label stays Bara from the earlier read.
    QCOMPARE(units.PressUnitCode, 7);
    QCOMPARE(units.PressureUnitLabel, QString("Bara"));
}

void TestUnitReadout::failedReadsKeepValues() {
    LinkFixture f;
    UnitState& units = f.module->units;
    BuildUnitTables(units);
    ReadUnitCodes(*f.module);
    const int temp = units.TempUnitCode;
    // No answer to the temperature code: it stays; the pressure code is still read.
    f.emulator.control("drop 38");
    f.emulator.control("reply 36 R 36 0");
    f.emulator.clearLog();
    ReadUnitCodes(*f.module);
    // The unanswered temperature request goes out twice before the reader moves on to pressure.
    QCOMPARE(f.requests(), (QStringList{"R 022", "R 038", "R 038", "R 036"}));
    QCOMPARE(units.TempUnitCode, temp);
    QCOMPARE(units.PressureUnitLabel, QString("mmHG"));
    // No answer to the flow code: nothing else is read.
    f.emulator.control("drop 22");
    f.emulator.clearLog();
    ReadUnitCodes(*f.module);
    // Without a flow answer the reader asks twice and stops, so the flow label from the first read
    // stays.
    QCOMPARE(f.requests(), (QStringList{"R 022", "R 022"}));
    QCOMPARE(units.FlowUnitLabel, QString("NM3/H"));
}

QTEST_MAIN(TestUnitReadout)
#include "tst_unitreadout.moc"
