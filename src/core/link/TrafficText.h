#pragma once

#include "LinkRecorder.h"

#include <QString>

// The record's entries as the traffic window shows them and as they are copied and saved.
namespace TrafficText {

// CR and LF as <CR> and <LF>, every other byte outside printable ASCII as \xNN; "<" and "\" are
// written as \xNN too, so that no text received can pass for a marker.
QString Visible(const QString& bytes);

// Wall clock time of day to the millisecond.
QString Time(qint64 atMs);
// "TX" for a line sent, "RX" for one received, "--" for an event.
QString Direction(TrafficEntry::Kind kind);
// The line as sent or received, visible; for an event, what it concerns (a refused request).
QString Line(const TrafficEntry& entry);
// The time from the request to its reply, "28.4 ms"; empty for other entries.
QString ReplyTime(const TrafficEntry& entry);
QString Note(TrafficNote note);
// The entry's note, with the count of the requests it stands for when more than one.
QString Note(const TrafficEntry& entry);

// The whole entry on one line: time, direction, line, reply time and note, two blanks apart, empty
// fields left out.
QString Whole(const TrafficEntry& entry);

} // namespace TrafficText
