#pragma once

#include "PlotView.h"

#include <QList>
#include <QPointF>

// A plot of one calibration curve: flow velocity against sensor voltage, the points joined in
// their order. Points the meter gave no value for are left out.
class CurvePlot : public PlotView {
    Q_OBJECT
public:
    explicit CurvePlot(const QString& title, QWidget* owner = nullptr);

    // The points as (voltage, flow); redraws the line and fits the axes to it.
    void setPoints(const QList<QPointF>& points);
    QList<QPointF> points() const;
};
