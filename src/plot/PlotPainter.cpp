/*
 * Draws a plot into a rectangle: the layout is worked out once from the painter's font and device.
 * The title, grid and axes, lines and legend are then painted in that order, so lines lie over the
 * grid. The painter's state is saved on entry and restored on return.
 */
#include "PlotPainter.h"

#include "PlotLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace {
const QColor kText(0, 0, 0);
const QColor kGrid(218, 218, 218);
const QColor kAxis(90, 90, 90);
const QColor kHiddenText(160, 160, 160);

// The line in device units. Where many points fall in one column of the device (an hour of samples
// in a few hundred pixels), only the first, lowest, highest and last of each run are kept: the
// drawn line is the same and stays quick to draw.
QPolygonF Polyline(const PlotLayout& layout, const QList<QPointF>& points) {
    // Non-finite points are dropped first; thinning starts only past four points per unit of area
    // width, so 1800 points in a 500-wide area are kept and 2400 are not.
    QPolygonF mapped;
    mapped.reserve(points.size());
    for (const QPointF& p : points)
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            mapped.append(layout.at(p));
    if (mapped.size() <= 4 * layout.area.width())
        return mapped;
    QPolygonF line;
    // A run is consecutive points in one device column; points are taken in their order, so a line
    // that returns to a column starts a new run.
    for (qsizetype start = 0; start < mapped.size();) {
        const double column = std::floor(mapped.at(start).x());
        qsizetype end = start + 1;
        qsizetype lowest = start;
        qsizetype highest = start;
        for (; end < mapped.size() && std::floor(mapped.at(end).x()) == column; ++end) {
            if (mapped.at(end).y() < mapped.at(lowest).y())
                lowest = end;
            if (mapped.at(end).y() > mapped.at(highest).y())
                highest = end;
        }
        // The smallest and largest device y are kept in the order they came, so the line passes
        // them as the samples did. A point equal to the last one kept is not added again, so a
        // one-point run adds it once.
        for (const qsizetype kept : {start, std::min(lowest, highest), std::max(lowest, highest), end - 1})
            if (line.isEmpty() || line.last() != mapped.at(kept))
                line.append(mapped.at(kept));
        start = end;
    }
    return line;
}

void PaintAxes(QPainter& painter, const PlotLayout& layout, const PlotData& data) {
    const double line = layout.line;
    const QRectF& area = layout.area;
    for (int i = 0; i < layout.x.ticks.size(); ++i) {
        // Each label box is eight lines wide, centred on its tick, a quarter line below the area.
        const double x = layout.at({layout.x.ticks.at(i), layout.y.low}).x();
        painter.setPen(QPen(kGrid, layout.pen));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter.setPen(kText);
        painter.drawText(QRectF(x - 4 * line, area.bottom() + 0.25 * line, 8 * line, line), Qt::AlignHCenter,
                         layout.x.labels.at(i));
    }
    for (int i = 0; i < layout.y.ticks.size(); ++i) {
        const double y = layout.at({layout.x.low, layout.y.ticks.at(i)}).y();
        painter.setPen(QPen(kGrid, layout.pen));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(kText);
        // Right-aligned in a box that ends 0.4 lines left of the area.
        painter.drawText(QRectF(area.left() - 20 * line, y - line / 2, 19.6 * line, line),
                         Qt::AlignRight | Qt::AlignVCenter, layout.y.labels.at(i));
    }
    painter.setPen(QPen(kAxis, layout.pen));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    painter.setPen(kText);
    painter.drawText(layout.xTitle, Qt::AlignHCenter, data.x.title);
    if (!data.y.title.isEmpty()) {
        painter.save();
        // Turned a quarter to the left about the box's centre, so the title reads upward; the box
        // is moved onto the origin to match.
        painter.translate(layout.yTitle.center());
        painter.rotate(-90);
        painter.drawText(layout.yTitle.translated(-layout.yTitle.center()), Qt::AlignCenter, data.y.title);
        painter.restore();
    }
}

void PaintSeries(QPainter& painter, const PlotLayout& layout, const PlotData& data) {
    painter.save();
    // The clip reaches one pen beyond the area, half a line's width, so a line along the border
    // keeps its full width while anything past a fixed span is cut.
    painter.setClipRect(layout.area.adjusted(-layout.pen, -layout.pen, layout.pen, layout.pen));
    for (int i = 0; i < data.series.size(); ++i) {
        const PlotSeries& series = data.series.at(i);
        if (!series.visible)
            continue;
        const QColor colour = data.colour(i);
        painter.setPen(QPen(colour, 2 * layout.pen, series.style, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        const QPolygonF line = Polyline(layout, series.points);
        painter.drawPolyline(line);
        // A line of one point (a run's first sample) still shows where it is.
        if (!series.markers && line.size() == 1)
            painter.drawPoint(line.first());
        if (!series.markers)
            continue;
        // Dots are three pens in radius, drawn at the kept points only.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        for (const QPointF& p : line)
            painter.drawEllipse(p, 3 * layout.pen, 3 * layout.pen);
    }
    painter.restore();
}

// A hidden line's entry stays, faded, so that a click brings the line back.
void PaintLegend(QPainter& painter, const PlotLayout& layout, const PlotData& data) {
    for (const PlotLayout::LegendEntry& entry : layout.legend) {
        const PlotSeries& series = data.series.at(entry.series);
        QColor colour = data.colour(entry.series);
        if (!series.visible)
            colour.setAlphaF(0.25);
        const double y = entry.swatch.center().y();
        // The swatch repeats the line's style across its middle, flat-capped so it ends at the
        // swatch's edges.
        painter.setPen(QPen(colour, 2 * layout.pen, series.style, Qt::FlatCap));
        painter.drawLine(QPointF(entry.swatch.left(), y), QPointF(entry.swatch.right(), y));
        if (series.markers) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(entry.swatch.center(), 3 * layout.pen, 3 * layout.pen);
        }
        painter.setPen(series.visible ? kText : kHiddenText);
        painter.drawText(entry.text, Qt::AlignLeft | Qt::AlignVCenter, series.name);
    }
}
} // namespace

void PaintPlot(QPainter& painter, const QRectF& rect, const PlotData& data) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Metrics for the painter's device put the layout in that device's units, whether screen
    // pixels or printer dots.
    const PlotLayout layout = PlotLayout::Make(data, rect, QFontMetricsF(painter.font(), painter.device()));
    if (!data.title.isEmpty()) {
        QFont bold = painter.font();
        bold.setBold(true);
        // A nested save keeps the bold font to the title.
        painter.save();
        painter.setFont(bold);
        painter.setPen(kText);
        painter.drawText(layout.title, Qt::AlignHCenter, data.title);
        painter.restore();
    }
    PaintAxes(painter, layout, data);
    PaintSeries(painter, layout, data);
    PaintLegend(painter, layout, data);
    painter.restore();
}
