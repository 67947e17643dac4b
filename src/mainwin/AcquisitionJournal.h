#pragma once

#include "AcquisitionSheet.h"

#include <QFile>
#include <QString>

// The acquisition's journal beside its workbook: a CSV file of the workbook's columns, header line
// first, to which each sample is appended and handed to the system as it is taken, so that a crash
// of the program loses no row that the workbook had not saved yet.
class AcquisitionJournal {
public:
    // "<workbook>.csv".
    static QString PathFor(const QString& workbook);

    // Starts the file afresh with the header line of the names; false, with error(), when it cannot be
    // written.
    bool open(const QString& path, const QStringList& names);
    // Appends one line; false, with error(), when the journal is not open or the line could not be
    // written. A line that fails closes the journal: a line after it would follow a piece of it.
    bool append(const AcquisitionSample& sample);
    void close() { m_file.close(); }
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }
    QString error() const { return m_error; }
    // The sample lines written whole since the last open.
    qint64 rows() const { return m_rows; }

private:
    bool write(const QString& line);

    QFile m_file;
    QString m_error;
    qint64 m_rows = 0;
};
