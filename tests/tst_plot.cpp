// The plot of the curve window, the trend and the service report: its axes' ranges, ticks and labels
// as a table, a legend click on a real widget, and the report's plot on a PDF page.
#include "AxisScale.h"
#include "PlotView.h"
#include "ReportPlot.h"

#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Minimum on-screen distance between neighbouring ticks handed to AxisScale, so a length of 200
// allows at most 4 intervals, or 5 ticks.
constexpr double kSpacing = 50;

// Grabs the widget as it is drawn now and scans for one pixel that exactly equals the colour.
// Converting to RGB32 makes every pixel an opaque QRgb, so it can be compared directly with
// colour.rgb(); blended edge pixels never match, and only the solid part of a line counts.
bool Shows(PlotView& view, const QColor& colour) {
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] == colour.rgb())
                return true;
    }
    return false;
}
} // namespace

class TestPlot : public QObject {
    Q_OBJECT
private slots:
    void fittedScale_data();
    void fittedScale();
    void spanScale_data();
    void spanScale();
    void xLabelsApart_data();
    void xLabelsApart();
    void legendClickHidesAndShowsLine();
    void reportPlotOnPdfPage();
};

void TestPlot::fittedScale_data() {
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("curve voltages") << QList<double>{0.5, 1.3, 2.5} << 200.0 << 0.5 << 2.5
                                    << QStringList{"0.5", "1.0", "1.5", "2.0", "2.5"};
    // At length 300 the limit is 300 / 50 = 6 intervals; a step of 20000 covers 0 to 108000 in
    // six, so the top rounds up to 120000.
    QTest::newRow("curve flows") << QList<double>{0, 108000} << 300.0 << 0.0 << 120000.0
                                 << QStringList{"0", "20000", "40000", "60000", "80000", "100000", "120000"};
    // At length 100 only 2 intervals fit, so the step grows to 100000 and the top to 200000.
    QTest::newRow("a small plot, fewer ticks")
        << QList<double>{0, 108000} << 100.0 << 0.0 << 200000.0 << QStringList{"0", "100000", "200000"};
    // 20 / 50 rounds down to 0, but the check below still allows one interval.
    QTest::newRow("shorter than one tick")
        << QList<double>{0, 3} << 20.0 << 0.0 << 5.0 << QStringList{"0", "5"};
    // A flat series gets padding so the axis keeps a height; compare the zero and negative cases
    // below, where the padding differs.
    QTest::newRow("flat") << QList<double>{5, 5, 5} << 200.0 << 4.5 << 5.5
                          << QStringList{"4.5", "5.0", "5.5"};
    QTest::newRow("flat at zero") << QList<double>{0, 0} << 200.0 << -1.0 << 1.0
                                  << QStringList{"-1.0", "-0.5", "0.0", "0.5", "1.0"};
    QTest::newRow("flat and negative") << QList<double>{-40, -40} << 200.0 << -44.0 << -36.0
                                       << QStringList{"-44", "-42", "-40", "-38", "-36"};
    QTest::newRow("negative") << QList<double>{-7.3, -2.1} << 250.0 << -8.0 << -2.0
                              << QStringList{"-8", "-6", "-4", "-2"};
    // The label at zero must read 0.0, never -0.0, even when the tick is computed from a negative
    // start.
    QTest::newRow("both signs, no -0")
        << QList<double>{-0.3, 0.7} << 250.0 << -0.5 << 1.0 << QStringList{"-0.5", "0.0", "0.5", "1.0"};
    QTest::newRow("tiny") << QList<double>{1e-9, 3e-9} << 250.0 << 1e-9 << 3e-9
                          << QStringList{"1.0e-09", "1.5e-09", "2.0e-09", "2.5e-09", "3.0e-09"};
    QTest::newRow("huge") << QList<double>{1e12, 3.2e12} << 250.0 << 1e12 << 3.5e12
                          << QStringList{"1.0e+12", "1.5e+12", "2.0e+12", "2.5e+12", "3.0e+12", "3.5e+12"};
    QTest::newRow("large, close together")
        << QList<double>{1e12, 1e12 + 4000} << 200.0 << 1e12 << 1e12 + 4000
        << QStringList{"1.000000000e+12", "1.000000001e+12", "1.000000002e+12", "1.000000003e+12",
                       "1.000000004e+12"};
    QTest::newRow("single point") << QList<double>{12.5} << 200.0 << 11.0 << 14.0
                                  << QStringList{"11", "12", "13", "14"};
    // With no finite value the scale falls back to 0 to 1, the same result as the all-NaN row.
    QTest::newRow("no points") << QList<double>{} << 200.0 << 0.0 << 1.0 << QStringList{"0.0", "0.5", "1.0"};
    QTest::newRow("NaN and infinities ignored") << QList<double>{kNaN, 2, kInf, -kInf, 4} << 200.0 << 2.0
                                                << 4.0 << QStringList{"2.0", "2.5", "3.0", "3.5", "4.0"};
    QTest::newRow("nothing but NaN") << QList<double>{kNaN, kNaN} << 200.0 << 0.0 << 1.0
                                     << QStringList{"0.0", "0.5", "1.0"};
}

