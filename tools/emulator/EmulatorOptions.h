#pragma once

#include "ParameterCatalogue.h"

#include <QString>
#include <QStringList>

class QCoreApplication;

struct EmulatorOptions {
    MeterVariant variant = MeterVariant::Base;
    bool paced = true;
    bool modem = false;
    bool voltmeter = false;
    QString logPath;
    QString timingPath;
    QString voltmeterLogPath;
    QString voltmeterLinkPath;
    QString linkPath;
    QStringList controlLines; // the control commands given as options, to apply before serving

    // Parses the command line; prints the usage text and exits on --help or a mistake.
    static EmulatorOptions parse(const QCoreApplication& app);
};
