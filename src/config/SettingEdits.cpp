#include "SettingEdits.h"

#include "BoxText.h"
#include "ConfigScreen.h"
#include "LinkHold.h"
#include "Module1.h"
#include "NumberEntry.h"
#include "NumberText.h"
#include "Prompts.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// How the typed entry becomes the value of the set request.
enum class Entry {
    Number,   // SignedNumberText of the number at the start of the entry
    Text,     // as typed
    Masked,   // as typed, asked in a masked box
    Diameter, // a pipe diameter; the request carries the area it gives
    Area,     // a pipe area
};

enum class ReadBack {
    Read,          // a separate read request of the same index
    ReadWithBlank, // the same, with a blank before its CR
    SetReply,      // the reply to the set request
    Frequency,     // the screen re-reads the whole frequency group
};

// The value's form in the box.
enum class Shape { Signed, Text, Stars, EightDecimals, TenDecimals };

// The unit after the value (after a blank) or after the prompt. The pipe units follow the choice
// of inches or millimetres made when the edit began.
enum class Unit { None, Flow, Temp, Press, PipeArea, PipeDiameter };

enum class Extra {
    None,
    EchoDiameter,     // the diameter box shows the entry before anything is sent
    DiameterFromArea, // the diameter box follows the area read back
    MaxFlow,          // the value read back is also written as the maximum flow
};

} // namespace

struct SettingEdit {
    const char* box = nullptr;
    bool critical = false;
    const char* confirm = nullptr; // the own confirmation of a member that is not critical
    const char* prompt = nullptr;
    Unit promptUnit = Unit::None;
    const char* title = nullptr; // none: the application's title
    Entry entry = Entry::Number;
    int index = 0;
    int curveTwoIndex = 0; // the index used while curve 2 of a two-curve meter is active
    ReadBack readBack = ReadBack::Read;
    bool cutTen = false;          // the value is at most ten characters from column 6
    const char* target = nullptr; // the box rewritten, when it is not the member's own
    const char* label = nullptr;
    Shape shape = Shape::Signed;
    Unit unit = Unit::None;
    const char* suffix = nullptr;
    Extra extra = Extra::None;
};

