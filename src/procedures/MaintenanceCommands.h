#pragma once

#include "ProcedureFamily.h"

struct MaintenanceCommand;

// The maintenance commands of the configuration screen as one family: reset the total, clear the
// maximum temperature, the EE database actions and the checksum. Each is an optional access check,
// a confirmation, one control action on index 57 and its after-reply step.
class MaintenanceCommands : public ProcedureFamily {
    Q_OBJECT
public:
    explicit MaintenanceCommands(ConfigScreen& screen);

private:
    void run(const MaintenanceCommand& command);
};
