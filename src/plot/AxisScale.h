#pragma once

#include <QList>
#include <QStringList>

// An axis's range and its ticks: steps of 1, 2 or 5 times a power of ten, each tick with its label.
struct AxisScale {
    double low = 0;
    double high = 1;
    double step = 1;
    QList<double> ticks;
    QStringList labels;

    // Holds every finite value, widened to whole steps; no values give 0 to 1, and a single value
    // sits inside a range around it. At most length / spacing steps.
    static AxisScale Fit(const QList<double>& values, double length, double spacing);
    // Exactly low to high, with ticks at the whole steps inside.
    static AxisScale Span(double low, double high, double length, double spacing);
};
