/*
 * Runs the screen's six maintenance commands from one table. The constructor ties each table
 * entry's button to run, which goes through these steps in order: an access check when the entry
 * needs one, an OK/Cancel confirmation, then one write of the entry's code to index 57 with live
 * readings held off the link. The outcome goes to the service history, and a silent meter is
 * reported. Entries with a pause then flash the wait message for that time, and may refresh the
 * screen afterwards.
 */
#include "MaintenanceCommands.h"

#include "LinkHold.h"
#include "Module1.h"
#include "Prompts.h"
#include "ServiceVisit.h"

#include <array>
#include <optional>

// One table entry. A minimumLevel of 0 means no access check, so accessText is read only when the
// level is above 0.
struct MaintenanceCommand {
    const char* button;
    int code; // the control action written to index 57
    int minimumLevel;
    const char* accessText;
    const char* confirmation;
    int pauseMs;   // after the reply, under the flashing wait message; 0 for none
    bool holdLive; // the live readings stay off the link through the pause and the refresh
    bool refresh;
};

namespace {

// For example, Command_ee_init sends "S 57 140\r", then waits 30000 ms with live readings held,
// then refreshes the screen.
const std::array<MaintenanceCommand, 6> kCommands{{
    {"Command_reset_total", 2, 0, nullptr, "You are about to reset the Total.  OK to proceed?", 0, false,
     false},
    {"Command_clear_maxtemp", 158, 0, nullptr,
     "Total KZ9 switch needs to be held for that operation, press OK when switch is activated", 0, false,
     false},
    {"Command_ee_init", 140, 0, nullptr,
     "Total KZ9 switch needs to be held for that operation. All present data will be lost. Press OK when "
     "switch is activated",
     30000, true, true},
    {"Command_sav_ee", 141, 0, nullptr,
     "Total KZ9 switch needs to be held for that operation. EE database will saved to EE backup region of "
     "chip. Press OK when Total reset switch is activated",
     5000, false, false},
    {"Command_recall_ee", 152, 2, "This function Need Access level 2 to perform",
     "Total KZ9 switch needs to be held for that operation. EE database will be restored from EE backup "
     "region of chip. Current calibration data will be lost. Press OK when Total reset switch is activated",
     5000, false, true},
    {"Command_Set_Database_CRC", 159, 2, "Access level 2 required to perform this action",
     "You are about to re-calculate and set the CRC for critical data.  OK to proceed ?", 0, false, false},
}};

} // namespace

MaintenanceCommands::MaintenanceCommands(ConfigScreen& screen) : ProcedureFamily(screen) {
    // The lambda keeps a reference into the static table, so each button always runs its own
    // entry.
    for (const MaintenanceCommand& command : kCommands)
        connectButton(command.button, [this, &command] { run(command); });
}

void MaintenanceCommands::run(const MaintenanceCommand& command) {
    ConfigScreen& screen = m_screen;
    Module1& module = screen.module();
    Prompts& prompts = module.prompts();
    // The screen can close during any prompt or wait, so alive() is checked after each one before
    // the screen is touched again.
    const ScreenAlive alive(screen, this);

    if (command.minimumLevel > 0 && module.AccessLevel < command.minimumLevel) {
        prompts.MsgBox(QLatin1String(command.accessText), Prompts::Buttons::Ok);
        return;
    }
    if (prompts.MsgBox(QLatin1String(command.confirmation), Prompts::Buttons::OkCancel) !=
            Prompts::Answer::Ok ||
        !alive())
        return;

    // The button's caption, or its design name when the button is not found, names the command in
    // the history origin and in the recorded result.
    const auto* button = screen.window()->findChild<QPushButton*>(QLatin1String(command.button));
    const QString name = button ? button->text() : QLatin1String(command.button);
    QString reply;
    bool answered = false;
    {
        // A live reading nested in the wait would take the reply for its own.
        const LinkHold exchange(module);
        const HistoryOrigin origin(module, SetOrigin::Maintenance, name);
        answered = module.Exchange(QStringLiteral("S 57 %1\r").arg(command.code), reply);
    }
    // The result is recorded whether or not the meter answered, and before the alive check, so it
    // is kept even when the screen has closed.
    ServiceVisit::RecordResult(module, QStringLiteral("maintenance command"),
                               {{QStringLiteral("command"), name},
                                {QStringLiteral("code"), command.code},
                                {QStringLiteral("answered"), answered}});
    if (!alive())
        return;
    if (!answered) {
        prompts.MsgBox(QStringLiteral("No response detected"), Prompts::Buttons::Ok);
        return;
    }
    if (command.pauseMs == 0)
        return;

    // The optional hold lasts until run returns, so for holdLive entries it covers both the pause
    // and the refresh.
    std::optional<LinkHold> held;
    if (command.holdLive)
        held.emplace(module);
    screen.EnableWaitFlashMessage();
    screen.DelayPause(command.pauseMs);
    // When the screen closed during the pause, the flash message is left on and the refresh is
    // skipped.
    if (!alive())
        return;
    screen.DisableWaitFlashMessage();
    if (command.refresh)
        screen.UpdateCfgScreen();
}
