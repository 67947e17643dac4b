#pragma once

#include "ParameterTable.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>
#include <variant>

class Module1;

// One value of a row: nothing (the read failed), a number, or the meter's text when it sent no
// number. The same type as a workbook's cell.
using SampleValue = std::variant<std::monostate, double, QString>;

// One row of a data acquisition: when its first read started, the elapsed seconds (the nominal
// period times the rows before it) and one value per index.
struct AcquisitionSample {
    QDateTime start;
    double elapsed = 0;
    QList<SampleValue> values;
};

// The time stamp column's text: day, month, two-digit year, two blanks, hours (00 to 23), minutes,
// seconds and two trailing blanks ("31/12/24  23:59:58  ").
QString TimeStampText(const QDateTime& time);

namespace AcquisitionRow {

// The header row's texts: "Time Stamp", "Time (sec)", one name per index.
QStringList Headers(const QStringList& names);
// The name of an index's column: its parameter's, or "Index <n>" for an index no row carries.
QString IndexName(const ParameterTable& parameters, int index);

// "R <index in three digits>" through Transact, the whole input handed over at once; the reply, or
// nothing when the meter did not answer.
std::optional<QString> Read(Module1& module, int index);
// The value of a read's reply (nothing: the read failed).
SampleValue ValueOf(const std::optional<QString>& reply);

// CSV as a spreadsheet reads it whatever its language: a field quoted when it holds a comma, a
// quote or a line end; numbers with "." and up to 15 significant digits. No line end.
QString CsvField(const QString& text);
QString CsvHeader(const QStringList& names);
QString CsvLine(const AcquisitionSample& sample);

// A row for programs: {"time": ISO 8601 with milliseconds and offset, "elapsed": seconds,
// "values": [{"index", "name", "value": number, text or null}]}.
QJsonObject Json(const AcquisitionSample& sample, const QList<int>& indexes, const QStringList& names);

} // namespace AcquisitionRow
