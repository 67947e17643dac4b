#pragma once

#include "FaultPlan.h"
#include "MeterModel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The emulator's control language: one command per line, from standard input or, with two dashes
// in front, from the command line. It sets faults, stores values, shapes the output stages and
// moves and upsets the voltmeter.
class ControlInterpreter {
public:
    using RawSender = std::function<void(const QByteArray&)>;
    // Takes the meter's device away (false) or brings a new one at the same link path (true);
    // returns what went wrong, or the empty text.
    using DeviceHook = std::function<QString(bool plugged)>;

    struct CommandInfo {
        QString word;
        QString arguments; // as shown in the usage text, e.g. "INDEX [COUNT]"
        QString help;
        bool flag; // as a command-line option it takes no value and means "on"
    };

    ControlInterpreter(MeterModel& model, FaultPlan& faults, RawSender sendRaw);

    // Applies one line; returns an empty text when it was understood, else what is wrong with it.
    QString execute(const QString& line);
    void setDeviceHook(DeviceHook hook) { m_device = std::move(hook); }

    static const QList<CommandInfo>& commands();
    static QString usage();

private:
    MeterModel& m_model;
    FaultPlan& m_faults;
    RawSender m_sendRaw;
    DeviceHook m_device;
};
