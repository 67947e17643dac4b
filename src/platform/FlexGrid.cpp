/*
 * Extends QTableWidget into a grid of text cells with grey fixed header rows and columns. It also
 * keeps per-column widths in twips and per-column alignment codes. Every change of size or fixed
 * count goes through resizeTables, which keeps the width and alignment lists as long as the column
 * count and gives each cell an item through styleCell. setTextMatrix writes only to cells that
 * have an item, so writes outside the grid are dropped. A click records the current and selected
 * cell before Click is emitted.
 */
#include "FlexGrid.h"

#include "Twips.h"

#include <QHeaderView>

namespace {
// Code 9, and any code outside 0 to 8, chooses the side by the cell's text.
constexpr int kGeneralAlignment = 9;

// The text is trimmed first, so " 12.5 " still counts as a number.
bool ReadsAsNumber(const QString& text) {
    bool number = false;
    text.trimmed().toDouble(&number);
    return number;
}

Qt::Alignment AlignmentOf(int code, const QString& text) {
    if (code < 0 || code >= kGeneralAlignment)
        return (ReadsAsNumber(text) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // Code 5 gives horizontal[1] with vertical[2]: centred across and at the bottom.
    return horizontal[code / 3] | vertical[code % 3];
}
} // namespace

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Widths and heights come from the design in twips, below the style's minimum section sizes.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(Twips(kDefaultColWidth));
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(Twips(kDefaultRowHeight));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    connect(this, &QTableWidget::cellClicked, this, &FlexGrid::onCellClicked);
    // The grid starts as 2 by 2 with one fixed row and one fixed column, which leaves a single
    // ordinary cell.
    setRowCount(2);
    setColumnCount(2);
    resizeTables();
}

void FlexGrid::setRows(int rows) {
    setRowCount(qMax(0, rows));
    resizeTables();
}

void FlexGrid::setCols(int cols) {
    setColumnCount(qMax(0, cols));
    resizeTables();
}

void FlexGrid::setFixedRows(int rows) {
    m_fixedRows = qMax(0, rows);
    resizeTables();
}

void FlexGrid::setFixedCols(int cols) {
    m_fixedCols = qMax(0, cols);
    resizeTables();
}

QString FlexGrid::TextMatrix(int row, int col) const {
    const QTableWidgetItem* cell = item(row, col);
    return cell ? cell->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
    QTableWidgetItem* cell = item(row, col);
    if (!cell)
        return;
    cell->setText(text);
    // Alignment is worked out again on each write because general alignment depends on the text:
    // "12" goes right, "No Response" goes left.
    cell->setTextAlignment(AlignmentOf(m_colAlignment.value(col), text));
}

int FlexGrid::ColWidth(int col) const {
    // Columns outside the grid read -1.
    return m_colTwips.value(col, -1);
}

void FlexGrid::setColWidth(int col, int twips) {
    if (col < 0 || col >= columnCount())
        return;
    // Negative widths are stored as 0, and the pixel width follows from the twips.
    m_colTwips[col] = qMax(0, twips);
    setColumnWidth(col, Twips(m_colTwips[col]));
}

int FlexGrid::ColAlignment(int col) const {
    return m_colAlignment.value(col, -1);
}

void FlexGrid::setColAlignment(int col, int alignment) {
    if (col < 0 || col >= columnCount())
        return;
    m_colAlignment[col] = alignment;
    // Cells already holding text are realigned at once.
    for (int row = 0; row < rowCount(); ++row)
        styleCell(row, col);
}

void FlexGrid::Clear() {
    for (int row = 0; row < rowCount(); ++row)
        for (int col = 0; col < columnCount(); ++col)
            setTextMatrix(row, col, QString());
}

void FlexGrid::onCellClicked(int row, int col) {
    m_rowSel = m_row = row;
    m_colSel = m_col = col;
    emit Click();
}

// Keeps one item per cell, and the per-column widths and alignments, in step with the grid's size.
void FlexGrid::resizeTables() {
    const int cols = columnCount();
    // New columns get the default width and general alignment.
    while (m_colTwips.size() < cols) {
        m_colTwips.append(kDefaultColWidth);
        m_colAlignment.append(kGeneralAlignment);
    }
    // When columns were removed, this trims the lists back to the column count.
    m_colTwips.resize(cols);
    m_colAlignment.resize(cols);
    for (int row = 0; row < rowCount(); ++row)
        for (int col = 0; col < cols; ++col)
            styleCell(row, col);
    // Keyboard focus starts on the first ordinary cell rather than on a header cell.
    const QModelIndex current = currentIndex();
    // The index is invalid when the grid has no cell at (m_fixedRows, m_fixedCols).
    if (!current.isValid() || isFixed(current.row(), current.column()))
        selectionModel()->setCurrentIndex(model()->index(m_fixedRows, m_fixedCols),
                                          QItemSelectionModel::NoUpdate);
}

void FlexGrid::styleCell(int row, int col) {
    QTableWidgetItem* cell = item(row, col);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row, col, cell);
    }
    // Fixed cells are enabled but not selectable and use the button colours. Ordinary cells get
    // default brushes, so a cell that stops being fixed loses its grey.
    if (isFixed(row, col)) {
        cell->setFlags(Qt::ItemIsEnabled);
        cell->setBackground(palette().button());
        cell->setForeground(palette().buttonText());
    } else {
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        cell->setBackground(QBrush());
        cell->setForeground(QBrush());
    }
    cell->setTextAlignment(AlignmentOf(m_colAlignment.value(col), cell->text()));
}
