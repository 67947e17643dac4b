#pragma once

#include "ProcedureFamily.h"

// The 4-20 mA output calibration of the configuration screen ("Calibrate"): for the flow and then
// the temperature output, the converter counts of the 4 mA and the 20 mA point are moved by a
// secant search until the bench voltmeter on COM2 reads the target voltage across the test
// fixture. The meter is switched to simulation for it and switched back at every end.
class OutputCalibration : public ProcedureFamily {
    Q_OBJECT
public:
    explicit OutputCalibration(ConfigScreen& screen);

private:
    void run();
};
