#pragma once

#include <QString>

#include <functional>
#include <optional>

class Module1;

// The link steps of start-up and shutdown: opening the meter port, dialling through a modem,
// reading the firmware version, and the farewell at exit.
namespace MeterConnection {

inline constexpr auto kMeterSettings = "9600,n,8,1";
inline constexpr auto kDefaultPhoneNumber = "5550100";

// Closes the port if open, sets it up for a direct line and opens it; false when it could not be
// opened (the link then fails every exchange as a time-out).
bool OpenMeterPort(Module1& module);

// What the user sees of a dial and how it is given up (the port choice window, or a terminal).
struct DialView {
    std::function<void(const QString&)> show; // what the dial is doing now
    std::function<bool()> cancelled;          // true once the user gave up the dial
};

// Asks for the number, sends "ATDT" and waits for "CONNECT" or the view's cancel; a cancelled dial
// is aborted and the modem hung up. True when connected.
bool DialModem(Module1& module, const DialView& view);

// "R 023": the reply from its 5th character, without its last character; nothing when the meter
// does not answer.
std::optional<QString> ReadFirmwareText(Module1& module);
// FirmwareVersion := ReadFirmwareText; unchanged when the meter does not answer.
bool ReadFirmwareVersion(Module1& module);

// "S 024 <password>", then "R 017" for the level granted, kept in AccessLevel. The level (0: the
// password was refused), or nothing when the meter did not answer; a level that may have been
// granted unread is then closed. The password's text is wiped either way.
std::optional<int> LogIn(Module1& module, QString& password);

// "S 24 ?" (settled): the meter closes whatever access level it granted.
void CloseAccessLevel(Module1& module);

// The farewell steps of a procedure still running, CloseAccessLevel, "ATH" through a modem, then
// the port is closed and the service history's visit ends. Runs after StopActivities too.
void SendFarewell(Module1& module);

} // namespace MeterConnection
