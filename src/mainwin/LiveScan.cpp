/*
 * Reads each variable table row from the meter and writes it into the grid. Rows are read in order
 * until a row named "END" or a stop of activities. Each row's name is written, then "R" and the
 * meter index is sent, and the value or "No response" goes into the grid. A QPointer rechecks
 * after each step that can take time that the grid still exists. passEnded is emitted when the
 * pass ends, whether it finished or broke off.
 */
#include "LiveScan.h"

#include "FlexGrid.h"
#include "Module1.h"
#include "NumberText.h"
#include "SerialPortControl.h"
#include "UnitTables.h"
#include "ValueText.h"

#include <QPointer>

LiveScan::LiveScan(Module1& module, const VariableTable& table, FlexGrid& grid, QObject* parent)
    : QObject(parent), m_module(module), m_table(table), m_grid(grid) {}

QString LiveScan::CellText(const VariableRow& row, const QString& reply, const UnitState& units) {
    QString valueText = ValueText::FromSecondBlank(reply);
    // With no value text after the second blank, the cell shows "----".
    if (valueText.isEmpty())
        return QStringLiteral("----");
    valueText.remove(0, 1); // the blank itself is not part of the value here
    const double number = LeadingNumber(valueText);
    QString text;
    // A display pattern is applied only to whole-number text; any other text is shown as received.
    if (row.displayPattern.isEmpty())
        text = SignedNumberText(number);
    else if (ValueText::IsWholeNumberText(valueText))
        text = PatternText(number, row.displayPattern);
    else
        text = valueText;
    return text + UnitSuffixForType(units, row.unitType, row.unitText, kLiveScanMaxUnitType);
}

void LiveScan::RunPass() {
    // A call made during a running pass returns at once, so passes never overlap.
    if (m_running)
        return;
    m_running = true;
    QPointer<FlexGrid> grid(&m_grid);
    m_module.PendingLine.clear();
    for (const VariableRow& row : m_table) {
        if (row.name == QLatin1String("END"))
            break;
        if (!grid || m_module.ActivitiesStopped())
            break;
        m_grid.setTextMatrix(row.gridLine, row.gridColumn, row.name);
        m_module.MSComm1().setInputLen(0);
        QString reply;
        const bool ok =
            m_module.Transact(QStringLiteral("R %1\r").arg(row.meterIndex, 3, 10, QLatin1Char('0')), reply);
        if (!grid)
            break;
        // An empty name puts the value in the name's own column; a failure always goes one right.
        const int valueColumn = row.name.isEmpty() ? row.gridColumn : row.gridColumn + 1;
        if (!ok) {
            m_grid.setTextMatrix(row.gridLine, row.gridColumn + 1, QStringLiteral("No response"));
            continue;
        }
        ValueText::CheckNan(m_module, reply, row.meterIndex);
        if (!grid)
            break;
        m_grid.setTextMatrix(row.gridLine, valueColumn, CellText(row, reply, m_module.units));
    }
    // This is reached after a break too, so each started pass clears m_running and emits
    // passEnded.
    m_running = false;
    emit passEnded();
}
