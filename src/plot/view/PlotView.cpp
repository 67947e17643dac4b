/*
 * Keeps a copy of the plot data, paints it on white and lets a left click on a legend entry toggle
 * that series. The layout for the hit test is made at each click from the present rect and font.
 */
#include "PlotView.h"

#include "PlotPainter.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

PlotView::PlotView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(200, 150);
}

void PlotView::setData(const PlotData& data) {
    m_data = data;
    update();
}

void PlotView::setSeriesVisible(int series, bool visible) {
    // Bad indices and unchanged states return early, so the signal fires only on a real change.
    if (series < 0 || series >= m_data.series.size() || m_data.series.at(series).visible == visible)
        return;
    m_data.series[series].visible = visible;
    update();
    emit seriesVisibilityChanged(series, visible);
}

PlotLayout PlotView::layOut() const {
    return PlotLayout::Make(m_data, rect(), QFontMetricsF(font(), this));
}

void PlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PaintPlot(painter, rect(), m_data);
}

void PlotView::mousePressEvent(QMouseEvent* event) {
    const int series = event->button() == Qt::LeftButton ? layOut().legendAt(event->position()) : -1;
    if (series < 0)
        return QWidget::mousePressEvent(event);
    setSeriesVisible(series, !m_data.series.at(series).visible);
}
