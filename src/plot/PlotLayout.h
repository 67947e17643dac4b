#pragma once

#include "AxisScale.h"
#include "PlotData.h"

#include <QList>
#include <QRectF>

class QFontMetricsF;

// Where a plot's parts go inside a rectangle, in the units of the device it is drawn on.
struct PlotLayout {
    struct LegendEntry {
        int series = 0;
        QRectF box; // the swatch and the name: what a click hits
        QRectF swatch;
        QRectF text;
    };

    QRectF area; // inside the axes
    AxisScale x;
    AxisScale y;
    QRectF title;
    QRectF xTitle;
    QRectF yTitle; // before its quarter turn, centred where it is drawn
    QList<LegendEntry> legend;
    double line = 0; // the height of a line of text
    double pen = 1;  // the width of thin lines

    QPointF at(const QPointF& value) const;
    // The series whose legend entry holds position, or -1.
    int legendAt(const QPointF& position) const;

    // The value axis holds the shown lines only, so that hiding a large one brings the others out.
    static PlotLayout Make(const PlotData& data, const QRectF& rect, const QFontMetricsF& metrics);
};
