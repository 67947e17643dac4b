#pragma once

#include "ParameterCatalogue.h"

#include <QString>
#include <QStringList>

#include <optional>

class QCoreApplication;

struct EmulatorOptions {
    MeterVariant variant = MeterVariant::Base;
    bool paced = true;
    bool modem = false;
    bool voltmeter = false;
    QString logPath;
    QString voltmeterLogPath;
    QString voltmeterLinkPath;
    QString linkPath;
    QStringList controlLines; // the control commands given as options, to apply before serving
    // Random faults for a long run: the seed, the chance of a fault on each reply, the file that
    // notes each fault, and the mean time between two outages of the device (0: none).
    std::optional<quint32> randomSeed;
    double faultChance = 0.05;
    QString faultLogPath;
    int outageMeanMs = 150000;

    // Parses the command line; prints the usage text and exits on --help or a mistake.
    static EmulatorOptions parse(const QCoreApplication& app);
};
