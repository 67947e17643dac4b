/*
 * Appends one timestamped line per fault to a file, with the time measured from the moment the
 * file was opened.
 */
#include "FaultJournal.h"

// On failure, *error is filled in (so error must not be null), and later note calls write nothing.
bool FaultJournal::open(const QString& path, QString* error) {
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *error = QStringLiteral("cannot open fault log %1: %2").arg(path, m_file.errorString());
        return false;
    }
    m_clock.start();
    return true;
}

void FaultJournal::note(const char* kind, int index) {
    if (!m_file.isOpen())
        return;
    // Elapsed milliseconds are written as seconds with three decimals: 12345 ms becomes "12.345".
    QByteArray line = QByteArray::number(double(m_clock.elapsed()) / 1000, 'f', 3) + ' ' + kind;
    if (index >= 0)
        line += ' ' + QByteArray::number(index);
    m_file.write(line + '\n');
}
