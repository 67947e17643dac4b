#pragma once

#include <QtGlobal>

// How many times slower than a plain build the programs under test may run: KZ9_TIMING_TOLERANCE,
// which `make sanitize` sets because the sanitizers slow every program down; 1 when unset. Tests
// whose outcome hangs on how fast an exchange ends next to the link's fixed time-outs allow for it.
inline double TimingTolerance() {
    bool ok = false;
    const double factor = qEnvironmentVariable("KZ9_TIMING_TOLERANCE").toDouble(&ok);
    return ok && factor > 1 ? factor : 1;
}
