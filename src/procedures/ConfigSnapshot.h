#pragma once

#include "HistoryTypes.h"

#include <QList>
#include <QString>

#include <functional>

class Module1;
class QWidget;

// The configuration indexes of the configuration file read from the meter: by "Save cfg to file"
// into the file, and into a snapshot of the service history's visit ("Record as found", "Record as
// left").

// A reply as a snapshot keeps it: the value, or none where the meter did not answer.
SnapshotLine SnapshotLineOf(int index, bool answered, const QString& reply);

// Reads the configuration file's indexes into a snapshot of the open visit, the link held, with a
// progress bar in a window of its own over parent; its Cancel, the program's Exit or stillWanted()
// turning false stops the reading and nothing is recorded. Returns the snapshot's record number;
// 0 when nothing was recorded (no history, no visit open, stopped, or the history failed). Run it as
// an activity of the main window, so that the live scan stays off the link meanwhile.
qint64 RecordConfigSnapshot(Module1& module, SnapshotKind kind, QWidget* parent,
                            const std::function<bool()>& stillWanted = {});
inline qint64 RecordAsFound(Module1& module, QWidget* parent, const std::function<bool()>& stillWanted = {}) {
    return RecordConfigSnapshot(module, SnapshotKind::AsFound, parent, stillWanted);
}
inline qint64 RecordAsLeft(Module1& module, QWidget* parent, const std::function<bool()>& stillWanted = {}) {
    return RecordConfigSnapshot(module, SnapshotKind::AsLeft, parent, stillWanted);
}

// The first opening of the configuration screen in a visit offers to record the meter as found
// (OK/Cancel); not again in that visit, nor once it has an as-found snapshot.
void OfferAsFound(Module1& module, QWidget* parent, const std::function<bool()>& stillWanted);
inline constexpr auto kAsFoundOffer =
    "Record the meter's configuration as found, before anything is changed, in its service history?";
