#pragma once

#include "ConfigFile.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class Module1;

// The configuration file's exchanges with the meter, shared by the configuration screen and the
// command line: the reads of a save, the rows of a compare and the writing of one line of a recall.

inline constexpr int kRecallSettleMs = 500; // after each set request of a recall
inline constexpr int kRecallAttempts = 2;   // set and read back, per line of a recall

// Reads each index with a Transact and hands each its index, whether the meter answered and the
// reply line (empty when none came); each returns false to stop. True when every index was read.
bool ReadConfigIndexes(Module1& module, const QList<int>& indexes,
                       const std::function<bool(int index, bool answered, const QString& reply)>& each);

// One line of a file against the meter's value, as the compare table shows it.
struct CompareRow {
    ConfigLine line; // the file's line
    int index = 0;
    QString name;       // from the parameter table
    QString fileValue;  // as shown: the password masked
    QString meterValue; // as shown; "No response" when the meter did not answer
    bool answered = false;
    bool differs = false;

    // The row of a file line, given the meter's reply to the line's read request.
    static CompareRow Of(const ConfigLine& line, const QString& name, bool answered, const QString& reply);
};

// How the writing of one line of a file ended.
struct LineWritten {
    QString reply;         // the read-back; empty when none came
    bool answered = false; // the read-back came
    bool accepted = false; // the read-back holds the file's value
};

// A line of a file written into the meter as a recall writes it: the set request and its pauses,
// the read-back and the two values compared as numbers, all twice when they differ. Nothing when
// stillWanted() turned false after a wait.
std::optional<LineWritten> WriteConfigLine(Module1& module, const ConfigLine& line,
                                           const std::function<bool()>& stillWanted);
