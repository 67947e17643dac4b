#include "ReportPlot.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {
constexpr int kDataProperty = QTextFormat::UserProperty + 1;
const QColor kAsFoundColour(128, 128, 128);
const QColor kAsLeftColour(0, 70, 160);

struct Range {
    double low = 0;
    double high = 1;
    double step = 0.2;
};

// An axis range with round ticks that holds every value.
Range Fitted(const QList<double>& values) {
    if (values.isEmpty())
        return {};
    double low = *std::min_element(values.cbegin(), values.cend());
    double high = *std::max_element(values.cbegin(), values.cend());
    if (high - low < 1e-12) {
        const double room = std::abs(low) > 1e-12 ? std::abs(low) * 0.1 : 1.0;
        low -= room;
        high += room;
    }
    const double raw = (high - low) / 5;
    const double scale = std::pow(10.0, std::floor(std::log10(raw)));
    double step = scale * 10;
    for (const double nice : {1.0, 2.0, 5.0, 10.0}) {
        if (nice * scale >= raw) {
            step = nice * scale;
            break;
        }
    }
    return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

QList<double> Coordinates(const CurvePlotData& data, bool x) {
    QList<double> values;
    for (const QList<QPointF>* line : {&data.asFound, &data.asLeft})
        for (const QPointF& p : *line)
            values.append(x ? p.x() : p.y());
    return values;
}

QString TickText(double value, double step) {
    // No "-0", and no digits below the step's own.
    if (std::abs(value) < step * 1e-9)
        value = 0;
    return QString::number(value, 'g', 8);
}
} // namespace

void DrawCurvePlot(QPainter& painter, const QRectF& rect, const CurvePlotData& data) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPointSizeF(7.5);
    font.setStyleStrategy(QFont::PreferNoShaping);
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    const double unit = rect.width() / 600;
    const double line = metrics.height();

    const Range xs = Fitted(Coordinates(data, true));
    const Range ys = Fitted(Coordinates(data, false));
    const QString widestY = QStringLiteral("-") + TickText(ys.high, ys.step) + QStringLiteral("0");
    const QRectF plot(
        QPointF(rect.left() + metrics.horizontalAdvance(widestY) + 2.5 * line, rect.top() + 2.5 * line),
        QPointF(rect.right() - unit * 8, rect.bottom() - 2.6 * line));
    const auto at = [&](const QPointF& p) {
        return QPointF(plot.left() + (p.x() - xs.low) / (xs.high - xs.low) * plot.width(),
                       plot.bottom() - (p.y() - ys.low) / (ys.high - ys.low) * plot.height());
    };

    // Title and legend over the plot.
    painter.setPen(Qt::black);
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(QRectF(rect.left(), rect.top(), rect.width(), line), Qt::AlignLeft, data.title);
    painter.setFont(font);
    double legendX = plot.left();
    const double legendY = rect.top() + 1.6 * line;
    for (const auto& [text, colour, style] :
         {std::tuple{QStringLiteral("as found"), kAsFoundColour, Qt::DashLine},
          std::tuple{QStringLiteral("as left"), kAsLeftColour, Qt::SolidLine}}) {
        painter.setPen(QPen(colour, unit * 2, style));
        painter.drawLine(QPointF(legendX, legendY), QPointF(legendX + 3 * line, legendY));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(legendX + 3.5 * line, legendY + metrics.ascent() / 2.5), text);
        legendX += 5 * line + metrics.horizontalAdvance(text);
    }

    // Grid, ticks and the axes' names.
    const QPen gridPen(QColor(215, 215, 215), unit);
    for (int i = 0; xs.low + i * xs.step <= xs.high + xs.step * 1e-6; ++i) {
        const double value = xs.low + i * xs.step;
        const double x = at({value, ys.low}).x();
        painter.setPen(gridPen);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(x - 4 * line, plot.bottom() + unit * 3, 8 * line, line), Qt::AlignHCenter,
                         TickText(value, xs.step));
    }
    for (int i = 0; ys.low + i * ys.step <= ys.high + ys.step * 1e-6; ++i) {
        const double value = ys.low + i * ys.step;
        const double y = at({xs.low, value}).y();
        painter.setPen(gridPen);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(rect.left(), y - line / 2, plot.left() - rect.left() - unit * 4, line),
                         Qt::AlignRight | Qt::AlignVCenter, TickText(value, ys.step));
    }
    painter.setPen(QPen(Qt::black, unit));
    painter.drawRect(plot);
    painter.drawText(QRectF(plot.left(), rect.bottom() - line, plot.width(), line), Qt::AlignHCenter,
                     QStringLiteral("Sensor voltage"));
    painter.save();
    painter.translate(rect.left() + line * 0.2, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), line), Qt::AlignHCenter,
                     QStringLiteral("Flow"));
    painter.restore();

    // The two lines, each point marked.
    for (const auto& [points, colour, style] : {std::tuple{&data.asFound, kAsFoundColour, Qt::DashLine},
                                                std::tuple{&data.asLeft, kAsLeftColour, Qt::SolidLine}}) {
        if (points->isEmpty())
            continue;
        QPainterPath path(at(points->first()));
        for (const QPointF& p : *points)
            path.lineTo(at(p));
        painter.setPen(QPen(colour, unit * 2, style));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setPen(QPen(colour, unit));
        painter.setBrush(colour);
        for (const QPointF& p : *points)
            painter.drawEllipse(at(p), unit * 3, unit * 3);
    }
    painter.restore();
}

void CurvePlotObject::Install(QTextDocument& document) {
    auto* handler = new CurvePlotObject(&document);
    document.documentLayout()->registerHandler(kObjectType, handler);
}

void CurvePlotObject::Insert(QTextCursor& cursor, const CurvePlotData& data) {
    QTextCharFormat format;
    format.setObjectType(kObjectType);
    format.setProperty(kDataProperty, QVariant::fromValue(data));
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

QSizeF CurvePlotObject::intrinsicSize(QTextDocument* document, int, const QTextFormat&) {
    const double width = (document->pageSize().width() - 2 * document->documentMargin()) * 0.92;
    return {width, width * 0.55};
}

void CurvePlotObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                 const QTextFormat& format) {
    DrawCurvePlot(*painter, rect, format.property(kDataProperty).value<CurvePlotData>());
}
