#pragma once

#include "ConfigTransfer.h"

#include <QColor>
#include <QList>
#include <QWidget>

class FlexGrid;
class QLabel;
class QPushButton;

// One index of a file compared with the meter (or of any two sets of values: the first in fileValue).
// The result of comparing a configuration file with the meter: one row per line of the file, the
// rows that a recall would change marked, and their count. It only shows: "Write file values to
// meter" asks for the differing rows to be written, and whoever writes them shows each row anew.
class Form_cfg_compare : public QWidget {
    Q_OBJECT
public:
    Form_cfg_compare(const QString& fileName, const QList<CompareRow>& rows, QWidget* parent = nullptr);

    const QList<CompareRow>& rows() const { return m_rows; }
    // Shows one row, or all of them, as the meter now holds them.
    void showRow(int i, const CompareRow& row);
    void showRows(const QList<CompareRow>& rows);

    static QString CountText(const QList<CompareRow>& rows);
    // Fills a compare table: the titles, then one line per row, the differing ones marked. The two
    // values stand under the titles given (file and meter here; elsewhere two snapshots, say).
    static void FillGrid(FlexGrid& grid, const QString& firstTitle, const QString& secondTitle,
                         const QList<CompareRow>& rows);
    static const QColor kMarkColour;

    QLabel* Label_file;
    FlexGrid* Grid_compare;
    QLabel* Label_count;
    QPushButton* Command_write;
    QPushButton* Command_close;

signals:
    // "Write file values to meter" was clicked.
    void writeAsked();

private:
    static void SetUpGrid(FlexGrid& grid, const QString& firstTitle, const QString& secondTitle);
    static void FillRow(FlexGrid& grid, int i, const CompareRow& row);
    void showCount();

    QList<CompareRow> m_rows;

    static constexpr int kWidthTwips = 9600;
    static constexpr int kHeightTwips = 7800;
};
