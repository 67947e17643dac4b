/*
 * Reads one parameter from the meter, turns its reply into a number, a text or an empty cell, and
 * writes samples as CSV rows or as JSON objects. Read feeds ValueOf. CsvHeader and CsvLine keep
 * one column order: time stamp, elapsed seconds, then the sample's values in order. Json pairs
 * each value with its index and name by position.
 */
#include "AcquisitionRow.h"

#include "Module1.h"
#include "NumberText.h"
#include "ParameterValue.h"
#include "SerialPortControl.h"
#include "ValueText.h"

#include <QJsonArray>

namespace {
QString NumberField(double value) {
    // Fifteen significant digits in 'g' form, so 0.1 gives "0.1" and 1e20 gives "1e+20".
    return QString::number(value, 'g', 15);
}

QString CellField(const SampleValue& value) {
    if (const double* number = std::get_if<double>(&value))
        return NumberField(*number);
    if (const QString* text = std::get_if<QString>(&value))
        return AcquisitionRow::CsvField(*text);
    // An empty sample value leaves an empty CSV cell between its commas.
    return {};
}

QJsonValue JsonValue(const SampleValue& value) {
    if (const double* number = std::get_if<double>(&value))
        return *number;
    if (const QString* text = std::get_if<QString>(&value))
        return *text;
    return QJsonValue::Null;
}
} // namespace

QString TimeStampText(const QDateTime& time) {
    // Holds no comma, so CsvField keeps it unquoted; its trailing blanks stay in the cell.
    return time.toString(QStringLiteral("dd/MM/yy  HH:mm:ss  "));
}

namespace AcquisitionRow {

QStringList Headers(const QStringList& names) {
    return QStringList{QStringLiteral("Time Stamp"), QStringLiteral("Time (sec)")} + names;
}

QString IndexName(const ParameterTable& parameters, int index) {
    const QString name = ParameterNameOf(parameters, index);
    return name.isEmpty() ? QStringLiteral("Index %1").arg(index) : name;
}

std::optional<QString> Read(Module1& module, int index) {
    // A zero input length asks the port for the whole buffer, so the reply is read in full.
    module.MSComm1().setInputLen(0);
    QString reply;
    if (!module.Transact(ParameterValue::ReadRequest(index), reply))
        return std::nullopt;
    return reply;
}

SampleValue ValueOf(const std::optional<QString>& reply) {
    if (!reply)
        return {};
    // A reply the link accepted always holds both blanks; the value follows the second.
    const QString value = ValueText::FromSecondBlank(*reply).mid(1);
    if (HoldsNumber(value))
        return LeadingNumber(value);
    // "NaN" or a text parameter: a 0 in its place would read as a real measurement.
    if (value.isEmpty())
        return {};
    return value;
}

QString CsvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    // Quotes are doubled inside the enclosing quotes: a"b,c becomes "a""b,c".
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvHeader(const QStringList& names) {
    QStringList fields;
    for (const QString& header : Headers(names))
        fields << CsvField(header);
    return fields.join(QLatin1Char(','));
}

QString CsvLine(const AcquisitionSample& sample) {
    QStringList fields{CsvField(TimeStampText(sample.start)), NumberField(sample.elapsed)};
    for (const SampleValue& value : sample.values)
        fields << CellField(value);
    return fields.join(QLatin1Char(','));
}

QJsonObject Json(const AcquisitionSample& sample, const QList<int>& indexes, const QStringList& names) {
    QJsonArray values;
    for (int i = 0; i < sample.values.size(); ++i)
        values.append(QJsonObject{{QStringLiteral("index"), indexes.value(i)},
                                  {QStringLiteral("name"), names.value(i)},
                                  {QStringLiteral("value"), JsonValue(sample.values.at(i))}});
    // Converting to a fixed offset equal to the time's own keeps the instant, and the ISO text
    // then states that offset.
    return {{QStringLiteral("time"),
             sample.start.toOffsetFromUtc(sample.start.offsetFromUtc()).toString(Qt::ISODateWithMs)},
            {QStringLiteral("elapsed"), sample.elapsed},
            {QStringLiteral("values"), values}};
}

} // namespace AcquisitionRow
