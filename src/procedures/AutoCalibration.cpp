/*
 * Runs four meter calibrations from buttons of the configuration screen; each is one row of
 * kMembers, carried out by run. A member may prompt for a voltage, then reads the meter's own
 * measurement. The two ratio kinds also read the present value at the member's index and derive a
 * new value from it. Every member then writes its value with an S request and reads it back. It
 * records the figures in the service history and shows the read-back in its box. After each
 * blocking prompt or exchange, run returns as soon as alive() is false.
 */
#include "AutoCalibration.h"

#include "LinkHold.h"
#include "Module1.h"
#include "NumberText.h"
#include "Prompts.h"
#include "ServiceVisit.h"

#include <QJsonObject>
#include <QLineEdit>

#include <array>
#include <cmath>
#include <optional>

// The ratios scale the present value by a voltage quotient; the samples copy the meter's reading.
enum class Derivation {
    MeterOverEntered, // TSI ratio: meter voltage / entered voltage x present ratio
    EnteredOverMeter, // ADC factor: entered voltage / meter voltage x present factor
    Sample,           // resistance point: the resistance read
};

// One calibration's fixed data. button and box are object names of screen widgets; prompt and
// title are null for members that ask the user nothing; label and suffix frame the number shown in
// the box.
struct AutoCalibrationMember {
    const char* button;
    Derivation derivation;
    const char* prompt;
    const char* title;
    const char* measuredRequest; // the meter's own measurement
    int index;                   // the value written and read back
    const char* box;
    const char* label;
    const char* suffix;
    bool measuredGates; // no reply to the measurement stops the member (else the present value's read)
    const char* name;   // in the service history
};

namespace {

// Both resistance points send the same measurement request and differ only in the index written,
// the box and the history name.
const std::array<AutoCalibrationMember, 4> kMembers{{
    {"Command_tsicalc", Derivation::MeterOverEntered, "Enter actual TSI voltage", "Calculate TSI ratio",
     "R 117\r", 126, "Text_tsi_ratio", "TsiRatio=", "", true, "TSI ratio"},
    {"Command_adcf_calc", Derivation::EnteredOverMeter, "Enter actual CVS voltage", "Calculate CSV factor",
     "R 015\r", 47, "Text_adc_factor", "AdcF=", "", false, "ADC factor"},
    {"Command_hiressmpl", Derivation::Sample, nullptr, nullptr, "R 120\r", 109, "Text_hires",
     "Hi res=", " Ohm", true, "high resistance point"},
    {"Command_loressmpl", Derivation::Sample, nullptr, nullptr, "R 120\r", 110, "Text_lores",
     "Lo res=", " Ohm", true, "low resistance point"},
}};

const char* const kDefaultRatioOffer = "Cannot calculate new Tsi ratio because Tsi volt is zero, do you want "
                                       "to set a default TSi ratio to 0.2 ?";

// Empty for NaN and infinities, so run can refuse to write them; a finite value becomes
// SignedNumberText.
std::optional<QString> FiniteText(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    return SignedNumberText(value);
}

// Zero-pads to three digits: index 47 gives "047", so the ADC factor's read request is "R 047\r".
QString IndexText(int index) {
    return QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0'));
}

} // namespace

AutoCalibration::AutoCalibration(ConfigScreen& screen) : ProcedureFamily(screen) {
    // Each lambda captures its member by reference into the static array, which outlives the
    // screen's buttons.
    for (const AutoCalibrationMember& member : kMembers)
        connectButton(member.button, [this, &member] { run(member); });
}