void TestPlot::fittedScale() {
    QFETCH(QList<double>, values);
    QFETCH(double, length);
    // Fit chooses low, high and step from the finite values alone, and the table fixes all three.
    const AxisScale scale = AxisScale::Fit(values, length, kSpacing);
    QTEST(scale.low, "low");
    QTEST(scale.high, "high");
    QTEST(scale.labels, "labels");
    // Ticks at the ends, evenly spaced, no more of them than the length takes.
    QCOMPARE(scale.ticks.size(), scale.labels.size());
    QCOMPARE(scale.ticks.first(), scale.low);
    QCOMPARE(scale.ticks.last(), scale.high);
    // The number of intervals may not exceed floor(length / kSpacing), with at least one allowed.
    QVERIFY(scale.ticks.size() - 1 <= std::max(1, int(length / kSpacing)));
    for (int i = 1; i < scale.ticks.size(); ++i)
        QCOMPARE(scale.ticks.at(i) - scale.ticks.at(i - 1), scale.step);
}

void TestPlot::spanScale_data() {
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QStringList>("labels");
    // Span keeps the given ends exactly and places round ticks only inside them: 400 to 4000 at
    // length 300 gets ticks every 1000, starting at 1000 rather than 400.
    QTest::newRow("an hour ending at 4000 s")
        << 400.0 << 4000.0 << 300.0 << 400.0 << 4000.0 << QStringList{"1000", "2000", "3000", "4000"};
    QTest::newRow("a run's first seconds")
        << 0.0 << 10.0 << 300.0 << 0.0 << 10.0 << QStringList{"0", "2", "4", "6", "8", "10"};
    QTest::newRow("no tick at the ends") << 0.25 << 1.1 << 200.0 << 0.25 << 1.1 << QStringList{"0.5", "1.0"};
    // An empty or NaN span cannot be kept as given, so the scale comes from fitting the finite end
    // or ends, as Fit would.
    QTest::newRow("empty span fitted instead")
        << 5.0 << 5.0 << 200.0 << 4.5 << 5.5 << QStringList{"4.5", "5.0", "5.5"};
    QTest::newRow("NaN span fitted instead")
        << kNaN << 3.0 << 200.0 << 2.6 << 3.4 << QStringList{"2.6", "2.8", "3.0", "3.2", "3.4"};
}

void TestPlot::spanScale() {
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, length);
    const AxisScale scale = AxisScale::Span(from, to, length, kSpacing);
    QTEST(scale.low, "low");
    QTEST(scale.high, "high");
    QTEST(scale.labels, "labels");
    // Unlike Fit, Span does not require ticks at the ends, only that none fall outside.
    for (const double tick : scale.ticks)
        QVERIFY(tick >= scale.low && tick <= scale.high);
}

void TestPlot::xLabelsApart_data() {
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<double>("width");
    QTest::newRow("curve") << QList<QPointF>{{0.5, 0}, {2.5, 108000}} << 560.0;
    QTest::newRow("narrow") << QList<QPointF>{{0.5, 0}, {2.5, 108000}} << 220.0;
    // Long labels such as 1.000000000e+12 need far more room than kSpacing, so the layout must
    // space the ticks out by label width.
    QTest::newRow("long labels") << QList<QPointF>{{1e12, 0}, {1e12 + 4000, 1}} << 560.0;
    QTest::newRow("long labels, many ticks") << QList<QPointF>{{1e12, 0}, {1e12 + 5000, 1}} << 560.0;
    QTest::newRow("long negative labels") << QList<QPointF>{{-123456.5, 0}, {-123455.1, 1}} << 400.0;
}

