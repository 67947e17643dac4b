#pragma once

#include "ProcedureFamily.h"

struct ZeroCheckMode;

// The zero check of "KZ9 Vs" meters, Set and Verify: the meter's stabilisation wait, then its
// measurement, followed by polling its timers; the pressed button's caption carries the progress
// and then the result.
class ZeroCheckRun : public ProcedureFamily {
    Q_OBJECT
public:
    explicit ZeroCheckRun(ConfigScreen& screen);

private:
    void run(const ZeroCheckMode& mode);
};
