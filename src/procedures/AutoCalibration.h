#pragma once

#include "ProcedureFamily.h"

struct AutoCalibrationMember;

// The sensor auto-calibration of the configuration screen as one family: the TSI ratio and the ADC
// factor from a voltage the user measured, and the two resistance points of the temperature
// calibration from the resistance the meter measures now. Each writes one value and shows the
// value read back in its box.
class AutoCalibration : public ProcedureFamily {
    Q_OBJECT
public:
    explicit AutoCalibration(ConfigScreen& screen);

private:
    void run(const AutoCalibrationMember& member);
};
