/*
 * Draws the as-found and as-left curves of flow against sensor voltage, and embeds that plot in a
 * QTextDocument as an inline object. Insert stores the CurvePlotData in a character format on an
 * object replacement character. The handler that Install registers reads the data back in
 * drawObject and sizes the object to the page in intrinsicSize. An inserted plot is drawn by this
 * handler only after Install has registered it on that document's layout.
 */
#include "ReportPlot.h"

#include "PlotPainter.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// A property number above QTextFormat::UserProperty, so it does not clash with Qt's own format
// properties.
constexpr int kDataProperty = QTextFormat::UserProperty + 1;
const QColor kAsFoundColour(128, 128, 128);
const QColor kAsLeftColour(0, 70, 160);
} // namespace

void DrawCurvePlot(QPainter& painter, const QRectF& rect, const CurvePlotData& data) {
    PlotData plot;
    plot.title = data.title;
    plot.x.title = QStringLiteral("Sensor voltage");
    plot.y.title = QStringLiteral("Flow");
    plot.series = {
        {.name = QStringLiteral("as found"),
         .points = data.asFound,
         .colour = kAsFoundColour,
         .style = Qt::DashLine,
         .markers = true},
        {.name = QStringLiteral("as left"), .points = data.asLeft, .colour = kAsLeftColour, .markers = true}};
    // Saving and restoring keeps the smaller font from carrying over to text drawn after the plot.
    painter.save();
    QFont font = painter.font();
    font.setPointSizeF(7.5);
    font.setStyleStrategy(QFont::PreferNoShaping);
    painter.setFont(font);
    PaintPlot(painter, rect, plot);
    painter.restore();
}

void CurvePlotObject::Install(QTextDocument& document) {
    // Parented to the document, which deletes the handler along with itself.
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
    // 92 % of the text width, and a height of 55 % of that; a page 600 wide with margins of 20
    // gives 515.2 by 283.36.
    const double width = (document->pageSize().width() - 2 * document->documentMargin()) * 0.92;
    return {width, width * 0.55};
}

void CurvePlotObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                 const QTextFormat& format) {
    DrawCurvePlot(*painter, rect, format.property(kDataProperty).value<CurvePlotData>());
}
