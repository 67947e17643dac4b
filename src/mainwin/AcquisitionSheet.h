#pragma once

#include "Workbook.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

// One row of a data acquisition: when its first read started, the elapsed seconds (the nominal
// period times the rows before it) and one value per index: a number, the meter's text when it sent
// no number, or nothing when the read failed.
struct AcquisitionSample {
    QDateTime start;
    double elapsed = 0;
    QList<WorkbookCell> values;
};

// The time stamp column's text: day, month, two-digit year, two blanks, hours (00 to 23), minutes,
// seconds and two trailing blanks ("31/12/24  23:59:58  ").
QString TimeStampText(const QDateTime& time);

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

    // The header row's texts.
    static QStringList Headers(const QStringList& names);

private:
    void writeHeaders();

    int m_lastRow;
    int m_row = kFirstSampleRow;
    QStringList m_names;
    Workbook m_book;
};
