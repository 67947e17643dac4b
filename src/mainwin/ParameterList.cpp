/*
 * Reads the parameter grid's values from the meter and sends a changed value back to it.
 * DisplayParameters walks the whole table through ReadParameterRow and emits progress after each
 * row. While it runs, a ScanSwitch::Pause holds the live scan off and m_displayInProgress keeps
 * ChangeFlow from starting an edit. ChangeFlow turns a clicked grid line into a table row, asks
 * for the new value and sends it. It then rereads that row, so the cell ends up showing what the
 * meter reports.
 */
#include "ParameterList.h"

#include "FlexGrid.h"
#include "Module1.h"
#include "NumberEntry.h"
#include "NumberText.h"
#include "Prompts.h"
#include "ScanSwitch.h"
#include "SerialPortControl.h"
#include "UnitTables.h"
#include "ValueText.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

namespace {
constexpr int kValueColumn = 2;
constexpr int kFirstLine = 2; // table row r stands on grid line r + 2
} // namespace

ParameterList::ParameterList(Module1& module, const ParameterTable& table, FlexGrid& grid, ScanSwitch& scan,
                             QTimer& pauseTimer, QObject* parent)
    : QObject(parent), m_module(module), m_table(table), m_grid(grid), m_scan(scan),
      m_pauseTimer(pauseTimer) {}

// index is the meter's parameter index and row is the table row. When the transaction fails, the
// cell is left reading "No Response" and nothing else is written.
void ParameterList::ReadParameterRow(int index, int row) {
    QString reply;
    m_module.MSComm1().setInputLen(0);
    const bool ok = m_module.Transact(ParameterValue::ReadRequest(index), reply);
    if (!ok) {
        m_grid.setTextMatrix(row + kFirstLine, kValueColumn, QStringLiteral("No Response"));
        return;
    }
    ValueText::CheckNan(m_module, reply, index);
    m_grid.setTextMatrix(row + kFirstLine, kValueColumn,
                         ParameterValue::CellText(m_table[row], index, reply, m_module.units));
    m_module.MSComm1().setInputLen(0);
}

void ParameterList::DisplayParameters() {
    {
        const int rows = ParameterListEnd(m_table);
        emit displayProgress(0, rows);
        // The pause lives only inside this block, so the scan is given back before ReadUnitCodes
        // and displayEnded run.
        const ScanSwitch::Pause scanOff(m_scan);
        m_module.PauseOn(m_pauseTimer, 300);
        m_displayInProgress = true;
        for (int r = 0; r < rows; ++r) {
            // Exit ends the list at once: no further request goes out.
            if (m_module.ActivitiesStopped())
                break;
            ReadParameterRow(m_table[r].meterIndex, r);
            emit displayProgress(r + 1, rows);
        }
        m_displayInProgress = false;
    }
    ReadUnitCodes(m_module);
    emit displayEnded();
}

void ParameterList::ChangeFlow(int line, int column, QLineEdit* textRow, QLineEdit* textCol) {
    const int row = line - kFirstLine;
    textRow->setText(SignedNumberText(row));
    textCol->setText(SignedNumberText(column));
    // Lines above the list or past its end stand for no parameter: nothing to change.
    if (m_displayInProgress || column != kValueColumn || row < 0 || row >= ParameterListEnd(m_table))
        return;

    // The scan stays off until this function returns, on every return path below.
    const ScanSwitch::Pause scanOff(m_scan);
    m_module.PauseOn(m_pauseTimer, 200);
    const int index = m_table[row].meterIndex;
    const bool secret = IsPasswordIndex(index);
    const QString prompt = QStringLiteral("Enter Value");
    const QString value = m_module.prompts().InputBox(prompt, {}, {}, secret);
    // An empty answer (a cancelled box) or a stop ends the change before anything is sent.
    if (value.isEmpty() || m_module.ActivitiesStopped())
        return;
    if (ParameterValue::IsNumericRow(m_table[row]) && !NumberEntry::Accept(m_module.prompts(), prompt, value))
        return;
    // A password typed into its cell would stay on screen; the cell shows it masked.
    m_grid.setTextMatrix(line, column, secret ? QString(value.size(), QLatin1Char('*')) : value);
    m_module.MSComm1().setInputLen(0);
    const HistoryOrigin origin(m_module, SetOrigin::Edit);
    QString reply;
    m_module.TransactSettled(ParameterValue::SetRequest(index, value), reply);
    // The reread replaces the typed or masked text with the meter's own formatted value, or with
    // "No Response".
    ReadParameterRow(index, row);
}
