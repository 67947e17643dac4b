#pragma once

#include "HistoryTypes.h"

#include <QString>

#include <functional>

// What the History window asks of the parts of the tool that it does not own. Each may be left
// empty: the buttons that need it are then disabled.
struct HistoryWindowHooks {
    // "Record as found" / "Record as left": reads the meter's configuration indexes into a snapshot
    // of the visit under way. Offered only while a visit is under way (a meter is connected). The
    // reading may wait for the link or another activity: `done` is called once it has ended.
    std::function<void(SnapshotKind kind, std::function<void()> done)> recordSnapshot;
    // The technician's name as the settings keep it, and its change.
    std::function<QString()> technician;
    std::function<void(const QString& name)> setTechnician;
};