// Neighbouring tick labels on the time or voltage axis never run into each other.
void TestPlot::xLabelsApart() {
    QFETCH(QList<QPointF>, points);
    QFETCH(double, width);
    PlotData data;
    data.series = {{.name = "line", .points = points}};
    const QFont font;
    const QFontMetricsF metrics(font);
    // The layout turns data coordinates into widget pixels inside the given rectangle, measuring
    // labels with this same font.
    const PlotLayout layout = PlotLayout::Make(data, QRectF(0, 0, width, 300), metrics);
    QVERIFY(layout.x.ticks.size() >= 2);
    for (int i = 1; i < layout.x.ticks.size(); ++i) {
        // Pixel distance between two neighbouring tick positions, found by mapping each tick at y
        // = 0 through the layout.
        const double apart =
            layout.at({layout.x.ticks.at(i), 0}).x() - layout.at({layout.x.ticks.at(i - 1), 0}).x();
        // Labels are centred on their ticks, so two neighbours touch when the distance equals half
        // of one width plus half of the other.
        const double needed = (metrics.horizontalAdvance(layout.x.labels.at(i)) +
                               metrics.horizontalAdvance(layout.x.labels.at(i - 1))) /
                              2;
        QVERIFY2(apart > needed, qPrintable(layout.x.labels.join(' ')));
    }
    // The last label stays inside the plot's rectangle.
    const double last = layout.at({layout.x.ticks.last(), 0}).x();
    // The right half of the last centred label must still end inside the widget's width.
    QVERIFY(last + metrics.horizontalAdvance(layout.x.labels.last()) / 2 <= width);
}

void TestPlot::legendClickHidesAndShowsLine() {
    const QColor red(200, 30, 30);
    const QColor green(20, 160, 40);
    PlotData data;
    data.x.title = "Time (sec)";
    // The NaN point in the rising line must be skipped without hiding the rest of the line or the
    // 0 to 100 range.
    data.series = {{.name = "rising", .points = {{0, 0}, {kNaN, 3}, {10, 100}}, .colour = red},
                   {.name = "level", .points = {{0, 5}, {10, 5}}, .colour = green}};
    PlotView view;
    view.setData(data);
    view.resize(420, 300);
    view.show();
    // Grabs and layouts are only meaningful once the window is actually on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy toggled(&view, &PlotView::seriesVisibilityChanged);
    const PlotLayout shown = view.layOut();
    QCOMPARE(shown.legend.size(), 2);
    QVERIFY(Shows(view, red) && Shows(view, green));
    // Both lines are visible at first, so the value axis reaches the rising line's 100.
    QCOMPARE(shown.y.high, 100.0);

    // A click inside the plot itself changes nothing.
    QTest::mouseClick(&view, Qt::LeftButton, {}, shown.area.center().toPoint());
    QVERIFY(Shows(view, red));
    QCOMPARE(toggled.count(), 0);

    // Clicking the first legend entry's box toggles the first series.
    QTest::mouseClick(&view, Qt::LeftButton, {}, shown.legend.at(0).box.center().toPoint());
    QVERIFY(!Shows(view, red));
    QVERIFY(Shows(view, green));
    QCOMPARE(toggled.count(), 1);
    // The signal carries the series index and its new visibility.
    QCOMPARE(toggled.at(0), (QList<QVariant>{0, false}));
    // The value axis follows the line left: the level line alone, in the middle.
    const AxisScale level = view.layOut().y;
    // Only loose bounds are checked, because the exact padding depends on the plot height.
    QVERIFY2(level.low > 4 && level.low < 5 && level.high > 5 && level.high < 6,
             qPrintable(QString("%1 to %2").arg(level.low).arg(level.high)));

    // The layout is fetched again because the axis change may have moved the legend boxes.
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.layOut().legend.at(0).box.center().toPoint());
    QVERIFY(Shows(view, red));
    QVERIFY(view.data().series.at(0).visible);
    // With the line shown again the axis grows back to its full range.
    QCOMPARE(view.layOut().y.high, 100.0);
}

// The report draws its plots without widgets onto the PDF page: the texts land in the page as text.
void TestPlot::reportPlotOnPdfPage() {
    // The test reads the PDF's text with the pdftotext tool and is skipped on machines that lack
    // it.
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty())
        QSKIP("pdftotext is not installed");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("plot.pdf");
    {
        QPdfWriter writer(pdf);
        // 1200 dpi gives a page many thousands of device units wide, far from a widget's pixel
        // sizes.
        writer.setResolution(1200);
        QPainter painter(&writer);
        const double width = writer.width();
        DrawCurvePlot(painter, QRectF(0, 0, width, width * 0.55),
                      {"Calibration curve #2", {{0.5, 0}, {2.5, 400}}, {{0.5, 0}, {1.5, 150}, {2.5, 390}}});
    }
    QProcess text;
    // -raw keeps the text in content-stream order, and - writes it to standard output.
    text.start(tool, {"-raw", pdf, "-"});
    QVERIFY(text.waitForFinished(10000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    // The axis titles and the series names are not in the data passed in, so DrawCurvePlot must
    // draw them itself; 0.5, 2.5 and 400 come from the ends of the axes.
    for (const char* shown :
         {"Calibration curve #2", "Sensor voltage", "Flow", "as found", "as left", "0.5", "2.5", "400"})
        QVERIFY2(page.contains(shown), qPrintable(QString(shown) + " is missing from:\n" + page));
}

// QTEST_MAIN creates the application object that the widget test needs.
QTEST_MAIN(TestPlot)
#include "tst_plot.moc"
