#include "AcquisitionJournal.h"

#include <QStringList>

namespace {
// Numbers as a spreadsheet reads them whatever its language: "." as the decimal point, up to 15
// significant digits, so that 0.1 stays 0.1.
QString NumberField(double value) {
    return QString::number(value, 'g', 15);
}

QString CellField(const WorkbookCell& cell) {
    if (const double* number = std::get_if<double>(&cell))
        return NumberField(*number);
    if (const QString* text = std::get_if<QString>(&cell))
        return AcquisitionJournal::Field(*text);
    return {};
}
} // namespace

QString AcquisitionJournal::PathFor(const QString& workbook) {
    return workbook + QStringLiteral(".csv");
}

QString AcquisitionJournal::Field(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString AcquisitionJournal::Line(const AcquisitionSample& sample) {
    QStringList fields{Field(TimeStampText(sample.start)), NumberField(sample.elapsed)};
    for (const WorkbookCell& value : sample.values)
        fields << CellField(value);
    return fields.join(QLatin1Char(','));
}

bool AcquisitionJournal::open(const QString& path, const QStringList& headers) {
    m_file.close();
    m_file.setFileName(path);
    m_rows = 0;
    // Unbuffered: a line is with the system once its write returns, and one that failed is never
    // written later behind the lines that follow it.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    QStringList fields;
    for (const QString& header : headers)
        fields << Field(header);
    return write(fields.join(QLatin1Char(',')));
}

bool AcquisitionJournal::append(const AcquisitionSample& sample) {
    if (!m_file.isOpen() || !write(Line(sample)))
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
