#pragma once

#include "Workbook.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

// The live trend of a data acquisition: one line per sampled index against the elapsed seconds,
// extended at each sample and kept to the last hour. A click on a name in the legend hides or shows
// its line, and the value axis follows the lines shown.
class Form_trend : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSpanSeconds = 3600;

    explicit Form_trend(QWidget* parent = nullptr);

    // A new run: one empty line per name.
    void begin(const QStringList& names);
    // A value that is no number (a failed read, a text) adds no point to its line.
    void addSample(double elapsed, const QList<WorkbookCell>& values);

    QChart* chart() const;
    const QList<QLineSeries*>& lines() const { return m_lines; }
    QValueAxis* axisX() const { return m_axisX; }
    QValueAxis* axisY() const { return m_axisY; }

    static constexpr int kWidthTwips = 9600;
    static constexpr int kHeightTwips = 6000;

private:
    void fitAxes();

    QChartView* m_view;
    QValueAxis* m_axisX;
    QValueAxis* m_axisY;
    QList<QLineSeries*> m_lines;
    double m_latest = 0;
};
