/*
 * Reads the meter's configuration into the screen. ReadAll first positions the unit lists from the
 * module's unit codes. It then walks kFieldSteps in order: it sends each request, waits for the
 * reply, cuts the value out and writes it, labelled, into the step's box or list. One marker step
 * hands over to ReadFrequencyOutput, which does four reads through Transact. Numbers written also
 * go to the screen's last values. If the screen closes during a wait, both functions return false
 * at once; a reply that never comes only skips its field.
 */
#include "ConfigRefresh.h"

#include "BoxText.h"
#include "ConfigScreen.h"
#include "Module1.h"
#include "NumberText.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QWidget>

#include <array>

namespace {
// Where the value starts in the reply: the meter echoes the index without leading zeros, so it
// sits at column 6 after a two-digit index and at column 7 after a three-digit one.
enum class Cut { CharAt6, CharAt7, From6, From6To15 };
// What the value becomes: a list position, a number, or text as it came (optionally masked).
enum class Shown { Position, Number, Text, Masked };
// What a step adds. PipeDiameter also fills Text_pipe_id; FlowCurveHeading retitles the "Frame6"
// group before the request; FrequencyGroup marks where in the order the frequency reads happen,
// and carries no request or target.
enum class Extra { None, PipeDiameter, FlowCurveHeading, FrequencyGroup };

// One row of the read table; its place in kFieldSteps decides when its request is sent.
struct FieldStep {
    const char* request;
    const char* curve2Request; // instead of request on a two-curve meter with curve 2 active
    Cut cut;
    Shown shown;
    const char* target;
    const char* label;
    UnitPart unit;
    const char* suffix;
    Extra extra;
};

using C = Cut;
using S = Shown;
using U = UnitPart;
using E = Extra;

// The labels differ from the boxes' initial texts and from the edit handlers' texts; each writer
// keeps its own.
constexpr std::array<FieldStep, 40> kFieldSteps{{
    {"R 052", nullptr, C::CharAt6, S::Position, "Combo_dsp1l1", "", U::None, "", E::None},
    {"R 053", nullptr, C::CharAt6, S::Position, "Combo_dsp1l2", "", U::None, "", E::None},
    {"R 054", nullptr, C::CharAt6, S::Position, "Combo_dsp2l1", "", U::None, "", E::None},
    {"R 055", nullptr, C::CharAt6, S::Position, "Combo_dsp2l2", "", U::None, "", E::None},
    {"R 056", nullptr, C::CharAt6, S::Position, "Combo_dsp_alt", "", U::None, "", E::None},
    {"R 029", nullptr, C::From6, S::Number, "Text_cutoff", "Cuttoff=", U::Flow, "", E::None},
    {"R 032", nullptr, C::From6, S::Number, "Text_area", "Pipe Area=", U::Area, "", E::PipeDiameter},
    {"R 035", nullptr, C::From6, S::Number, "Text_pressure", "Ref Pressure = ", U::Pressure, "", E::None},
    {"R 037", nullptr, C::From6To15, S::Number, "Text_ref_temp", "Ref Temp=", U::Temp, "", E::None},
    {"R 040", nullptr, C::From6, S::Number, "Text_filter", "Filter=", U::None, "", E::None},
    {"R 043", nullptr, C::From6, S::Number, "Text_density", "Gas Density=", U::None, " Kg/M2", E::None},
    {"R 044", nullptr, C::From6, S::Number, "Text_maxflo", "Max Flow=", U::Flow, "", E::None},
    {"R 034", nullptr, C::From6, S::Text, "Text_serial_nb", "Serial Nb=", U::None, "", E::None},
    {"R 047", nullptr, C::From6, S::Number, "Text_adc_factor", "AdcF=", U::None, "", E::None},
    {"R 126", nullptr, C::From6, S::Number, "Text_tsi_ratio", "Tsi ratio=", U::None, "", E::None},
    {"R 127", nullptr, C::From6, S::Number, "Text_R20", "R20=", U::None, " ohm", E::None},
    {"R 113", nullptr, C::From6, S::Number, "Text_Rx", "Rx=", U::None, " 0hm", E::None},
    {"R 102", nullptr, C::From6, S::Number, "Text_hiflolmt", "Hi Flow Alarm=", U::Flow, "", E::None},
    {"R 103", nullptr, C::From6, S::Number, "Text_loflolmt", "Lo Flow Alarm=", U::Flow, "", E::None},
    {"R 104", nullptr, C::From6To15, S::Number, "Text_hitmplmt", "Hi Temp Alarm=", U::Temp, "", E::None},
    {"R 105", nullptr, C::From6To15, S::Number, "Text_lotmplmt", "Lo Temp Alarm=", U::Temp, "", E::None},
    {"R 025", "R 228", C::From6, S::Number, "Text_20maFlo", "20 ma Flo=", U::Flow, "", E::FlowCurveHeading},
    {"R 026", "R 229", C::From6, S::Number, "Text_4maFlo", "4 ma Flo=", U::Flow, "", E::None},
    {"R 049", nullptr, C::From6To15, S::Number, "Text_20maflocnt", "20 ma Flo Cnt=", U::None, "", E::None},
    {"R 048", nullptr, C::From6To15, S::Number, "Text_4maflocnt", "4 ma Flo Cnt=", U::None, "", E::None},
    {"R 027", nullptr, C::From6, S::Number, "Text_20matmp", "20 ma Temp=", U::Temp, "", E::None},
    {"R 028", nullptr, C::From6, S::Number, "Text_4matmp", "4 ma Temp=", U::Temp, "", E::None},
    {"R 051", nullptr, C::From6To15, S::Number, "Text_20matmpcnt", "20 ma Cnt=", U::None, "", E::None},
    {"R 050", nullptr, C::From6To15, S::Number, "Text_4matmpcnt", "4 ma Cnt=", U::None, "", E::None},
    {nullptr, nullptr, C::From6, S::Number, nullptr, "", U::None, "", E::FrequencyGroup},
    {"R 109", nullptr, C::From6To15, S::Number, "Text_hires", "HiRes=", U::None, " Ohm", E::None},
    {"R 110", nullptr, C::From6To15, S::Number, "Text_lores", "LoRes=", U::None, " Ohm", E::None},
    {"R 111", nullptr, C::From6To15, S::Number, "Text_hitmp", "HiTemp=", U::None, " F", E::None},
    {"R 112", nullptr, C::From6To15, S::Number, "Text_lotmp", "LoTemp=", U::None, " F", E::None},
    {"R 042", nullptr, C::From6, S::Masked, "Text_pswd", "Password=", U::None, "", E::None},
    {"R 045", nullptr, C::From6, S::Text, "Text_flosim", "Flo=", U::None, "", E::None},
    {"R 046", nullptr, C::From6, S::Text, "Text_temp_sim", "Temp=", U::None, "", E::None},
    {"R 058", nullptr, C::From6, S::Text, "Text_csvsim", "Csv=", U::None, "", E::None},
    {"R 107", nullptr, C::CharAt7, S::Position, "Combo_input_select", "", U::None, "", E::None},
    {"R 108", nullptr, C::CharAt7, S::Position, "Combo_output_select", "", U::None, "", E::None},
}};

// One frequency read. Unlike a field step, it always stores its value, even when the exchange
// failed.
struct FrequencyRead {
    const char* request;
    const char* target;
    const char* label;
    UnitPart unit;
    const char* suffix;
};

constexpr std::array<FrequencyRead, 4> kFrequencyReads{{
    {"R 030", "Text_maxfreq", "Max Freq=", U::None, " Hz"},
    {"R 044", "Text_maxflo", "Maxflo=", U::Flow, ""},
    {"R 114", "Text_pu", "P/U=", U::None, ""},
    {"R 115", "Text_up", "U/P=", U::None, ""},
}};

// Positions are zero-based, so mid(5) starts at the sixth character. From6To15 keeps at most ten
// characters, and a reply too short for the cut gives an empty value.
QString CutValue(const QString& reply, Cut cut) {
    switch (cut) {
    case Cut::CharAt6:
        return reply.mid(5, 1);
    case Cut::CharAt7:
        return reply.mid(6, 1);
    case Cut::From6:
        return reply.mid(5);
    case Cut::From6To15:
        return reply.mid(5, 10);
    }
    return {};
}

// ActiveGasCurve counts from zero, so 1 is the second curve, shown as "curve#2" in the heading.
bool CurveTwoActive(const Module1& module) {
    return module.TwoCurveModel && module.ActiveGasCurve == 1;
}

QString FlowHeading(const Module1& module) {
    if (!module.TwoCurveModel)
        return QStringLiteral("Flow          ");
    return CurveTwoActive(module) ? QStringLiteral("Flow (curve#2)") : QStringLiteral("Flow (curve#1)");
}

// Writes what one field step read; a reply without the value the step needs changes nothing.
void Show(ConfigScreen& screen, const FieldStep& step, const QString& reply) {
    QWidget* window = screen.window();
    const QString target = QLatin1String(step.target);
    const QString value = CutValue(reply, step.cut);
    const UnitState& units = screen.module().units;
    switch (step.shown) {
    case Shown::Position:
        // Shows the meter's code; a list positioned by code writes nothing back.
        if (HoldsNumber(value))
            PositionList(window->findChild<QComboBox*>(target), WholeNumber(LeadingNumber(value)));
        return;
    case Shown::Text:
        // Text is not checked; an empty value leaves the box holding the bare label.
        window->findChild<QLineEdit*>(target)->setText(QLatin1String(step.label) + value);
        return;
    case Shown::Masked:
        // One asterisk per received character: a four-character value shows as the label and
        // "****".
        window->findChild<QLineEdit*>(target)->setText(QLatin1String(step.label) +
                                                       QString(value.size(), QLatin1Char('*')));
        return;
    case Shown::Number:
        break;
    }
    const double number = LeadingNumber(value);
    const std::optional<QString> text =
        NumberBoxText(units, QLatin1String(step.label), number, step.unit, QLatin1String(step.suffix));
    // When the unit code lies outside its table, both the box and the stored last value stay as
    // they were.
    if (!text)
        return;
    window->findChild<QLineEdit*>(target)->setText(*text);
    screen.setLastValue(target, number);
    if (step.extra == Extra::PipeDiameter) {
        // The flow unit code has just passed the Area check in NumberBoxText, so this lookup finds
        // a label.
        if (const std::optional<QString> pipeId =
                PipeIdText(number, units.AreaUnitNames.value(units.FlowUnitCode)))
            window->findChild<QLineEdit*>(QStringLiteral("Text_pipe_id"))->setText(*pipeId);
    }
}
} // namespace

