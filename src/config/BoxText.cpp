/*
 * Builds the texts written into the configuration screen's boxes: a unit label looked up by code
 * in the tables of UnitState, a labelled number with that label, and a pipe diameter derived from
 * the area. It also moves a selection list to the meter's code. Each text builder returns nothing
 * instead of a partial text, so a caller can leave its box as it was.
 */
#include "BoxText.h"

#include "NumberText.h"

#include <QComboBox>

#include <cmath>

namespace {
// Example: code 2 in a table of three names gives a blank and the third name; code 3 or -1 gives
// nothing.
std::optional<QString> Entry(const QStringList& table, int code) {
    if (code < 0 || code >= table.size())
        return std::nullopt;
    return QLatin1Char(' ') + table.at(code);
}
} // namespace

std::optional<QString> UnitSuffix(const UnitState& units, UnitPart part) {
    switch (part) {
    case UnitPart::None:
        return QString();
    case UnitPart::Flow:
        return Entry(units.FlowUnitNames, units.FlowUnitCode);
    case UnitPart::Total:
        return Entry(units.TotalUnitNames, units.FlowUnitCode);
    case UnitPart::Area:
        return Entry(units.AreaUnitNames, units.FlowUnitCode);
    case UnitPart::Temp:
        return Entry(units.TempUnitNames, units.TempUnitCode);
    case UnitPart::Pressure:
        return Entry(units.PressureUnitNames, units.PressUnitCode);
    }
    return std::nullopt;
}

std::optional<QString> NumberBoxText(const UnitState& units, const QString& label, double value,
                                     UnitPart part, const QString& suffix) {
    const std::optional<QString> unit = UnitSuffix(units, part);
    if (!unit)
        return std::nullopt;
    return label + SignedNumberText(value) + *unit + suffix;
}

// Example: a list of five entries showing entry 2. Position 2 or 7 returns false and changes
// nothing; position 4 moves the list.
bool PositionList(QComboBox* list, qint64 position) {
    if (!list || position < 0 || position >= list->count() || position == list->currentIndex())
        return false;
    list->setCurrentIndex(int(position));
    return true;
}

std::optional<QString> PipeIdText(double area, const QString& areaUnit) {
    // Written as a negated test so that NaN is refused as well as negative areas.
    if (!(area >= 0))
        return std::nullopt;
    // The diameter is sqrt(4A/pi). An area of 1 Ft^2 gives a root of about 1.1284, and times 12
    // that is about 13.54 in.
    const double root = std::sqrt(area * 4 / kPipeSizePi);
    if (areaUnit == QLatin1String("Ft^2"))
        return QStringLiteral("Pipe Id=") + PatternText(root * 12, QStringLiteral("#.#####")) +
               QStringLiteral(" in");
    return QStringLiteral("Pipe Id=") + PatternText(root * 1000, QStringLiteral("#.######")) +
           QStringLiteral(" mm");
}
