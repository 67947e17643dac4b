#pragma once

#include <QList>
#include <QPointF>
#include <QWidget>

class QChart;
class QLineSeries;
class QValueAxis;

// A plot of one calibration curve: flow velocity against sensor voltage, the points joined in
// their order. Points the meter gave no value for are left out.
class CurvePlot : public QWidget {
    Q_OBJECT
public:
    explicit CurvePlot(const QString& title, QWidget* owner = nullptr);

    // The points as (voltage, flow); redraws the line and fits the axes to it.
    void setPoints(const QList<QPointF>& points);
    QList<QPointF> points() const;

    QChart* chart() const { return m_chart; }

private:
    QChart* m_chart;
    QLineSeries* m_series;
    QValueAxis* m_volts;
    QValueAxis* m_flow;
};
