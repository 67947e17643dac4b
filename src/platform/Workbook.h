#pragma once

#include <QList>
#include <QString>

#include <variant>

// One cell of a worksheet: empty, a number or a text.
using WorkbookCell = std::variant<std::monostate, double, QString>;
using WorkbookRow = QList<WorkbookCell>;

// The cells of one worksheet, row 1 first; a row or cell never written is empty.
struct Worksheet {
    QList<WorkbookRow> rows;
};

// Every worksheet of a workbook as it stood at one moment. A copy shares the rows with the workbook
// it was taken from until one of them changes (Qt's implicit sharing), so a save can take one on
// the interface thread and write it on another while rows keep being added.
using WorkbookContent = QList<Worksheet>;

// A spreadsheet workbook in memory: worksheets of cells addressed by row and column from 1, as a
// spreadsheet counts them. The last worksheet added is the active one.
class Workbook {
public:
    static constexpr int kMaxRows = 1048576; // the last row of a worksheet
    static constexpr int kMaxColumns = 16384;

    // A new workbook of one empty worksheet.
    void Add();
    // A new empty worksheet after the others, which becomes the active one.
    void AddWorksheet();
    // Writes one cell of the active worksheet; false, and nothing written, when there is no
    // worksheet or the cell lies outside one.
    bool setCell(int row, int column, WorkbookCell value);

    int worksheetCount() const { return int(m_sheets.size()); }
    const WorkbookContent& content() const { return m_sheets; }

private:
    WorkbookContent m_sheets;
};

// Writes content as an Office Open XML workbook (sheets "Sheet1", "Sheet2" ...) to a temporary file
// beside path and renames it over path, so that path only ever holds a complete workbook: one that
// fails half-way leaves an earlier file as it was. Runs on any thread. False, with error saying why
// in words for the user, when the file could not be written.
bool WriteWorkbook(const WorkbookContent& content, const QString& path, QString* error);
