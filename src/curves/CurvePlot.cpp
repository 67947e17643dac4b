/*
 * Builds a separate plot window holding one marked series named after the curve; setPoints swaps
 * that series' points and repaints.
 */
#include "CurvePlot.h"

CurvePlot::CurvePlot(const QString& title, QWidget* owner) : PlotView(owner) {
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("CurvePlot"));
    setWindowTitle(title + QStringLiteral(" - plot"));
    PlotData plot;
    plot.title = title;
    plot.x.title = QStringLiteral("CSV voltage [V]");
    plot.y.title = QStringLiteral("Flow velocity [m/hr]");
    // One line needs no legend.
    plot.legend = false;
    // setPoints and points() both read series.first(), so this single series has to be added
    // before either is called.
    plot.series.append({.name = title, .markers = true});
    setData(plot);
    resize(560, 420);
}

void CurvePlot::setPoints(const QList<QPointF>& points) {
    data().series.first().points = points;
    update();
}

QList<QPointF> CurvePlot::points() const {
    return data().series.first().points;
}
