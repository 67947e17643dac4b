#pragma once

#include "AcquisitionRow.h"
#include "Workbook.h"

#include <QList>
#include <QStringList>

static_assert(std::is_same_v<SampleValue, WorkbookCell>, "a row's values go into cells as they are");

// The acquisition's workbook as a spreadsheet user reads it: rows 1 to 8 empty, the headers in row 9
// ("Time Stamp", "Time (sec)", one name per index), one row per sample from row 10. A worksheet
// that is full goes on in a new one with its own header row.
class AcquisitionSheet {
public:
    static constexpr int kHeaderRow = 9;
    static constexpr int kFirstSampleRow = 10;

    // lastRow: the last row a worksheet has (smaller in tests).
    explicit AcquisitionSheet(int lastRow = Workbook::kMaxRows) : m_lastRow(lastRow) {}

    // A new workbook with its header row.
    void begin(const QStringList& names);
    void addSample(const AcquisitionSample& sample);

    // The row the next sample goes to, on the last worksheet.
    int sampleRow() const { return m_row; }
    const WorkbookContent& content() const { return m_book.content(); }

private:
    void writeHeaders();

    int m_lastRow;
    int m_row = kFirstSampleRow;
    QStringList m_names;
    Workbook m_book;
};
