#pragma once

#include "Workbook.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class PlotView;
struct PlotSeries;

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

    PlotView* view() const { return m_view; }
    const QList<PlotSeries>& lines() const;

    static constexpr int kWidthTwips = 9600;
    static constexpr int kHeightTwips = 6000;

private:
    void showSpan();

    PlotView* m_view;
    double m_latest = 0;
};
