/*
 * Builds a visit's service report as a Qt text document and paints it, page by page, into an A4
 * PDF. write opens a QSaveFile and calls paint, which sets up a QPdfWriter, reserves a strip for
 * the footer and asks document for a QTextDocument laid out at the remaining body size. document
 * appends the record's sections in a fixed order through a Writer, which adds styled blocks,
 * tables, plots and signature boxes at the document's end. paint then draws each page's slice of
 * that one long layout and adds a ruled footer that carries the page count.
 */
#include "ServiceReport.h"

#include "ReportPlot.h"
#include "core/dictionary/CurveIndexes.h"

#include <QAbstractTextDocumentLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {
// The PDF's coordinates are dots at this resolution. paint uses it again for the page rectangle in
// dots and for the footer rule's 0.25 mm, which is 0.25 * 300 / 25.4 ≈ 2.95 dots.
constexpr int kResolution = 300; // dots per inch of the PDF's coordinates
constexpr double kMarginMm = 15;
constexpr double kBodyPoints = 9;
constexpr double kTablePoints = 8;
// Snapshots stand side by side in the appendix, at most this many value columns per table, so 7
// snapshots give tables of 3, 3 and 1.
constexpr int kSnapshotsPerTable = 3;
const QColor kMarkColour(255, 228, 196);
const QColor kHeaderColour(230, 230, 230);
const QString kNoValue = QStringLiteral("-");
const QString kNoResponse = QStringLiteral("No response");

// Fills an absent value with a placeholder: the dash, unless the caller passes its own, such as
// "not read".
QString Or(const std::optional<QString>& text, const QString& otherwise = kNoValue) {
    return text ? *text : otherwise;
}

// Turns any JSON value into one cell's text. Numbers keep up to 12 significant digits in 'g' form,
// so 0.1 shows as 0.1 and 1e15 as 1e+15. Arrays and objects show as compact JSON on one line.
QString JsonText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 12);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return kNoValue;
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

// A value counts as a table only when it is a non-empty array whose elements are all objects. An
// empty array, or one holding any plain value, is shown as text instead.
bool IsTable(const QJsonValue& value) {
    if (!value.isArray() || value.toArray().isEmpty())
        return false;
    const QJsonArray rows = value.toArray();
    return std::all_of(rows.begin(), rows.end(), [](const QJsonValue& row) { return row.isObject(); });
}

// A table of the report: a title line over rows of texts; marked rows stand out. A caption stands
// over the titles, across the table.
struct Table {
    QString caption;
    QStringList titles;
    QList<QStringList> rows;
    QList<bool> marked;
    // Used only when there is one entry per column (see insert); any other count leaves the widths
    // to the layout.
    QList<double> widths; // shares of the page's width, in percent; empty: equal
};

// Writes the report's text at the end of a document laid out for its paint device.
class Writer {
public:
    // The cursor starts at the end, so everything written goes after whatever text the document
    // already holds.
    Writer(QTextDocument& document, double dotsPerMm) : m_cursor(&document), m_mm(dotsPerMm) {
        m_cursor.movePosition(QTextCursor::End);
    }

    void title(const QString& text) { block(text, 16, true, 0, 2); }
    void heading(const QString& text, bool pageBreak = false) { block(text, 12, true, 6, 2, pageBreak); }
    void subheading(const QString& text) { block(text, kBodyPoints + 1, true, 4, 1); }
    void paragraph(const QString& text) { block(text, kBodyPoints, false, 1, 1); }

    // Label and value side by side, without rules.
    void fields(const QList<std::pair<QString, QString>>& fields) {
        // With no titles and no caption the table gets no header rows, and insert takes its column
        // count from the first row: two.
        Table table;
        for (const auto& [label, value] : fields)
            table.rows.append({label, value});
        table.widths = {30, 70};
        insert(table, false);
    }

    void table(const Table& table) { insert(table, true); }

    void plot(const CurvePlotData& data) {
        // The plot goes in its own block, 2 mm below the text above it, as one object character
        // that the installed handler sizes and draws.
        newBlock(2, 1);
        CurvePlotObject::Insert(m_cursor, data);
    }

