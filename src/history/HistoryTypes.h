#pragma once

#include "PasswordIndexes.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// What the history keeps, as the tool hands it in and reads it back. Enumerations are stored as
// their texts, so the file stays readable with any SQLite tool.

// What made a set request.
enum class SetOrigin : quint8 {
    Edit,              // a setting or parameter typed in
    List,              // a choice from a list
    Curve,             // a calibration curve point or temperature
    Rs485,             // the RS485 window
    Recall,            // a configuration file written back (detail: the file's name)
    Maintenance,       // a maintenance command
    ZeroCheck,         // the zero check
    AutoCalibration,   // the sensor auto-calibration
    OutputCalibration, // the 4-20 mA calibration
    Login,             // the access password
    Farewell,          // the access level closed on leaving
    Unattributed,      // sent by a flow that does not name itself
};

// How a set request ended.
enum class SetOutcome : quint8 {
    Accepted,        // answered, and the read-back (when one was made) matches
    ReadBackDiffers, // the meter holds another value than the one written
    NoReply,         // the meter did not answer
    Refused,         // the link did not send it
    Sent,            // sent; what followed it is in its follow-ups, if the tool lived to record one
};

enum class SnapshotKind : quint8 { AsFound, AsLeft, SavedToFile };

QString OriginText(SetOrigin origin);
QString OutcomeText(SetOutcome outcome);
QString SnapshotKindText(SnapshotKind kind);
std::optional<SetOrigin> OriginFromText(const QString& text);
std::optional<SetOutcome> OutcomeFromText(const QString& text);
std::optional<SnapshotKind> SnapshotKindFromText(const QString& text);

// What the history keeps in place of a password's value (IsPasswordIndex).
inline constexpr auto kPasswordMask = "****";

// A meter as the start-up reads it.
struct MeterIdentity {
    QString serial;    // index 34
    QString model;     // the firmware text (index 23)
    QJsonObject other; // whatever else identifies it, by name
};

// What a visit starts with: the meter and who works on it, with what.
struct VisitStart {
    MeterIdentity meter;
    QString toolVersion;
    QString port;
    QString technician;
};

// One set request that left the link, or that the link refused.
struct SetRecord {
    int index = -1;
    QString name; // the parameter's name
    // The value held before; none given: the last value read for the index in this visit, if any.
    std::optional<QString> before;
    QString written;
    std::optional<QString> readBack; // none when the flow read nothing back
    SetOutcome outcome = SetOutcome::Accepted;
    SetOrigin origin = SetOrigin::Edit;
    QString originDetail; // the file's name of a recall, the command of a maintenance step
};

// What became of a set recorded as sent: the meter's answer to it, or the flow's later read of its
// index. Appended on its own, so that the set stays recorded whatever happens after it left.
struct SetFollowUp {
    qint64 set = 0; // the set record's number
    int index = -1; // the set's index, for the password mask
    SetOutcome outcome = SetOutcome::Accepted;
    std::optional<QString> readBack; // none when the meter gave no value
};

struct SnapshotLine {
    int index = -1;
    std::optional<QString> value; // none where the meter did not answer
    bool operator==(const SnapshotLine&) const = default;
};
