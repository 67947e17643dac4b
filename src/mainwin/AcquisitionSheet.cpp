/*
 * Builds the workbook row by row: begin starts a new book and its headers, and addSample writes
 * the time stamp, the elapsed time and then the values from column 3 onward.
 */
#include "AcquisitionSheet.h"

void AcquisitionSheet::begin(const QStringList& names) {
    m_names = names;
    m_book.Add();
    writeHeaders();
}

void AcquisitionSheet::writeHeaders() {
    const QStringList headers = AcquisitionRow::Headers(m_names);
    for (int column = 0; column < headers.size(); ++column)
        m_book.setCell(kHeaderRow, column + 1, headers.at(column));
    m_row = kFirstSampleRow;
}

void AcquisitionSheet::addSample(const AcquisitionSample& sample) {
    // With lastRow 11, rows 10 and 11 fill, and the third sample starts a new worksheet at row 10.
    if (m_row > m_lastRow) {
        m_book.AddWorksheet();
        writeHeaders();
    }
    m_book.setCell(m_row, 1, TimeStampText(sample.start));
    m_book.setCell(m_row, 2, sample.elapsed);
    for (int i = 0; i < sample.values.size(); ++i)
        m_book.setCell(m_row, 3 + i, sample.values.at(i));
    ++m_row;
}
