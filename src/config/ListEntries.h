#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The selection lists of the configuration screen: design name, the meter index their code goes to,
// the text shown before a position is set, and the fixed entries. An entry's position (from 0) is
// the code written to the meter and is also the entry's item data.
struct SelectionListEntries {
    QString name;
    int index;
    QString initialText;
    QStringList entries;
};

// All twelve lists, in the order the screen lays them out.
const QList<SelectionListEntries>& AllSelectionLists();

// The list of that design name; a name that is not a list is a programming error.
const SelectionListEntries& SelectionList(const QString& name);

// The simulation switch writes its mask to this index and its on/off action to the control index.
inline constexpr int kSimulationMaskIndex = 100;
inline constexpr int kControlActionIndex = 57;
