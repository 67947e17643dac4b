#pragma once

#include <QString>

class Module1;
class QWidget;

// What the edit handlers and the selection lists of the configuration screen need from the screen
// itself. Form_unit_select implements it.
class ConfigScreen {
public:
    virtual ~ConfigScreen() = default;

    virtual Module1& module() = 0;
    // The screen's window; its controls carry their design names as objectName.
    virtual QWidget* window() = 0;

    virtual void UpdateCfgScreen() = 0;
    virtual void ReadFrequencyOutput() = 0;
    // The pause on Timer_cal.
    virtual void CalPause(int ms) = 0;

    // The copy of the last value read or written for a numeric box, by the box's design name.
    virtual double lastValue(const QString& box) const = 0;
    virtual void setLastValue(const QString& box, double value) = 0;

    // False once the screen has been closed; code returning from a wait checks it before touching
    // any control.
    virtual bool isOpen() const = 0;
};
