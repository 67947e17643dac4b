/*
 * Takes one pass of live readings from the meter on each tick, following a fixed table of ten
 * requests, and writes each value with its label and unit into its box, or the failure text when
 * no reply comes. Tick gives way to a list change or a busy link, closes the screen at access
 * level 0 and hides the calibration boxes at level 1. The curve request sets the module's active
 * gas curve instead of a box. Only a pass that ran to its end goes on to read the unit codes.
 */
#include "LiveReadings.h"

#include "BoxText.h"
#include "ConfigScreen.h"
#include "Module1.h"
#include "NumberText.h"
#include "UnitTables.h"

#include <QLineEdit>
#include <QWidget>

#include <array>

namespace {
enum class Kind { Number, Text, GasCurve };

// column counts from 1, so the value is reply.mid(column - 1); a column of 6 skips the first five
// characters.
struct Reading {
    const char* request;
    int column; // where the value starts, counted from 1
    Kind kind;
    const char* box;
    const char* label;
    UnitPart unit;
    const char* suffix;
    const char* failure;
    bool twoCurveOnly;
};

using K = Kind;
using U = UnitPart;

// The passes follow this order. The twoCurveOnly rows, Total2 and the gas curve, are only read
// when TwoCurveModel is set.
constexpr std::array<Reading, 10> kReadings{{
    {"R 015", 6, K::Number, "Text_csv", "Csv=", U::None, " V", "Csv=no response", false},
    {"R 117", 7, K::Number, "Text_tsi", "Tsi=", U::None, " V", "Tsi=no response", false},
    {"R 120", 7, K::Number, "Text_res", "Res=", U::None, " Ohm", "Res=no response", false},
    {"R 008", 5, K::Number, "Text_vel", "Vel=", U::None, " m/hr", "Vel=no response", false},
    {"R 000", 5, K::Number, "Text_flo_eng", "Flow=", U::Flow, "", "Flow=no response", false},
    {"R 020", 5, K::Number, "Text_total1", "Total=", U::Total, "", "Total=no response", false},
    {"R 214", 7, K::Number, "Text_total2", "Total2=", U::Total, "", "Total2=no response", true},
    {"R 211", 7, K::GasCurve, nullptr, "", U::None, "", "", true},
    {"R 012", 6, K::Number, "Text_temp", "Temp=", U::Temp, "", "Temp=no response", false},
    {"R 013", 6, K::Text, "Text_alarm", "Alarm:", U::None, "", "Alarm=no response", false},
}};

// What a reading shows; nothing when its unit code lies outside the label table.
std::optional<QString> ReadingText(const Module1& module, const Reading& reading, bool ok,
                                   const QString& reply) {
    // A reply that did not come shows the row's failure text. A reply whose unit code is outside
    // the label table gives nothing, and the box keeps its previous text.
    if (!ok)
        return QLatin1String(reading.failure);
    const QString value = reply.mid(reading.column - 1);
    if (reading.kind == Kind::Text)
        return QLatin1String(reading.label) + value;
    return NumberBoxText(module.units, QLatin1String(reading.label), LeadingNumber(value), reading.unit,
                         QLatin1String(reading.suffix));
}
} // namespace

// Hidden while the access level is 1.
const QStringList& LiveReadings::CalibrationBoxes() {
    static const QStringList boxes = {"Text_20maflocnt", "Text_4maflocnt",  "Text_20matmpcnt",
                                      "Text_4matmpcnt",  "Text_adc_factor", "Text_tsi_ratio",
                                      "Text_R20",        "Text_Rx"};
    return boxes;
}

void LiveReadings::Tick() {
    Module1& module = m_screen.module();
    if (module.ListChangeBusy)
        return;
    if (module.AccessLevel == 0) {
        m_closeScreen();
        return;
    }
    // Hidden again on every tick at level 1; this code never shows them again.
    if (module.AccessLevel == 1) {
        for (const QString& name : CalibrationBoxes())
            m_screen.window()->findChild<QWidget*>(name)->hide();
    }
    // Checked after the access rules, so a busy link still lets a level of 0 close the screen.
    if (module.LinkBusy)
        return;
    if (takeReadings())
        ReadUnitCodes(module);
}

bool LiveReadings::takeReadings() {
    Module1& module = m_screen.module();
    for (const Reading& reading : kReadings) {
        if (reading.twoCurveOnly && !module.TwoCurveModel)
            continue;
        QString reply;
        const bool ok = module.Transact(QLatin1String(reading.request) + QLatin1Char('\r'), reply);
        // A close during the exchange ends the pass at once, and the false result means the unit
        // codes are not read.
        if (!m_screen.isOpen())
            return false;
        if (reading.kind == Kind::GasCurve) {
            // A failed read sets the curve to 0.
            module.ActiveGasCurve = ok ? int(WholeNumber(LeadingNumber(reply.mid(reading.column - 1)))) : 0;
            continue;
        }
        if (const std::optional<QString> text = ReadingText(module, reading, ok, reply))
            m_screen.window()->findChild<QLineEdit*>(QLatin1String(reading.box))->setText(*text);
    }
    return true;
}