    // The technician's and the customer's lines to sign and date on, side by side: each box one
    // paragraph that a page break does not split.
    void signatures(const QString& technician) {
        // A borderless 1x2 table across the full width puts the two boxes side by side, 6 mm below
        // the text above.
        newBlock(6, 0);
        QTextTableFormat format;
        format.setBorder(0);
        format.setCellPadding(0);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        QTextTable* table = m_cursor.insertTable(1, 2, format);
        // Blank underscores to write on: 28 for names and signatures, 16 for the date. An empty
        // technician name also gets a blank line.
        const QString line(28, u'_');
        const QString shortLine(16, u'_');
        const QStringList boxes{QStringLiteral("Technician: ") + (technician.isEmpty() ? line : technician),
                                QStringLiteral("Customer: ") + line};
        for (int col = 0; col < 2; ++col) {
            QTextCursor cell = table->cellAt(0, col).firstCursorPosition();
            QTextBlockFormat together;
            together.setNonBreakableLines(true);
            cell.setBlockFormat(together);
            // The section's title goes with the boxes; the second box keeps its line free.
            cell.insertText(col == 0 ? QStringLiteral("Signatures") : QString(QChar::Nbsp),
                            charFormat(12, true));
            // Line separators split the lines of a box without starting a new block. Each box
            // therefore stays one paragraph, and the non-breakable format keeps it whole on one
            // page. The empty strings give blank lines.
            for (const QString& text :
                 {QString(), boxes.at(col), QString(), QString(), QStringLiteral("Signature: ") + line,
                  QString(), QStringLiteral("Date: ") + shortLine})
                cell.insertText(QChar(QChar::LineSeparator) + text, charFormat(kBodyPoints, false));
        }
        // Leaves the table so that the next block follows it rather than landing in its last cell.
        m_cursor.movePosition(QTextCursor::End);
    }

private:
    QTextCharFormat charFormat(double points, bool bold) const {
        QTextCharFormat format;
        format.setFontPointSize(points);
        // Plain letters rather than ligatures: a reader's search and copy find "cutoff" as typed.
        format.setFontStyleStrategy(QFont::PreferNoShaping);
        format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        return format;
    }

    // The first call reuses the empty block a new document already holds instead of inserting one,
    // so the report does not open with an empty paragraph; later calls add a block. Margins are
    // given in millimetres and scaled by m_mm.
    void newBlock(double aboveMm, double belowMm, bool pageBreak = false) {
        QTextBlockFormat format;
        format.setTopMargin(aboveMm * m_mm);
        format.setBottomMargin(belowMm * m_mm);
        if (pageBreak)
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        if (m_first) {
            m_cursor.setBlockFormat(format);
            m_first = false;
        } else {
            m_cursor.insertBlock(format);
        }
    }

    void block(const QString& text, double points, bool bold, double aboveMm, double belowMm,
               bool pageBreak = false) {
        newBlock(aboveMm, belowMm, pageBreak);
        m_cursor.insertText(text, charFormat(points, bold));
    }