namespace {

const char* const kAccessRefusal = "This critical data Need Access level 2 to change";
const char* const kCriticalConfirm =
    "This is a critical calibration data.  Are you sure you want to do change it?";
const char* const kNoResponse = "No response";

// clang-format off
const std::array<SettingEdit, 36> kMembers{{
    {.box = "Text_pipe_id", .confirm = "Changing the pipe id will affect the flow calaculation.  OK to proceed?",
     .prompt = "Enter Pipe Id in ", .promptUnit = Unit::PipeDiameter, .entry = Entry::Diameter, .index = 32,
     .target = "Text_area", .label = "Pipe area=", .shape = Shape::EightDecimals, .unit = Unit::PipeArea,
     .extra = Extra::EchoDiameter},
    {.box = "Text_area", .confirm = "Changing the pipe area will affect the flow calaculation.  OK to proceed?",
     .prompt = "Enter Pipe Area in ", .promptUnit = Unit::PipeArea, .entry = Entry::Area, .index = 32,
     .label = "Pipe area=", .shape = Shape::TenDecimals, .unit = Unit::PipeArea, .extra = Extra::DiameterFromArea},
    {.box = "Text_cutoff", .prompt = "Enter Cutoff in selected flow unit", .index = 29, .label = "Cutoff=",
     .unit = Unit::Flow},
    {.box = "Text_filter", .prompt = "filter (0.01-1.0)", .title = "Flow dampening", .index = 40,
     .label = "Filter="},
    {.box = "Text_density", .prompt = "Enter Gas Density", .index = 43, .label = "Gas Density=",
     .suffix = " Kg/m2"},
    {.box = "Text_serial_nb", .prompt = "Enter Serial Number", .entry = Entry::Text, .index = 34,
     .readBack = ReadBack::SetReply, .cutTen = true, .label = "Serial Nb=", .shape = Shape::Text},
    {.box = "Text_adc_factor", .critical = true, .prompt = "Enter ADC Factor", .index = 47, .label = "AdcF=",
     .shape = Shape::TenDecimals},
    {.box = "Text_tsi_ratio", .critical = true, .prompt = "Enter TSI Ratio", .index = 126,
     .label = "Tsi Ratio="},
    {.box = "Text_R20", .critical = true, .prompt = "Enter R20 value", .index = 127,
     .readBack = ReadBack::SetReply, .label = "R20 =", .suffix = " Ohm"},
    {.box = "Text_Rx", .critical = true, .prompt = "Enter Rx value in ohm", .index = 113,
     .readBack = ReadBack::SetReply, .label = "Rx =", .suffix = " Ohm"},
    {.box = "Text_pswd", .prompt = "Enter new password:", .title = "Password setting", .entry = Entry::Masked,
     .index = 42, .label = "Password=", .shape = Shape::Stars},
    {.box = "Text_ref_temp", .critical = true, .prompt = "Reference Temperature", .index = 37, .cutTen = true,
     .label = "Ref Temp=", .unit = Unit::Temp},
    {.box = "Text_pressure", .critical = true, .prompt = "Enter reference pressure", .index = 35,
     .label = "Pressure ref=", .unit = Unit::Press},
    {.box = "Text_hiflolmt", .prompt = "Enter Hi Flow Alarm", .index = 102, .label = "Hi Flo Alarm=",
     .unit = Unit::Flow},
    {.box = "Text_loflolmt", .prompt = "Enter Lo Flow Alarm", .index = 103, .readBack = ReadBack::SetReply,
     .label = "Lo Flo Alarm=", .unit = Unit::Flow},
    {.box = "Text_hitmplmt", .prompt = "Enter Hi Temp Limit", .index = 104, .label = "Hi Temp Limit=",
     .unit = Unit::Temp},
    {.box = "Text_lotmplmt", .prompt = "Enter Lo Temp Limit", .index = 105, .readBack = ReadBack::SetReply,
     .label = "Lo Temp Limit=", .unit = Unit::Temp},
    {.box = "Text_hitmp", .critical = true, .prompt = "Enter High Temperature point", .index = 111,
     .label = "Hi Temp=", .suffix = " F"},
    {.box = "Text_hires", .critical = true, .prompt = "Enter High resistance point", .index = 109,
     .label = "Hi Res=", .suffix = " Ohm"},
    {.box = "Text_lotmp", .critical = true, .prompt = "Enter Low Temperature point", .index = 112,
     .readBack = ReadBack::SetReply, .label = "Lo Temp=", .suffix = " F"},
    {.box = "Text_lores", .critical = true, .prompt = "Enter Low resistance point", .index = 110,
     .readBack = ReadBack::SetReply, .label = "Lo Res=", .suffix = " Ohm"},
    {.box = "Text_20maFlo", .prompt = "Enter 20 ma value for flow", .index = 25, .curveTwoIndex = 228,
     .label = "20 ma Flo=", .unit = Unit::Flow, .extra = Extra::MaxFlow},
    {.box = "Text_4maFlo", .prompt = "Enter 4 ma value for flow", .index = 26, .curveTwoIndex = 229,
     .label = "4 ma Flo=", .unit = Unit::Flow},
    {.box = "Text_20maflocnt", .critical = true, .prompt = "Enter 20 ma flo count", .index = 49,
     .label = "20 ma cnt="},
    {.box = "Text_4maflocnt", .critical = true, .prompt = "Enter 4 ma flo count", .index = 48,
     .label = "4 ma cnt="},
    {.box = "Text_20matmp", .prompt = "Enter 20 ma value for temperature", .index = 27,
     .readBack = ReadBack::ReadWithBlank, .label = "20 ma Temp=", .unit = Unit::Temp},
    {.box = "Text_4matmp", .prompt = "Enter 4 ma value for temperature", .index = 28, .label = "4 ma Tmp=",
     .unit = Unit::Temp},
    {.box = "Text_20matmpcnt", .critical = true, .prompt = "Enter 20 ma count for temperature", .index = 51,
     .label = "20 ma cnt="},
    {.box = "Text_4matmpcnt", .critical = true, .prompt = "Enter 4 ma count for temperature", .index = 50,
     .label = "4 ma Cnt="},
    {.box = "Text_maxflo", .prompt = "Maximum flow", .index = 44, .label = "Max Flow=", .unit = Unit::Flow},
    {.box = "Text_maxfreq", .prompt = "Enter Max Freq", .index = 30, .readBack = ReadBack::Frequency},
    {.box = "Text_pu", .prompt = "Enter pulse per unit of flow", .index = 114, .readBack = ReadBack::Frequency},
    {.box = "Text_up", .prompt = "Enter unit per pulse of total", .index = 115,
     .readBack = ReadBack::Frequency},
    {.box = "Text_flosim", .prompt = "Enter Flow simulation value:", .title = "Flow Simulation",
     .entry = Entry::Text, .index = 45, .label = "Flo=", .shape = Shape::Text},
    {.box = "Text_temp_sim", .prompt = "Enter Temperature simulation value:", .title = "Temperature Simulation",
     .entry = Entry::Text, .index = 46, .label = "Temp=", .shape = Shape::Text},
    {.box = "Text_csvsim", .prompt = "Enter CSV simulation value:", .title = "CSV Simulation",
     .entry = Entry::Text, .index = 58, .label = "Csv=", .shape = Shape::Text},
}};
// clang-format on

const SettingEdit* FindMember(const QString& box) {
    const auto it = std::find_if(kMembers.begin(), kMembers.end(),
                                 [&](const SettingEdit& m) { return box == QLatin1String(m.box); });
    return it == kMembers.end() ? nullptr : &*it;
}

QString Text(const char* text) {
    return text ? QString::fromLatin1(text) : QString();
}

QString IndexText(int index) {
    return QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0'));
}

// The pipe is measured in inches when the area unit of the present flow unit is square feet.
bool PipeInInches(const UnitState& units) {
    return units.AreaUnitNames.value(units.FlowUnitCode) == QLatin1String("Ft^2");
}

double AreaFromDiameter(double diameter, bool inches) {
    const double metres = diameter / (inches ? 12.0 : 1000.0);
    return metres * metres * kPipeSizePi / 4;
}

double DiameterFromArea(double area, bool inches) {
    return std::sqrt(area * 4 / kPipeSizePi) * (inches ? 12.0 : 1000.0);
}

QString PipeUnit(Unit unit, bool inches) {
    if (unit == Unit::PipeArea)
        return QLatin1String(inches ? "Ft^2" : "M^2");
    if (unit == Unit::PipeDiameter)
        return QLatin1String(inches ? "in" : "mm");
    return {};
}

// A blank and the unit's present label. A unit code the tables lack leaves the unit out: the value
// the meter holds is still worth showing.
QString UnitAfterValue(Unit unit, const UnitState& units, bool inches) {
    switch (unit) {
    case Unit::None:
        return {};
    case Unit::Flow:
        return UnitSuffix(units, UnitPart::Flow).value_or(QString());
    case Unit::Temp:
        return UnitSuffix(units, UnitPart::Temp).value_or(QString());
    case Unit::Press:
        return UnitSuffix(units, UnitPart::Pressure).value_or(QString());
    case Unit::PipeArea:
    case Unit::PipeDiameter:
        return QLatin1Char(' ') + PipeUnit(unit, inches);
    }
    return {};
}

// The value as the set request carries it. Areas always use "." and no grouping: the meter reads
// the request, not the user's regional settings.
QString RequestValue(Entry entry, const QString& typed, bool inches) {
    switch (entry) {
    case Entry::Number:
        return SignedNumberText(LeadingNumber(typed));
    case Entry::Text:
    case Entry::Masked:
        return typed;
    case Entry::Diameter:
        return QString::number(AreaFromDiameter(LeadingNumber(typed), inches), 'f', 10);
    case Entry::Area:
        return QString::number(LeadingNumber(typed), 'f', 10);
    }
    return {};
}

bool IsNumeric(Entry entry) {
    return entry != Entry::Text && entry != Entry::Masked;
}

QString ValueText(Shape shape, const QString& cut, double value) {
    switch (shape) {
    case Shape::Signed:
        return SignedNumberText(value);
    case Shape::Text:
        return cut;
    case Shape::Stars:
        return QString(cut.size(), QLatin1Char('*'));
    case Shape::EightDecimals:
        return QLocale().toString(value, 'f', 8);
    case Shape::TenDecimals:
        return QLocale().toString(value, 'f', 10);
    }
    return {};
}

} // namespace

