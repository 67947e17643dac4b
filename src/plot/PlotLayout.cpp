/*
 * Places a plot's parts from the outside in: title and legend come first, as their rows take
 * height from the value axis. That axis's widest label then sets the left edge, and so the width
 * left for the x axis. Tick spacing and margins are counted in lines of text, so the number of
 * ticks follows the font. The result serves both drawing and clicks on the legend.
 */
#include "PlotLayout.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {
// Room between ticks, in lines of text.
constexpr double kXSpacing = 6;
constexpr double kYSpacing = 2.5;
// Legend entries: a swatch two lines long, a gap, the name, then room before the next entry.
constexpr double kSwatch = 2;
constexpr double kSwatchGap = 0.4;
constexpr double kEntryGap = 1.2;
constexpr double kLegendRow = 1.4;

// Only points with both coordinates finite count, so one bad coordinate drops the point from both
// axes.
QList<double> Coordinates(const PlotData& data, bool x) {
    QList<double> values;
    for (const PlotSeries& series : data.series) {
        if (!series.visible)
            continue;
        for (const QPointF& p : series.points)
            if (std::isfinite(p.x()) && std::isfinite(p.y()))
                values.append(x ? p.x() : p.y());
    }
    return values;
}

AxisScale Scale(const PlotData& data, const PlotAxis& axis, bool x, double length, double spacing) {
    return axis.span ? AxisScale::Span(axis.span->first, axis.span->second, length, spacing)
                     : AxisScale::Fit(Coordinates(data, x), length, spacing);
}

double Widest(const QStringList& texts, const QFontMetricsF& metrics) {
    double widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

// Entries left to right, as many to a row as the width takes, each row centred; returns the rows.
int PlaceLegend(PlotLayout& layout, const PlotData& data, const QRectF& rect, const QFontMetricsF& metrics) {
    // Entries are first laid out from zero to learn each row's width, then shifted so each row is
    // centred. An entry that would overflow starts a new row unless its row is still empty, so one
    // wider than rect gets a row to itself.
    const double line = layout.line;
    QList<QList<PlotLayout::LegendEntry>> rows(1);
    QList<double> widths(1, 0);
    for (int i = 0; data.legend && i < data.series.size(); ++i) {
        PlotLayout::LegendEntry entry;
        entry.series = i;
        const double textWidth = metrics.horizontalAdvance(data.series.at(i).name);
        entry.box = QRectF(0, 0, (kSwatch + kSwatchGap) * line + textWidth, line);
        const double needed =
            widths.last() + (rows.last().isEmpty() ? 0 : kEntryGap * line) + entry.box.width();
        if (!rows.last().isEmpty() && needed > rect.width()) {
            rows.append(QList<PlotLayout::LegendEntry>());
            widths.append(0);
        }
        entry.box.moveLeft(widths.last() + (rows.last().isEmpty() ? 0 : kEntryGap * line));
        widths.last() = entry.box.right();
        rows.last().append(entry);
    }
    // No legend asked for, or no series: no rows, and no height taken from the plot.
    if (rows.first().isEmpty())
        return 0;
    double top = rect.bottom() - rows.size() * kLegendRow * line + (kLegendRow - 1) * line / 2;
    for (int r = 0; r < rows.size(); ++r, top += kLegendRow * line) {
        const double left = rect.left() + std::max(0.0, (rect.width() - widths.at(r)) / 2);
        for (PlotLayout::LegendEntry entry : rows.at(r)) {
            entry.box.translate(left, top);
            entry.swatch = QRectF(entry.box.topLeft(), QSizeF(kSwatch * line, line));
            entry.text = entry.box.adjusted((kSwatch + kSwatchGap) * line, 0, 0, 0);
            layout.legend.append(entry);
        }
    }
    return rows.size();
}
} // namespace

// Linear map from values to device points with y turned upward: y.low lands on the area's bottom
// edge.
QPointF PlotLayout::at(const QPointF& value) const {
    return {area.left() + (value.x() - x.low) / (x.high - x.low) * area.width(),
            area.bottom() - (value.y() - y.low) / (y.high - y.low) * area.height()};
}

int PlotLayout::legendAt(const QPointF& position) const {
    for (const LegendEntry& entry : legend)
        if (entry.box.contains(position))
            return entry.series;
    return -1;
}

PlotLayout PlotLayout::Make(const PlotData& data, const QRectF& rect, const QFontMetricsF& metrics) {
    PlotLayout layout;
    const double line = metrics.height();
    layout.line = line;
    // Thin lines widen with the plot: 1 unit up to 600 wide, 2 at 1200.
    layout.pen = std::max(rect.width() / 600, 1.0);
    if (!data.title.isEmpty())
        layout.title = QRectF(rect.left(), rect.top() + line * 0.3, rect.width(), line);
    const int legendRows = PlaceLegend(layout, data, rect, metrics);

    // Top to bottom: title, a half line for the top label, the area, the tick labels, the axis's
    // title, the legend.
    const double top = rect.top() + (data.title.isEmpty() ? 1 : 2) * line;
    double bottom = rect.bottom() - 1.5 * line - legendRows * kLegendRow * line;
    if (!data.x.title.isEmpty())
        bottom -= 1.2 * line;
    // The y scale comes first, as the width of its labels decides where the area starts.
    layout.y = Scale(data, data.y, false, bottom - top, kYSpacing * line);

    // Left to right: the axis's title, the widest tick label, the area, room for half the last
    // label.
    const double left = rect.left() + (data.y.title.isEmpty() ? 0.3 : 1.6) * line +
                        Widest(layout.y.labels, metrics) + 0.5 * line;
    // Labels wider than the room between ticks (long mantissas) take fewer ticks.
    const auto xScale = [&](double width) {
        AxisScale scale = Scale(data, data.x, true, width, kXSpacing * line);
        const double needed = Widest(scale.labels, metrics) + line;
        return needed > kXSpacing * line ? Scale(data, data.x, true, width, needed) : scale;
    };
    double right = rect.right() - 1.5 * line;
    layout.x = xScale(right - left);
    if (!layout.x.labels.isEmpty()) {
        const double half = metrics.horizontalAdvance(layout.x.labels.last()) / 2 + 0.3 * line;
        // If the last tick sits at the right end and half its label overhangs more than the 1.5
        // lines kept, the margin grows to that half and the x scale is refitted.
        if (layout.x.ticks.last() >= layout.x.high - layout.x.step * 1e-9 && half > 1.5 * line) {
            right = rect.right() - half;
            layout.x = xScale(right - left);
        }
    }
    layout.area = QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));
    if (!data.x.title.isEmpty())
        layout.xTitle =
            QRectF(layout.area.left(), layout.area.bottom() + 1.3 * line, layout.area.width(), line);
    if (!data.y.title.isEmpty()) {
        // An unturned box the area's height long and a line tall, centred 0.8 lines in from the
        // left.
        layout.yTitle = QRectF(0, 0, layout.area.height(), line);
        layout.yTitle.moveCenter(QPointF(rect.left() + 0.8 * line, layout.area.center().y()));
    }
    return layout;
}