    void insert(const Table& table, bool ruled) {
        newBlock(1, 0);
        // The header rows are the caption row plus the title row. With both present, header is 2:
        // the caption goes in row 0, merged across all columns, the titles in row 1, and data row
        // i in table row i + 2.
        const int captioned = table.caption.isEmpty() ? 0 : 1;
        const int header = (table.titles.isEmpty() ? 0 : 1) + captioned;
        // Without titles the first row sets the column count. With neither titles nor rows it is 0
        // and no table is inserted, though the block opened by newBlock stays.
        const int cols = int(table.titles.isEmpty() ? table.rows.value(0).size() : table.titles.size());
        if (cols == 0)
            return;
        QTextTableFormat format;
        // A ruled table gets 0.25 mm lines in device dots; an unruled one gets none.
        format.setBorder(ruled ? 0.25 * m_mm : 0);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(QColor(120, 120, 120));
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(0.8 * m_mm);
        // Repeated at the top of each page the table runs onto, so a caption never stays behind alone.
        format.setHeaderRowCount(header);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        if (table.widths.size() == cols) {
            QList<QTextLength> widths;
            for (const double share : table.widths)
                widths.append(QTextLength(QTextLength::PercentageLength, share));
            format.setColumnWidthConstraints(widths);
        }
        QTextTable* inserted = m_cursor.insertTable(int(table.rows.size()) + header, cols, format);
        // Writes one row at the table's type size. A row shorter than cols leaves its remaining
        // cells empty, because value() returns an empty string past the end, and cells beyond cols
        // are dropped. Only a valid colour shades the cells; the default QColor passed for
        // unmarked rows is invalid and leaves them plain.
        const auto fill = [&](int row, const QStringList& cells, bool bold, const QColor& background) {
            for (int col = 0; col < cols; ++col) {
                QTextTableCell cell = inserted->cellAt(row, col);
                if (background.isValid()) {
                    QTextCharFormat shade = cell.format();
                    shade.setBackground(background);
                    cell.setFormat(shade);
                }
                cell.firstCursorPosition().insertText(cells.value(col), charFormat(kTablePoints, bold));
            }
        };
        if (captioned) {
            inserted->mergeCells(0, 0, 1, cols);
            inserted->cellAt(0, 0).firstCursorPosition().insertText(table.caption,
                                                                    charFormat(kTablePoints, true));
        }
        if (header > captioned)
            fill(captioned, table.titles, true, kHeaderColour);
        for (int i = 0; i < table.rows.size(); ++i) {
            // value() gives false when marked is shorter than rows, so rows without a flag stay
            // plain. A marked row is both bold and shaded.
            const bool marked = table.marked.value(i);
            fill(i + header, table.rows.at(i), marked, marked ? kMarkColour : QColor());
        }
        // Leaves the table, as signatures does, so that the next block follows it.
        m_cursor.movePosition(QTextCursor::End);
    }

    QTextCursor m_cursor;
    // Dots per millimetre of the paint device, used to turn every millimetre length into device
    // units.
    double m_mm;
    // Whether newBlock still has the document's first, empty block to reuse.
    bool m_first = true;
};

// A procedure's figures under its title: single values in one table, each list of rows (the 4-20 mA
// points, say) in a table of its own. The title stands over each table, so that it goes with any
// part of them a page break carries over.
void WriteFigures(Writer& writer, const QString& title, const QJsonObject& figures) {
    // Single values go in one table captioned with the procedure's title, with Figure and Value
    // columns at 45 and 55 percent.
    Table single{title, {QStringLiteral("Figure"), QStringLiteral("Value")}, {}, {}, {45, 55}};
    QList<std::pair<QString, QJsonArray>> lists;
    // Declared as std::function so that it can call itself. Objects that are not tables are
    // flattened, joining names with ": ", so {"zero": {"offset": 1}} gives the row "zero: offset"
    // | "1". Tables found at any depth are kept under their joined name and get a table of their
    // own.
    const std::function<void(const QString&, const QJsonValue&)> add = [&](const QString& name,
                                                                           const QJsonValue& value) {
        if (IsTable(value)) {
            lists.append({name, value.toArray()});
        } else if (value.isObject()) {
            const QJsonObject inner = value.toObject();
            for (auto it = inner.begin(); it != inner.end(); ++it)
                add(name + QStringLiteral(": ") + it.key(), it.value());
        } else {
            single.rows.append({name, JsonText(value)});
        }
    };
    // Figures are visited in the object's key order, which sets the order of rows and of list
    // tables.
    for (auto it = figures.begin(); it != figures.end(); ++it)
        add(it.key(), it.value());
    if (!single.rows.isEmpty())
        writer.table(single);
    for (const auto& [name, rows] : lists) {
        Table table;
        table.caption = title + QStringLiteral(": ") + name;
        // The columns are the union of the rows' keys in first-seen order, so rows with differing
        // keys still share one table.
        for (const QJsonValue& row : rows)
            for (const QString& key : row.toObject().keys())
                if (!table.titles.contains(key))
                    table.titles.append(key);
        // Names (a point's, say) before numbers.
        std::stable_partition(table.titles.begin(), table.titles.end(), [&](const QString& key) {
            // A key counts as a name when at least one row holds a string under it.
            return std::any_of(rows.begin(), rows.end(),
                               [&](const QJsonValue& row) { return row.toObject().value(key).isString(); });
        });
        for (const QJsonValue& row : rows) {
            QStringList cells;
            for (const QString& key : std::as_const(table.titles))
                cells.append(row.toObject().contains(key) ? JsonText(row.toObject().value(key)) : QString());
            table.rows.append(cells);
        }
        writer.table(table);
    }
    // Only a procedure with nothing to show gets its title as a subheading with a note; otherwise
    // the title appears only in the table captions.
    if (single.rows.isEmpty() && lists.isEmpty()) {
        writer.subheading(title);
        writer.paragraph(QStringLiteral("No figures were recorded."));
    }
}

