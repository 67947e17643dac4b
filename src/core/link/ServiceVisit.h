#pragma once

#include "HistoryTypes.h"

#include <QString>

class Module1;
class SettingsStore;

// A visit of the service history: one connection to one meter, from the start-up's read of the
// meter's identity to the farewell. Nothing here touches the link while no history records.
namespace ServiceVisit {

inline constexpr auto kSettingsSection = "History";
inline constexpr auto kTechnicianKey = "Technician";
inline constexpr int kSerialIndex = 34;

// The technician's name kept in the settings; the History window changes it. A visit takes the name
// stored when it begins.
QString Technician(const SettingsStore& settings);
void SetTechnician(SettingsStore& settings, const QString& name);

// What identifies the meter beside its firmware text (model): the serial number, the model name and
// the date of manufacture, each read once; an index that does not answer is left out (the serial
// number empty).
MeterIdentity ReadMeterIdentity(Module1& module, const QString& model);

// The start-up, once the firmware version is read: opens the history, asks the technician's name
// when none is stored, reads the identity and begins the visit (or goes on with the one open for
// the same meter). A meter whose serial number went unread begins it at the first read of that
// index. No history: nothing is asked or read.
void Begin(Module1& module);
// The port came back: the identity is read again, the visit goes on for the same serial number and
// a new one begins for another.
void Reconnected(Module1& module);
// The farewell has gone out: the visit ends.
void End(Module1& module);

// A procedure's result with its figures, in the open visit; nothing while no history records.
void RecordResult(Module1& module, const QString& procedure, const QJsonObject& figures);

} // namespace ServiceVisit
