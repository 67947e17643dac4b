#pragma once

#include "PlotData.h"
#include "PlotLayout.h"

#include <QWidget>

// Shows a plot on a white ground. A click on a legend entry hides its line, or shows it again.
class PlotView : public QWidget {
    Q_OBJECT
public:
    explicit PlotView(QWidget* parent = nullptr);

    const PlotData& data() const { return m_data; }
    // Changes made through it show at the next paint; call update() after them.
    PlotData& data() { return m_data; }
    void setData(const PlotData& data);
    void setSeriesVisible(int series, bool visible);

    // The plot as laid out at the present size.
    PlotLayout layOut() const;

signals:
    void seriesVisibilityChanged(int series, bool visible);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    PlotData m_data;
};