SettingEdits::SettingEdits(ConfigScreen& screen) : QObject(screen.window()), m_screen(screen) {
    for (const SettingEdit& member : kMembers) {
        if (auto* box = screen.window()->findChild<QLineEdit*>(QLatin1String(member.box))) {
            box->setReadOnly(true);
            box->installEventFilter(this);
        }
    }
}

bool SettingEdits::edit(const QString& box) {
    const SettingEdit* member = FindMember(box);
    if (!member || m_editing)
        return false;
    m_editing = true;
    // The screen, and this object with it, stays until the edit has ended.
    const WindowHold window(m_screen);
    const QPointer<SettingEdits> self(this);
    run(*member);
    if (self) {
        m_editing = false;
        emit editFinished(box);
    }
    return true;
}

namespace {
// Enter or Space on a box with the keyboard focus opens its prompt as a click does; focus alone
// never does, so nothing reaches the meter from moving through the screen with Tab.
bool OpensPrompt(const QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress)
        return static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return !key->isAutoRepeat() && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
           (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space);
}
} // namespace

bool SettingEdits::eventFilter(QObject* watched, QEvent* event) {
    if (!OpensPrompt(event))
        return QObject::eventFilter(watched, event);
    // Run from the event loop rather than inside the event's delivery: the edit waits, and the
    // screen may be gone by the time it ends.
    QMetaObject::invokeMethod(
        this, [this, box = watched->objectName()] { edit(box); }, Qt::QueuedConnection);
    // A key taken here goes no further (Enter would reach the window); a press still focuses the box.
    return event->type() == QEvent::KeyPress;
}

