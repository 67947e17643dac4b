#pragma once

#include "ParameterTable.h"
#include "ParameterValue.h"

#include <QObject>

class FlexGrid;
class Module1;
class QTimer;
class QLineEdit;
class ScanSwitch;

// The parameter grid's values: the whole list read from the meter, one row read, and the change
// of one value by a click on its cell.
class ParameterList : public QObject {
    Q_OBJECT
public:
    // scan is the live scan's switch; pauseTimer the main window's short pause timer.
    ParameterList(Module1& module, const ParameterTable& table, FlexGrid& grid, ScanSwitch& scan,
                  QTimer& pauseTimer, QObject* parent = nullptr);

    void DisplayParameters();
    void ReadParameterRow(int index, int row);
    // The change flow of a click on the grid (or of the hidden "Change" button).
    void ChangeFlow(int line, int column, QLineEdit* textRow, QLineEdit* textCol);

    bool DisplayInProgress() const { return m_displayInProgress; }

signals:
    // The whole list is being read: read of its rows so far (0 as it begins).
    void displayProgress(int read, int rows);
    void displayEnded();

private:
    Module1& m_module;
    const ParameterTable& m_table;
    FlexGrid& m_grid;
    ScanSwitch& m_scan;
    QTimer& m_pauseTimer;
    bool m_displayInProgress = false;
};
