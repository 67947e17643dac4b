#include "CurvePlot.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace {
// The axes' span when there is at most one distinct value on them.
void FitAxis(QValueAxis* axis, double low, double high) {
    if (!(high > low)) {
        low -= 1;
        high += 1;
    }
    axis->setRange(low, high);
    axis->applyNiceNumbers();
}
} // namespace

CurvePlot::CurvePlot(const QString& title, QWidget* owner)
    : QWidget(owner), m_chart(new QChart), m_series(new QLineSeries), m_volts(new QValueAxis),
      m_flow(new QValueAxis) {
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("CurvePlot"));
    setWindowTitle(title + QStringLiteral(" - plot"));
    m_series->setPointsVisible(true);
    m_chart->addSeries(m_series);
    m_chart->legend()->hide();
    m_chart->setTitle(title);
    m_volts->setTitleText(QStringLiteral("CSV voltage [V]"));
    m_volts->setLabelFormat(QStringLiteral("%.2f"));
    m_flow->setTitleText(QStringLiteral("Flow velocity [m/hr]"));
    m_flow->setLabelFormat(QStringLiteral("%.0f"));
    m_chart->addAxis(m_volts, Qt::AlignBottom);
    m_chart->addAxis(m_flow, Qt::AlignLeft);
    m_series->attachAxis(m_volts);
    m_series->attachAxis(m_flow);

    auto* view = new QChartView(m_chart);
    view->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    resize(560, 420);
}

void CurvePlot::setPoints(const QList<QPointF>& points) {
    m_series->replace(points);
    if (points.isEmpty())
        return;
    const auto [minX, maxX] =
        std::minmax_element(points.begin(), points.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    const auto [minY, maxY] =
        std::minmax_element(points.begin(), points.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
    FitAxis(m_volts, minX->x(), maxX->x());
    FitAxis(m_flow, minY->y(), maxY->y());
}

QList<QPointF> CurvePlot::points() const {
    return m_series->points();
}
