#include "SelectionLists.h"

#include "ConfigScreen.h"
#include "ListEntries.h"
#include "Module1.h"
#include "NumberText.h"
#include "UnitTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

namespace {

enum class After {
    Nothing,
    UnitCodes,   // re-read the unit codes, follow the meter's code, refresh
    Refresh,     // refresh the screen
    HeldRefresh, // refresh, the live readings held meanwhile
    GasCurve,    // let the meter switch curves, then refresh, the live readings held meanwhile
    Simulation,  // no common write: the simulation switch
};

} // namespace

struct ListBehaviour {
    const char* name;
    After after;
    int UnitState::*code = nullptr; // the unit code a unit list follows
};

namespace {

const std::array<ListBehaviour, 12> kLists{{
    {"Combo_flo_unit", After::UnitCodes, &UnitState::FlowUnitCode},
    {"Combo_temp_unit", After::UnitCodes, &UnitState::TempUnitCode},
    {"Combo_press_unit", After::UnitCodes, &UnitState::PressUnitCode},
    {"Combo_dsp1l1", After::Nothing},
    {"Combo_dsp1l2", After::Nothing},
    {"Combo_dsp2l1", After::Nothing},
    {"Combo_dsp2l2", After::Nothing},
    {"Combo_dsp_alt", After::Nothing},
    {"Combo_input_select", After::HeldRefresh},
    {"Combo_output_select", After::Refresh},
    {"Combo_gas_curve_select", After::GasCurve},
    {"Combo_sim", After::Simulation},
}};

struct SimulationBit {
    const char* box;
    int bit;
};
constexpr std::array<SimulationBit, 3> kSimulationBits{{
    {"Check_csv_sim", 1},
    {"Check_flo_sim", 2},
    {"Check_temp_sim", 4},
}};

constexpr int kCurveSwitchPauseMs = 500;

// One raw exchange; the reply is neither checked nor shown.
void Exchange(Module1& module, const QString& request) {
    QString reply;
    module.Exchange(request, reply);
}

// Holds the live readings off until the list's event ends, however it ends.
class ListChangeHold {
public:
    explicit ListChangeHold(Module1& module) : m_module(module) { module.ListChangeBusy = kTrue; }
    ~ListChangeHold() { m_module.ListChangeBusy = kFalse; }
    ListChangeHold(const ListChangeHold&) = delete;
    ListChangeHold& operator=(const ListChangeHold&) = delete;

private:
    Module1& m_module;
};

} // namespace

SelectionLists::SelectionLists(ConfigScreen& screen) : QObject(screen.window()), m_screen(screen) {
    for (const ListBehaviour& list : kLists) {
        if (auto* combo = screen.window()->findChild<QComboBox*>(QLatin1String(list.name)))
            connect(combo, &QComboBox::activated, this,
                    [this, &list](int position) { chosen(list, position); });
    }
}

void SelectionLists::chosen(const ListBehaviour& list, int position) {
    // An emptied list has no code to write.
    if (position < 0)
        return;
    // The event waits while QComboBox is still inside the change that raised it; a screen closed
    // meanwhile must outlive that change.
    const WindowHold window(m_screen);
    const HistoryOrigin origin(m_screen.module(), SetOrigin::List);
    runChosen(list, position);
}

void SelectionLists::runChosen(const ListBehaviour& list, int position) {
    if (list.after == After::Simulation) {
        simulation(position);
        return;
    }
    ConfigScreen& screen = m_screen;
    Module1& module = screen.module();
    const QPointer<QWidget> window(screen.window());
    const ScreenAlive alive(screen, this);

    std::optional<ListChangeHold> hold;
    if (list.after == After::HeldRefresh || list.after == After::GasCurve)
        hold.emplace(module);
    if (list.after == After::GasCurve)
        module.ActiveGasCurve = position;

    const int index = SelectionList(QLatin1String(list.name)).index;
    Exchange(module, QStringLiteral("S %1 ").arg(index) + SignedNumberText(position) + QLatin1Char('\r'));
    if (!alive())
        return;

    switch (list.after) {
    case After::Nothing:
    case After::Simulation:
        return;
    case After::UnitCodes: {
        ReadUnitCodes(module);
        if (!alive())
            return;
        // Follow the code the meter reports; one the list lacks leaves the list where it is.
        const int code = module.units.*list.code;
        auto* combo = window->findChild<QComboBox*>(QLatin1String(list.name));
        if (combo && code >= 0 && code < combo->count())
            combo->setCurrentIndex(code);
        if (!alive())
            return;
        break;
    }
    case After::GasCurve:
        screen.CalPause(kCurveSwitchPauseMs);
        if (!alive())
            return;
        break;
    case After::Refresh:
    case After::HeldRefresh:
        break;
    }
    screen.UpdateCfgScreen();
}

void SelectionLists::simulation(int position) {
    ConfigScreen& screen = m_screen;
    Module1& module = screen.module();
    const QPointer<QWidget> window(screen.window());
    const ScreenAlive alive(screen, this);

    if (position != 1) {
        Exchange(module, QStringLiteral("S %1 4\r").arg(kControlActionIndex));
        return;
    }
    int mask = 0;
    for (const SimulationBit& bit : kSimulationBits) {
        const auto* check = window->findChild<QCheckBox*>(QLatin1String(bit.box));
        if (check && check->isChecked())
            mask += bit.bit;
    }
    Exchange(module, QStringLiteral("S %1 %2\r").arg(kSimulationMaskIndex).arg(mask));
    if (!alive())
        return;
    Exchange(module, QStringLiteral("S %1 3\r").arg(kControlActionIndex));
}
