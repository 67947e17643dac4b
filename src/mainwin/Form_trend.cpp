#include "Form_trend.h"

#include "FormBuilder.h"

#include <QChart>
#include <QChartView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kShortestSpanSeconds = 10;
} // namespace

Form_trend::Form_trend(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form_trend"));
    setWindowTitle(QStringLiteral("Trend"));
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    m_axisX = new QValueAxis(chart);
    m_axisX->setTitleText(QStringLiteral("Time (sec)"));
    m_axisX->setLabelFormat(QStringLiteral("%g"));
    m_axisY = new QValueAxis(chart);
    m_axisY->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(m_axisX, Qt::AlignBottom);
    chart->addAxis(m_axisY, Qt::AlignLeft);
    m_view = new QChartView(chart, this);
    m_view->setObjectName(QStringLiteral("Chart_trend"));
    m_view->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(FormBuilder::ClientSize(kWidthTwips, kHeightTwips));
}

QChart* Form_trend::chart() const {
    return m_view->chart();
}

void Form_trend::begin(const QStringList& names) {
    for (QLineSeries* line : std::as_const(m_lines)) {
        chart()->removeSeries(line);
        delete line;
    }
    m_lines.clear();
    m_latest = 0;
    for (const QString& name : names) {
        auto* line = new QLineSeries;
        line->setName(name);
        chart()->addSeries(line);
        line->attachAxis(m_axisX);
        line->attachAxis(m_axisY);
        m_lines.append(line);
    }
    for (QLegendMarker* marker : chart()->legend()->markers()) {
        connect(marker, &QLegendMarker::clicked, this, [this, marker] {
            QAbstractSeries* line = marker->series();
            line->setVisible(!line->isVisible());
            // The marker stays, dimmed, so that the line can be brought back.
            marker->setVisible(true);
            QColor label = marker->labelBrush().color();
            label.setAlphaF(line->isVisible() ? 1.0 : 0.4);
            marker->setLabelBrush(label);
            fitAxes();
        });
    }
    fitAxes();
}

void Form_trend::addSample(double elapsed, const QList<WorkbookCell>& values) {
    m_latest = elapsed;
    const double oldest = elapsed - kSpanSeconds;
    for (int i = 0; i < m_lines.size() && i < values.size(); ++i) {
        QLineSeries* line = m_lines.at(i);
        if (const double* number = std::get_if<double>(&values.at(i)); number && std::isfinite(*number))
            line->append(elapsed, *number);
        int old = 0;
        while (old < line->count() && line->at(old).x() < oldest)
            ++old;
        if (old > 0)
            line->removePoints(0, old);
    }
    fitAxes();
}

void Form_trend::fitAxes() {
    const double last = std::max(m_latest, kShortestSpanSeconds);
    m_axisX->setRange(std::max(0.0, last - kSpanSeconds), last);
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (const QLineSeries* line : std::as_const(m_lines)) {
        if (!line->isVisible())
            continue;
        for (const QPointF& point : line->points()) {
            low = std::min(low, point.y());
            high = std::max(high, point.y());
        }
    }
    if (low > high) {
        m_axisY->setRange(0, 1);
        return;
    }
    // A flat line sits in the middle of the plot rather than on its edge.
    const double margin = high > low ? (high - low) * 0.05 : std::max(std::abs(high) * 0.05, 0.5);
    m_axisY->setRange(low - margin, high + margin);
}