void AutoCalibration::run(const AutoCalibrationMember& m) {
    ConfigScreen& screen = m_screen;
    Module1& module = screen.module();
    Prompts& prompts = module.prompts();
    const ScreenAlive alive(screen, this);
    const QString valueRequest = QStringLiteral("R ") + IndexText(m.index) + QLatin1Char('\r');

    double entered = 0;
    if (m.prompt) {
        const QString typed = prompts.InputBox(QLatin1String(m.prompt), QLatin1String(m.title));
        // An empty entry ends the run before the link is held or anything is recorded.
        if (typed.isEmpty() || !alive())
            return;
        if (Module1::HasEmbeddedControl(typed)) {
            prompts.Beep();
            return;
        }
        entered = LeadingNumber(typed);
        // Only the TSI ratio rejects 0, since it divides by the entered voltage. The ADC factor
        // multiplies by it, so there 0 gives a factor of 0.
        if (!HoldsNumber(typed) || (m.derivation == Derivation::MeterOverEntered && entered == 0)) {
            prompts.MsgBox(
                QStringLiteral("The voltage entered must be a number other than 0. Nothing was changed."),
                Prompts::Buttons::Ok);
            return;
        }
    }

    // Taken only after the prompt, so the user's typing never holds the link; both stay in scope
    // until run returns.
    const LinkHold hold(module);
    const HistoryOrigin origin(module, SetOrigin::AutoCalibration, QLatin1String(m.name));
    QJsonObject figures{{QStringLiteral("calculation"), QLatin1String(m.name)},
                        {QStringLiteral("index"), m.index}};
    if (m.prompt)
        figures.insert(QStringLiteral("entered"), entered);
    QString reply;
    const bool measuredArrived = module.Exchange(QLatin1String(m.measuredRequest), reply);
    if (!alive())
        return;
    // Only the ADC factor (measuredGates false) goes on without a measurement reply. Its missing
    // present value then ends the run silently further down.
    if (!measuredArrived && m.measuredGates) {
        if (m.derivation == Derivation::Sample)
            prompts.MsgBox(QStringLiteral("No response detected"), Prompts::Buttons::Ok);
        return;
    }
    // The first five characters of a reply are skipped before parsing; every reply below is cut
    // the same way.
    const QString measuredText = reply.mid(5);
    const double measured = LeadingNumber(measuredText);
    figures.insert(QStringLiteral("measured"), measuredArrived ? QJsonValue(measured) : QJsonValue());

    std::optional<QString> newValue;
    if (m.derivation == Derivation::Sample) {
        if (!HoldsNumber(measuredText)) {
            prompts.MsgBox(
                QStringLiteral("The meter's resistance reading holds no number. Nothing was changed."),
                Prompts::Buttons::Ok);
            return;
        }
        newValue = FiniteText(measured);
    } else {
        const bool presentArrived = module.Exchange(valueRequest, reply);
        if (!alive())
            return;
        const double present = LeadingNumber(reply.mid(5));
        figures.insert(QStringLiteral("present"), presentArrived ? QJsonValue(present) : QJsonValue());
        if (m.derivation == Derivation::MeterOverEntered) {
            if (!presentArrived) {
                prompts.MsgBox(
                    QStringLiteral("The meter did not report its present TSI ratio. Nothing was changed."),
                    Prompts::Buttons::Ok);
                return;
            }
            // A zero meter voltage would make the new ratio 0, so the user is offered the fixed
            // 0.2 instead.
            if (measured == 0) {
                if (prompts.MsgBox(QLatin1String(kDefaultRatioOffer), Prompts::Buttons::YesNo) !=
                        Prompts::Answer::Yes ||
                    !alive())
                    return;
                newValue = QStringLiteral("0.2");
            } else {
                // For example meter 4.8 V, entered 5.0 V and present 0.25 give 4.8 / 5.0 x 0.25 =
                // 0.24.
                newValue = FiniteText(measured / entered * present);
            }
        } else {
            if (!presentArrived)
                return;
            if (measured == 0) {
                prompts.MsgBox(
                    QStringLiteral("Cannot calculate new ADC factor because the meter's CSV voltage is "
                                   "zero or was not read. Nothing was changed."),
                    Prompts::Buttons::Ok);
                return;
            }
            // For example entered 10.0 V, meter 9.8 V and present 1.000 give about 1.0204.
            newValue = FiniteText(entered / measured * present);
        }
    }
    if (!newValue) {
        // Values from the meter that are not finite must never go back into it.
        prompts.MsgBox(QStringLiteral("The new value could not be calculated. Nothing was changed."),
                       Prompts::Buttons::Ok);
        return;
    }

    // The write's own reply is not checked; the read-back below is what the box and the history
    // show.
    module.Exchange(
        QStringLiteral("S ") + IndexText(m.index) + QLatin1Char(' ') + *newValue + QLatin1Char('\r'), reply);
    if (!alive())
        return;
    const bool readBack = module.Exchange(valueRequest, reply);
    figures.insert(QStringLiteral("written"), *newValue);
    figures.insert(QStringLiteral("read back"),
                   readBack ? QJsonValue(LeadingNumber(reply.mid(5))) : QJsonValue());
    // The figures are recorded whether or not the read-back came, with "read back" null when it
    // did not.
    ServiceVisit::RecordResult(module, QStringLiteral("auto-calibration"), figures);
    if (!alive())
        return;
    auto* box = screen.window()->findChild<QLineEdit*>(QLatin1String(m.box));
    if (!readBack) {
        // Nothing came back: say so rather than show a value the meter never gave.
        if (box)
            box->setText(QLatin1String(m.label) + QStringLiteral("No response"));
        return;
    }
    const double value = LeadingNumber(reply.mid(5));
    if (box)
        box->setText(QLatin1String(m.label) + SignedNumberText(value) + QLatin1String(m.suffix));
    // Only a value actually read back becomes the box's last value.
    screen.setLastValue(QLatin1String(m.box), value);
}
