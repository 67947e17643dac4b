#pragma once

#include "VariableTable.h"

#include <QObject>

class FlexGrid;
class Module1;

// One pass of the live variable scan: every row of the variable table read from the meter and
// written into the variable grid.
class LiveScan : public QObject {
    Q_OBJECT
public:
    LiveScan(Module1& module, const VariableTable& table, FlexGrid& grid, QObject* parent = nullptr);

    bool running() const { return m_running; }
    // Runs one whole pass; returns at its end. A call while a pass runs does nothing.
    void RunPass();

    // The value cell's text for a row from an accepted reply.
    static QString CellText(const VariableRow& row, const QString& reply, const struct UnitState& units);

signals:
    void passEnded();

private:
    Module1& m_module;
    const VariableTable& m_table;
    FlexGrid& m_grid;
    bool m_running = false;
};
