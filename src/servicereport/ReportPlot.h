#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QTextObjectInterface>

class QPainter;
class QTextCursor;

// A calibration curve as found and as left, drawn on one pair of axes.
struct CurvePlotData {
    QString title;
    QList<QPointF> asFound; // (voltage, flow), joined in their order
    QList<QPointF> asLeft;
};
Q_DECLARE_METATYPE(CurvePlotData)

// Draws the plot into rect with the painter's device's own units: axes fitted to both lines, with
// ticks, a legend and the axes' names.
void DrawCurvePlot(QPainter& painter, const QRectF& rect, const CurvePlotData& data);

// The plot as an object inside a text document, so that it moves with the text across pages and is
// drawn as lines, not as a picture. Install once per document, then insert plots at a cursor.
class CurvePlotObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int kObjectType = QTextFormat::UserObject + 1;

    static void Install(QTextDocument& document);
    static void Insert(QTextCursor& cursor, const CurvePlotData& data);

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;

private:
    using QObject::QObject;
};
