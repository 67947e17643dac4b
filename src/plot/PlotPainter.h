#pragma once

#include "PlotData.h"

class QPainter;
class QRectF;

// Draws the plot into rect with the painter's font, in the units of the painter's device: a title,
// the axes with their ticks, labels and titles, one line per shown series and a legend under it all.
// Draws no background.
void PaintPlot(QPainter& painter, const QRectF& rect, const PlotData& data);
