#include "AcquisitionJournal.h"

QString AcquisitionJournal::PathFor(const QString& workbook) {
    return workbook + QStringLiteral(".csv");
}

bool AcquisitionJournal::open(const QString& path, const QStringList& names) {
    m_file.close();
    m_file.setFileName(path);
    m_rows = 0;
    // Unbuffered: a line is with the system once its write returns, and one that failed is never
    // written later behind the lines that follow it.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    return write(AcquisitionRow::CsvHeader(names));
}

bool AcquisitionJournal::append(const AcquisitionSample& sample) {
    if (!m_file.isOpen() || !write(AcquisitionRow::CsvLine(sample)))
        return false;
    ++m_rows;
    return true;
}

bool AcquisitionJournal::write(const QString& line) {
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (m_file.write(bytes) == bytes.size())
        return true;
    m_error = m_file.errorString();
    m_file.close();
    return false;
}