void SettingEdits::run(const SettingEdit& m) {
    // Everything used after a wait is held on the stack: the screen (and this object with it) can
    // be closed by an event that runs while the edit waits.
    ConfigScreen& screen = m_screen;
    Module1& module = screen.module();
    Prompts& prompts = module.prompts();
    const QPointer<QWidget> window(screen.window());
    const ScreenAlive alive(screen, this);
    const auto boxNamed = [&](const char* name) {
        return window->findChild<QLineEdit*>(QLatin1String(name));
    };

    if (m.critical && module.AccessLevel <= 1) {
        prompts.MsgBox(QLatin1String(kAccessRefusal), Prompts::Buttons::Ok);
        return;
    }
    if (const char* confirm = m.critical ? kCriticalConfirm : m.confirm) {
        if (prompts.MsgBox(QLatin1String(confirm), Prompts::Buttons::OkCancel) != Prompts::Answer::Ok ||
            !alive())
            return;
    }

    const bool inches = PipeInInches(module.units);
    const QString prompt = Text(m.prompt) + PipeUnit(m.promptUnit, inches);
    const QString typed = prompts.InputBox(prompt, Text(m.title), {}, m.entry == Entry::Masked);
    if (typed.isEmpty() || !alive())
        return;
    if (IsNumeric(m.entry) && !NumberEntry::Accept(prompts, prompt, typed))
        return;

    const int index =
        m.curveTwoIndex && module.TwoCurveModel && module.ActiveGasCurve == 1 ? m.curveTwoIndex : m.index;
    const QString setRequest = QStringLiteral("S %1 ").arg(IndexText(index)) +
                               RequestValue(m.entry, typed, inches) + QLatin1Char('\r');
    if (Module1::HasEmbeddedControl(setRequest)) {
        // A typed control character would put a second command on the line: refuse, send nothing.
        prompts.Beep();
        return;
    }
    if (m.extra == Extra::EchoDiameter) {
        if (QLineEdit* box = boxNamed("Text_pipe_id"))
            box->setText(QStringLiteral("Pipe Id=") + typed +
                         UnitAfterValue(Unit::PipeDiameter, module.units, inches));
    }

    const LinkHold hold(module);
    const HistoryOrigin origin(module, SetOrigin::Edit);
    QString reply;
    bool answered = module.Exchange(setRequest, reply);
    if (!alive())
        return;
    if (m.readBack == ReadBack::Frequency) {
        screen.ReadFrequencyOutput();
        return;
    }
    if (m.readBack != ReadBack::SetReply) {
        const QString blank = m.readBack == ReadBack::ReadWithBlank ? QStringLiteral(" ") : QString();
        answered =
            module.Exchange(QStringLiteral("R ") + IndexText(index) + blank + QLatin1Char('\r'), reply);
        if (!alive())
            return;
    }

    const char* targetName = m.target ? m.target : m.box;
    QLineEdit* target = boxNamed(targetName);
    if (!answered) {
        // Nothing came back: say so rather than show a value the meter never gave.
        if (target)
            target->setText(Text(m.label) + QLatin1String(kNoResponse));
        return;
    }
    const QString cut = reply.mid(5, m.cutTen ? 10 : -1);
    const double value = LeadingNumber(cut);
    if (target)
        target->setText(Text(m.label) + ValueText(m.shape, cut, value) +
                        UnitAfterValue(m.unit, module.units, inches) + Text(m.suffix));
    if (IsNumeric(m.entry))
        screen.setLastValue(QLatin1String(targetName), value);

    if (m.extra == Extra::DiameterFromArea && value >= 0) {
        // A negative area has no diameter; the diameter box then keeps its text.
        const double diameter = DiameterFromArea(value, inches);
        if (QLineEdit* box = boxNamed("Text_pipe_id"))
            box->setText(QStringLiteral("Pipe ID=") + SignedNumberText(diameter) +
                         UnitAfterValue(Unit::PipeDiameter, module.units, inches));
        screen.setLastValue(QStringLiteral("Text_pipe_id"), diameter);
    } else if (m.extra == Extra::MaxFlow && HoldsNumber(cut)) {
        // The maximum flow follows the 20 mA flow value the meter now holds; a reply without a
        // number must not set it to 0.
        module.Exchange(QStringLiteral("S 044 ") + SignedNumberText(value) + QLatin1Char('\r'), reply);
        if (!alive())
            return;
        const bool read = module.Exchange(QStringLiteral("R 044\r"), reply);
        if (!alive())
            return;
        const double maxFlow = LeadingNumber(reply.mid(5));
        if (QLineEdit* box = boxNamed("Text_maxflo"))
            box->setText(QStringLiteral("Max Flow=") +
                         (read ? SignedNumberText(maxFlow) + UnitAfterValue(Unit::Flow, module.units, inches)
                               : QLatin1String(kNoResponse)));
        if (read)
            screen.setLastValue(QStringLiteral("Text_maxflo"), maxFlow);
    }
}
