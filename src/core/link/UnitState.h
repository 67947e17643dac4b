#pragma once

#include <QString>
#include <QStringList>

// Unit label tables, the unit codes last read from the meter and the labels they chose. The tables
// are filled once at start-up; codes and labels change only through ReadUnitCodes.
struct UnitState {
    QStringList FlowUnitNames, TotalUnitNames, VelocityUnitNames, AreaUnitNames;
    QStringList TempUnitNames, PressureUnitNames;

    int FlowUnitCode = 0;
    int TempUnitCode = 0;
    int PressUnitCode = 0;

    QString FlowUnitLabel, TotalUnitLabel, VelocityUnitLabel, AreaUnitLabel;
    QString TempUnitLabel, PressureUnitLabel;
};
