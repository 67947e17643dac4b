#include "Workbook.h"

#include "FileModes.h"
#include "FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

const WorkbookRow& Worksheet::row(int index) const {
    static const WorkbookRow none;
    if (index < 0 || index >= m_rowCount)
        return none;
    return m_blocks.at(index / kBlockRows).at(index % kBlockRows);
}

WorkbookRow& Worksheet::writableRow(int index) {
    while (m_blocks.size() <= index / kBlockRows)
        m_blocks.append(QList<WorkbookRow>(kBlockRows));
    m_rowCount = std::max(m_rowCount, index + 1);
    return m_blocks[index / kBlockRows][index % kBlockRows];
}

void Workbook::Add() {
    m_sheets = {Worksheet{}};
}

void Workbook::AddWorksheet() {
    m_sheets.append(Worksheet{});
}

bool Workbook::setCell(int row, int column, WorkbookCell value) {
    if (m_sheets.isEmpty() || row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        return false;
    WorkbookRow& cells = m_sheets.last().writableRow(row - 1);
    if (cells.size() < column)
        cells.resize(column);
    cells[column - 1] = std::move(value);
    return true;
}

namespace {
// A name beside the target that no one else uses; hidden, so that a file left by a power cut does
// not look like a workbook.
QString TemporaryNameBeside(const QFileInfo& target) {
    return target.absoluteDir().filePath(
        QStringLiteral(".%1.%2.tmp")
            .arg(target.fileName(), QString::number(QRandomGenerator::global()->generate64(), 36)));
}

lxw_error WriteCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const WorkbookCell& cell) {
    if (const double* number = std::get_if<double>(&cell)) {
        // The file format has no text for infinity or NaN: a spreadsheet would call such a file
        // damaged. Such a value is kept as its text.
        if (!std::isfinite(*number))
            return worksheet_write_string(sheet, row, column, QByteArray::number(*number).constData(),
                                          nullptr);
        return worksheet_write_number(sheet, row, column, *number, nullptr);
    }
    if (const QString* text = std::get_if<QString>(&cell))
        return worksheet_write_string(sheet, row, column, text->toUtf8().constData(), nullptr);
    return LXW_NO_ERROR;
}

// Writes the whole workbook to fileName; the error of the first step that failed.
lxw_error WriteFile(const WorkbookContent& content, const QByteArray& fileName) {
    // Rows go out in order, so each is written to disk as the next begins: a day of samples does
    // not have to be held a second time by the library.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(fileName.constData(), &options);
    if (!book)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    lxw_error failed = LXW_NO_ERROR;
    for (const Worksheet& sheet : content) {
        lxw_worksheet* worksheet = workbook_add_worksheet(book, nullptr);
        if (!worksheet) {
            failed = LXW_ERROR_MEMORY_MALLOC_FAILED;
            break;
        }
        for (int row = 0; row < sheet.rowCount() && !failed; ++row) {
            const WorkbookRow& cells = sheet.row(row);
            for (qsizetype column = 0; column < cells.size() && !failed; ++column)
                failed = WriteCell(worksheet, lxw_row_t(row), lxw_col_t(column), cells.at(column));
        }
        if (failed)
            break;
    }
    // Closing writes the file and frees the workbook, whatever went before.
    const lxw_error closed = workbook_close(book);
    return failed ? failed : closed;
}
} // namespace

bool WriteWorkbook(const WorkbookContent& content, const QString& path, QString* error) {
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString unwritable = UnwritableNameReason(path);
    if (!unwritable.isEmpty())
        return fail(unwritable);
    const QFileInfo target(path);
    if (target.isDir())
        return fail(QStringLiteral("a folder has that name"));

    const QString temporary = TemporaryNameBeside(target);
    const lxw_error written = WriteFile(content, QFile::encodeName(temporary));
    if (written != LXW_NO_ERROR) {
        QFile::remove(temporary);
        if (written == LXW_ERROR_CREATING_XLSX_FILE)
            return fail(QStringLiteral("no file can be created in %1")
                            .arg(QDir::toNativeSeparators(target.absolutePath())));
        return fail(QString::fromUtf8(lxw_strerror(written)));
    }
    // A workbook that is replaced keeps the access rights it had.
    if (target.exists())
        FileModes::CopyMode(path, temporary);
    std::error_code failed;
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), failed);
    if (failed) {
        QFile::remove(temporary);
        return fail(QString::fromLocal8Bit(failed.message()));
    }
    return true;
}
