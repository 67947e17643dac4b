/*
 * Builds a parameter's read and set requests and turns a reply into the list's cell text, using
 * the row's format code, pattern and unit.
 */
#include "ParameterValue.h"

#include "NumberText.h"
#include "UnitTables.h"
#include "ValueText.h"

namespace ParameterValue {

QString ReadRequest(int index) {
    return QStringLiteral("R %1\r").arg(index, 3, 10, QLatin1Char('0'));
}

QString SetRequest(int index, const QString& value) {
    return QStringLiteral("S %1 ").arg(index, 3, 10, QLatin1Char('0')) + value + QLatin1Char('\r');
}

// Rows with an empty format code, such as the "Spare" and END rows, are not numeric, just as "%s"
// rows are not.
bool IsNumericRow(const ParameterRow& row) {
    return !row.formatCode.isEmpty() && row.formatCode != QLatin1String("%s");
}

QString CellText(const ParameterRow& row, int index, const QString& reply, const UnitState& units) {
    const QString valueText = ValueText::FromSecondBlank(reply);
    if (valueText.isEmpty())
        return QStringLiteral("????");
    if (IsPasswordIndex(index))
        return QString(valueText.size(), QLatin1Char('*'));
    if (row.formatCode == QLatin1String("%s"))
        return valueText;
    const double number = LeadingNumber(valueText);
    const QString numberText =
        row.displayPattern.isEmpty() ? SignedNumberText(number) : PatternText(number, row.displayPattern);
    return numberText + UnitSuffixForType(units, row.unitType, row.unitText, kAllUnitTypes);
}

} // namespace ParameterValue