bool ConfigRefresh::ReadAll() {
    Module1& module = m_screen.module();
    QWidget* window = m_screen.window();
    const UnitState& units = module.units;
    // These come from the module's own unit state without any request. PositionList ignores a code
    // outside the list or one already shown.
    const std::pair<const char*, int> unitLists[] = {{"Combo_flo_unit", units.FlowUnitCode},
                                                     {"Combo_temp_unit", units.TempUnitCode},
                                                     {"Combo_press_unit", units.PressUnitCode}};
    for (const auto& [name, code] : unitLists)
        PositionList(window->findChild<QComboBox*>(QLatin1String(name)), code);

    for (const FieldStep& step : kFieldSteps) {
        // The four frequency reads happen here in the order, and a closed screen ends the whole
        // read.
        if (step.extra == Extra::FrequencyGroup) {
            if (!ReadFrequencyOutput())
                return false;
            continue;
        }
        if (step.extra == Extra::FlowCurveHeading)
            window->findChild<QGroupBox*>(QStringLiteral("Frame6"))->setTitle(FlowHeading(module));
        // On a two-curve meter with curve 2 active, the 4-20 mA flow values come from the
        // second-curve requests.
        const char* request =
            step.curve2Request && CurveTwoActive(module) ? step.curve2Request : step.request;
        QString reply;
        module.SendRequest(QLatin1String(request) + QLatin1Char('\r'));
        const bool arrived = module.AwaitReply(reply);
        // The screen may have closed during the wait. Stopping here keeps the steps from writing
        // into a window that is gone.
        if (!m_screen.isOpen())
            return false;
        // A missing reply leaves this field showing its earlier text and goes on to the next step.
        if (!arrived)
            continue;
        Show(m_screen, step, reply);
    }
    return true;
}

bool ConfigRefresh::ReadFrequencyOutput() {
    Module1& module = m_screen.module();
    for (const FrequencyRead& read : kFrequencyReads) {
        QString reply;
        module.Transact(QLatin1String(read.request) + QLatin1Char('\r'), reply);
        if (!m_screen.isOpen())
            return false;
        // A failed exchange leaves the reply empty, which reads as 0.
        const double value = LeadingNumber(reply.mid(5));
        const QString target = QLatin1String(read.target);
        // Stored before the text is built, so the value is kept even when an out-of-range unit
        // code leaves the box unchanged.
        m_screen.setLastValue(target, value);
        if (const std::optional<QString> text = NumberBoxText(module.units, QLatin1String(read.label), value,
                                                              read.unit, QLatin1String(read.suffix)))
            m_screen.window()->findChild<QLineEdit*>(target)->setText(*text);
    }
    return true;
}