// Capitalises the first letter of the kind's text and appends the time. The kind's text must not
// be empty, since its first character is indexed.
QString SnapshotTitle(const SnapshotEntry& snapshot) {
    QString title = SnapshotKindText(snapshot.kind);
    title[0] = title[0].toUpper();
    return title + u' ' + RecordTime(snapshot.atMs);
}
} // namespace

QString ServiceReport::DefaultFileName(const VisitSummary& visit) {
    return VisitFileName(visit, QStringLiteral("pdf"));
}

// The name given by the visit's sets comes first. The source passed to setParameterNames is asked
// only when the sets give none and such a source has been set.
QString ServiceReport::indexName(int index) const {
    const QString name = m_record.nameOf(index);
    return name.isEmpty() && m_nameOf ? m_nameOf(index) : name;
}

// The layout is bound to the paint device first, so fonts and lengths are measured in the device's
// dots. The page size is the body alone, without the footer, so pageCount and each page's slice
// match what paint draws. The plot handler must be installed before Writer inserts any plot.
std::unique_ptr<QTextDocument> ServiceReport::document(QPagedPaintDevice& device, const QSizeF& bodySize,
                                                       const QDateTime& madeAt) const {
    auto document = std::make_unique<QTextDocument>();
    document->documentLayout()->setPaintDevice(&device);
    QFont font = document->defaultFont();
    font.setPointSizeF(kBodyPoints);
    font.setStyleStrategy(QFont::PreferNoShaping);
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    document->setPageSize(bodySize);
    CurvePlotObject::Install(*document);
    // logicalDpiX / 25.4 gives dots per millimetre: at 300 dpi about 11.8, so a 6 mm gap is about
    // 71 dots.
    Writer w(*document, device.logicalDpiX() / 25.4);

    const VisitSummary& visit = m_record.visit;
    const MeterIdentity& meter = visit.start.meter;
    w.title(QStringLiteral("KZ9 service report"));
    QList<std::pair<QString, QString>> fields{
        {QStringLiteral("Made with"), QStringLiteral("KZ9 Service Tool %1").arg(QStringLiteral(KZ9_VERSION))},
        {QStringLiteral("Report date"), madeAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
        {QStringLiteral("Technician"),
         visit.start.technician.isEmpty() ? QStringLiteral("not given") : visit.start.technician},
        {QStringLiteral("Serial number"), meter.serial},
        {QStringLiteral("Model"), meter.model}};
    // Any further identity fields of the meter follow the model, each as its key and its text.
    for (auto it = meter.other.begin(); it != meter.other.end(); ++it)
        fields.append({it.key(), JsonText(it.value())});
    fields += {{QStringLiteral("Port"), visit.start.port},
               {QStringLiteral("Tool of the visit"), visit.start.toolVersion},
               {QStringLiteral("Visit started"), RecordTime(visit.startedMs)},
               {QStringLiteral("Visit ended"),
                visit.endedMs ? RecordTime(*visit.endedMs)
                              : QStringLiteral("no end recorded (still open, or the tool never reached its "
                                               "farewell)")},
               {QStringLiteral("History record"), QStringLiteral("visit %1").arg(visit.visit)}};
    w.fields(fields);

    w.heading(QStringLiteral("Settings as found and as left"));
    if (m_record.changes.isEmpty()) {
        w.paragraph(QStringLiteral("No set request went to the meter in this visit."));
    } else {
        Table table{{},
                    {QStringLiteral("Index"), QStringLiteral("Parameter"), QStringLiteral("As found"),
                     QStringLiteral("As left"), QStringLiteral("Read back"), QStringLiteral("Outcome"),
                     QStringLiteral("Made by")},
                    {},
                    {},
                    {10, 17, 15, 15, 14, 13, 16}};
        int changed = 0;
        for (const IndexChange& c : m_record.changes) {
            // An index never read shows "not read" as found, and a missing read-back shows the
            // dash. The last column lists the origins, with the number of sets when there was more
            // than one, e.g. "(3 sets)".
            table.rows.append({QString::number(c.index), c.name, Or(c.asFound, QStringLiteral("not read")),
                               c.asLeft, Or(c.readBack), OutcomeText(c.outcome),
                               c.origins.join(QStringLiteral(", ")) +
                                   (c.sets > 1 ? QStringLiteral(" (%1 sets)").arg(c.sets) : QString())});
            table.marked.append(c.changed);
            changed += c.changed ? 1 : 0;
        }
        w.table(table);
        w.paragraph(QStringLiteral("Indexes written: %1; left at another value than found: %2 (marked). As "
                                   "found: the value read before the first set; as left: the value the last "
                                   "set wrote.")
                        .arg(m_record.changes.size())
                        .arg(changed));
    }

    w.heading(QStringLiteral("Procedures"));
    if (m_record.results.isEmpty())
        w.paragraph(QStringLiteral("No procedure result was recorded in this visit."));
    for (const ResultEntry& result : m_record.results)
        WriteFigures(w, result.procedure + QStringLiteral(", ") + RecordTime(result.atMs), result.figures);

    if (!m_record.curves.isEmpty())
        w.heading(QStringLiteral("Calibration curves"));
    for (const CurveChange& curve : m_record.curves) {
        w.plot({QStringLiteral("Calibration curve #%1").arg(curve.curve), curve.asFound, curve.asLeft});
        // A fully known curve has CurveIndexes::kPoints points on each line. Fewer means that
        // points were dropped because a voltage or a flow was missing or not a number, and the
        // note gives both counts.
        if (curve.asFound.size() < CurveIndexes::kPoints || curve.asLeft.size() < CurveIndexes::kPoints)
            w.paragraph(
                QStringLiteral("%1 points as found, %2 as left: a point is shown only where the visit "
                               "read or wrote both its voltage and its flow.")
                    .arg(curve.asFound.size())
                    .arg(curve.asLeft.size()));
    }

    // The signatures close the main report, before the appendix.
    w.signatures(visit.start.technician);

    for (int first = 0; first < m_record.snapshots.size(); first += kSnapshotsPerTable) {
        const QList<SnapshotEntry> group = m_record.snapshots.mid(first, kSnapshotsPerTable);
        // Only the first group writes the heading, and it forces a page break, so the appendix
        // starts on a page of its own.
        if (first == 0)
            w.heading(QStringLiteral("Appendix: snapshots of the configuration"), true);
        Table table{{}, {QStringLiteral("Index"), QStringLiteral("Parameter")}, {}, {}, {}};
        // Each index that any snapshot of the group holds, in first-seen order, gets one row.
        QList<int> indexes;
        for (const SnapshotEntry& snapshot : group) {
            // Each column's title is the snapshot's kind and time, with its file name on a second
            // line when it has one.
            table.titles.append(SnapshotTitle(snapshot) +
                                (snapshot.fileName.isEmpty() ? QString() : u'\n' + snapshot.fileName));
            for (const SnapshotLine& line : snapshot.lines)
                if (!indexes.contains(line.index))
                    indexes.append(line.index);
        }
        for (const int index : std::as_const(indexes)) {
            QStringList cells{QString::number(index), indexName(index)};
            QList<std::optional<QString>> values;
            for (const SnapshotEntry& snapshot : group) {
                const auto line = std::find_if(snapshot.lines.cbegin(), snapshot.lines.cend(),
                                               [&](const SnapshotLine& l) { return l.index == index; });
                // values holds nothing both where a snapshot lacks the index and where its line
                // has no value. The cells tell these apart: an empty cell against "No response".
                values.append(line == snapshot.lines.cend() ? std::nullopt : line->value);
                cells.append(line == snapshot.lines.cend() ? QString() : Or(line->value, kNoResponse));
            }
            table.rows.append(cells);
            // A row is marked when SameSetting finds any snapshot's value differing from the first
            // snapshot's.
            table.marked.append(std::any_of(values.cbegin(), values.cend(), [&](const auto& value) {
                return !SameSetting(value, values.first());
            }));
        }
        w.table(table);
    }
    if (!m_record.snapshots.isEmpty())
        w.paragraph(QStringLiteral("Marked: the snapshots differ at that index."));
    return document;
}

bool ServiceReport::paint(QIODevice& output) const {
    // An unset time of making falls back to the moment of painting.
    const QDateTime madeAt = m_madeAt.isValid() ? m_madeAt : QDateTime::currentDateTime();
    const MeterIdentity& meter = m_record.visit.start.meter;
    QPdfWriter writer(&output);
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));
    writer.setTitle(QStringLiteral("KZ9 service report, %1").arg(meter.serial));
    writer.setCreator(QStringLiteral("KZ9 Service Tool %1").arg(QStringLiteral(KZ9_VERSION)));

    QFont footerFont;
    footerFont.setPointSizeF(kTablePoints);
    footerFont.setStyleStrategy(QFont::PreferNoShaping);
    const QFontMetricsF footerMetrics(footerFont, &writer);
    // The paint rectangle is the area inside the 15 mm margins, in dots at 300 dpi. The body
    // leaves 2.5 footer lines at the bottom: the footer's own line, the rule above it and a gap.
    const QRectF page = writer.pageLayout().paintRectPixels(kResolution).toRectF();
    const double footerHeight = footerMetrics.height() * 2.5;
    const QSizeF body(page.width(), page.height() - footerHeight);
    const std::unique_ptr<QTextDocument> text = document(writer, body, madeAt);
    const int pages = text->pageCount();

    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const QString footer = QStringLiteral("KZ9 service report, meter %1, visit of %2")
                               .arg(meter.serial, RecordTime(m_record.visit.startedMs, false));
    // Every page shows one band of the single long layout. Page index covers y from index * h to
    // (index + 1) * h, where h is the body height, so the third page shows 2h to 3h, shifted up to
    // the top and clipped so that lines of the neighbouring pages do not show.
    for (int index = 0; index < pages; ++index) {
        if (index > 0)
            writer.newPage();
        painter.save();
        const QRectF shown(0, index * body.height(), body.width(), body.height());
        painter.translate(0, -shown.top());
        painter.setClipRect(shown);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = shown;
        text->documentLayout()->draw(&painter, context);
        // Restoring drops the shift and the clip before the footer is drawn in page coordinates.
        painter.restore();

        // The footer occupies the last line of the page, with its rule 0.6 of a line above it.
        const QRectF foot(0, page.height() - footerMetrics.height(), page.width(), footerMetrics.height());
        painter.setFont(footerFont);
        painter.setPen(QPen(QColor(120, 120, 120), 0.25 * kResolution / 25.4));
        painter.drawLine(QPointF(0, foot.top() - footerMetrics.height() * 0.6),
                         QPointF(page.width(), foot.top() - footerMetrics.height() * 0.6));
        painter.setPen(Qt::black);
        painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, footer);
        painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Page %1 of %2").arg(index + 1).arg(pages));
    }
    // Any drawing failure shows up in the result of end.
    return painter.end();
}

bool ServiceReport::write(const QString& fileName, QString* error) const {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure at
    // any step leaves an earlier file untouched. error must not be null, since every failure
    // writes to it.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (!paint(file)) {
        // Cancelling makes the save file discard what was written instead of committing it.
        file.cancelWriting();
        *error = file.error() != QFileDevice::NoError ? file.errorString()
                                                      : QStringLiteral("the PDF could not be drawn");
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
