/*
 * Shows the trend as a PlotView that fills the window. begin replaces the lines with one empty
 * line per name. addSample appends each finite number at the elapsed time and drops points older
 * than kSpanSeconds. showSpan then moves the time axis to end at the latest sample.
 */
#include "Form_trend.h"

#include "FormBuilder.h"
#include "PlotView.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kShortestSpanSeconds = 10;
} // namespace

Form_trend::Form_trend(QWidget* parent) : QWidget(parent), m_view(new PlotView(this)) {
    setObjectName(QStringLiteral("Form_trend"));
    setWindowTitle(QStringLiteral("Trend"));
    m_view->setObjectName(QStringLiteral("Plot_trend"));
    // Only the axis title is set here; begin and addSample change the series and leave the title.
    PlotData plot;
    plot.x.title = QStringLiteral("Time (sec)");
    m_view->setData(plot);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(FormBuilder::ClientSize(kWidthTwips, kHeightTwips));
    showSpan();
}

const QList<PlotSeries>& Form_trend::lines() const {
    return m_view->data().series;
}

void Form_trend::begin(const QStringList& names) {
    QList<PlotSeries>& lines = m_view->data().series;
    lines.clear();
    for (const QString& name : names)
        lines.append({.name = name});
    // Resetting to 0 puts the axis back at 0..10 s for the new run.
    m_latest = 0;
    showSpan();
}

void Form_trend::addSample(double elapsed, const QList<WorkbookCell>& values) {
    m_latest = elapsed;
    // For example, at elapsed 4000 s oldest is 400, so points with x below 400 are dropped. Points
    // are appended in rising time, so everything before the first kept point is older.
    const double oldest = elapsed - kSpanSeconds;
    QList<PlotSeries>& lines = m_view->data().series;
    // Only as many lines as both lists have are updated; the rest are skipped.
    for (int i = 0; i < lines.size() && i < values.size(); ++i) {
        QList<QPointF>& points = lines[i].points;
        if (const double* number = std::get_if<double>(&values.at(i)); number && std::isfinite(*number))
            points.append(QPointF(elapsed, *number));
        const auto kept =
            std::find_if(points.begin(), points.end(), [&](QPointF p) { return p.x() >= oldest; });
        points.erase(points.begin(), kept);
    }
    showSpan();
}

// The time axis shows the last hour, or the run so far, at least a few seconds of it; ticks fall on
// round seconds wherever the window starts.
void Form_trend::showSpan() {
    // For example, m_latest 5 gives 0..10; m_latest 4000 gives 400..4000.
    const double last = std::max(m_latest, kShortestSpanSeconds);
    m_view->data().x.span = {std::max(0.0, last - kSpanSeconds), last};
    m_view->update();
}
