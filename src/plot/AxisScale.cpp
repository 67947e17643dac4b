/*
 * Chooses an axis's range and a tick step of 1, 2 or 5 times a power of ten. Fit pads a range of
 * zero width and picks the step for the intervals the length allows. It then widens the step until
 * the values, rounded out to whole steps, fit; Span keeps the given ends. AddTicks labels each
 * whole multiple of the step between two counts.
 */
#include "AxisScale.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {
// Slack for steps that do not divide a value exactly in binary (0.3 / 0.1).
constexpr double kSlack = 1e-9;
// Rounds wider than this give up: the values are beyond what a step can cut.
constexpr int kMaxWidenings = 64;

// Length 300 and spacing 40 give 7 intervals; no spacing, or one beyond the length, gives 1.
int Intervals(double length, double spacing) {
    return spacing > 0 && length > spacing ? int(length / spacing) : 1;
}

// The smallest of 1, 2, 5 or 10 times the power of ten below rough that reaches it: 0.23 has power
// 0.1 and gives 0.5.
double NiceStep(double rough) {
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough * (1 - kSlack))
            return factor * power;
    return 10 * power;
}

// Fixed decimals for ordinary numbers; a mantissa and exponent for very large or small ones, with as
// many digits as tell the ticks apart.
QString Label(double value, double step, double largest) {
    const int stepPower = int(std::floor(std::log10(step) + kSlack));
    if (largest >= 1e7 || stepPower < -4) {
        const int valuePower = largest > 0 ? int(std::floor(std::log10(largest) + kSlack)) : stepPower;
        return QString::number(value, 'e', std::clamp(valuePower - stepPower, 0, 15));
    }
    return QString::number(value, 'f', std::max(0, -stepPower));
}

void AddTicks(AxisScale& scale, double first, double last) {
    const double largest = std::max(std::abs(scale.low), std::abs(scale.high));
    for (double k = first; k <= last; ++k) {
        double value = k * scale.step;
        // No "-0" where a product lands beside zero.
        if (std::abs(value) < scale.step * kSlack)
            value = 0;
        scale.ticks.append(value);
        scale.labels.append(Label(value, scale.step, largest));
    }
}
} // namespace

AxisScale AxisScale::Fit(const QList<double>& values, double length, double spacing) {
    double low = 0;
    double high = 1;
    bool any = false;
    for (const double value : values) {
        if (!std::isfinite(value))
            continue;
        low = any ? std::min(low, value) : value;
        high = any ? std::max(high, value) : value;
        any = true;
    }
    const double largest = std::max(std::abs(low), std::abs(high));
    // Equal values get a tenth of their size on each side: 5 becomes 4.5 to 5.5, and 0 becomes -1
    // to 1.
    if (high - low <= largest * 1e-12) {
        const double room = largest > 0 ? largest * 0.1 : 1.0;
        low -= room;
        high += room;
    }
    const int intervals = Intervals(length, spacing);
    AxisScale scale;
    scale.step = NiceStep((high - low) / intervals);
    double first = 0;
    double last = 0;
    // Rounding out can need more intervals than allowed: 0.9 to 2.1 with 2 intervals gives step 1
    // and 0 to 3, so the step grows to 2 and the range is 0 to 4.
    for (int widening = 0; widening < kMaxWidenings; ++widening) {
        first = std::floor(low / scale.step + kSlack);
        last = std::ceil(high / scale.step - kSlack);
        if (last - first <= intervals)
            break;
        scale.step = NiceStep(scale.step * 1.5);
    }
    scale.low = first * scale.step;
    scale.high = last * scale.step;
    AddTicks(scale, first, last);
    return scale;
}

AxisScale AxisScale::Span(double low, double high, double length, double spacing) {
    // Ends that are not finite or not rising are fitted as two values instead.
    if (!std::isfinite(low) || !std::isfinite(high) || !(high > low))
        return Fit({low, high}, length, spacing);
    AxisScale scale;
    scale.low = low;
    scale.high = high;
    scale.step = NiceStep((high - low) / Intervals(length, spacing));
    AddTicks(scale, std::ceil(low / scale.step - kSlack), std::floor(high / scale.step + kSlack));
    return scale;
}
