#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

#include <optional>
#include <utility>

// One line of a plot: its points joined in their order. A point with a coordinate that is no finite
// number is left out.
struct PlotSeries {
    QString name;
    QList<QPointF> points;
    QColor colour; // invalid: the palette's colour for the line's place
    Qt::PenStyle style = Qt::SolidLine;
    bool markers = false; // each point drawn as a dot
    bool visible = true;
};

struct PlotAxis {
    QString title;
    // A fixed range with ticks inside it; without one the axis holds the shown lines, widened to
    // whole ticks.
    std::optional<std::pair<double, double>> span;
};

struct PlotData {
    QString title;
    PlotAxis x;
    PlotAxis y;
    QList<PlotSeries> series;
    bool legend = true;

    QColor colour(int series) const;
};
