#pragma once

// What a flow unit code means to the meter: the factor from normal cubic metres per hour, whether
// the unit is a mass (then the gas density joins the factor), the seconds of its time base (the
// total integrates over it) and the factor of its velocity unit from metres per second.
struct FlowUnit {
    double perNormalCubicMetreHour;
    bool mass;
    double timeBaseSeconds;
    double velocityPerMetreSecond;
};

// Codes 0 to 21; any other code reads as NM3/H.
const FlowUnit& FlowUnitOf(int code);
