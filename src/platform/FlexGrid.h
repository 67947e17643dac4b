#pragma once

#include <QList>
#include <QPixmap>
#include <QTableWidget>

// The grid control of the variable, parameter and curve grids: a table of text cells that the code
// fills through a current cell (Row, Col, Text) or directly (TextMatrix), and that the user clicks.
// Fixed lines and columns are grey header cells. Cells are never edited in place. Addressing a cell
// outside the grid reads the empty text and writes nothing.
class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultRowHeight = 240; // twips
    static constexpr int kDefaultColWidth = 960;  // twips

    explicit FlexGrid(QWidget* parent = nullptr);

    int Rows() const { return rowCount(); }
    void setRows(int rows);
    int Cols() const { return columnCount(); }
    void setCols(int cols);
    int FixedRows() const { return m_fixedRows; }
    void setFixedRows(int rows);
    int FixedCols() const { return m_fixedCols; }
    void setFixedCols(int cols);

    // The current cell, chosen by code; a user's click moves it too.
    int Row() const { return m_row; }
    void setRow(int row) { m_row = row; }
    int Col() const { return m_col; }
    void setCol(int col) { m_col = col; }
    QString Text() const { return TextMatrix(m_row, m_col); }
    void setText(const QString& text) { setTextMatrix(m_row, m_col, text); }
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);

    // The cell the user clicked last; code that moves Row and Col leaves it alone.
    int RowSel() const { return m_rowSel; }
    int ColSel() const { return m_colSel; }

    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    // 0 to 8: left, centre, right (by threes), each top, centre, bottom; 9: text left, numbers right.
    int ColAlignment(int col) const;
    void setColAlignment(int col, int alignment);

    // Every cell's text becomes empty; sizes, fixed cells and alignment stay.
    void Clear();
    // The grid as it is shown.
    QPixmap Picture() { return grab(); }

signals:
    // A user's click on a cell, after RowSel/ColSel (and Row/Col) have been set to it.
    void Click();

private:
    void onCellClicked(int row, int col);
    void resizeTables();
    void styleCell(int row, int col);
    bool isFixed(int row, int col) const { return row < m_fixedRows || col < m_fixedCols; }

    int m_fixedRows = 1;
    int m_fixedCols = 1;
    int m_row = 1;
    int m_col = 1;
    int m_rowSel = 0;
    int m_colSel = 0;
    QList<int> m_colTwips;
    QList<int> m_colAlignment;
};
