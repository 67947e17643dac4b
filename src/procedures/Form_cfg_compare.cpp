/*
 * Shows a file's configuration values beside the meter's in a four-column grid and marks the rows
 * that differ. It keeps a copy of the rows for the write its button asks for. The constructor
 * builds the controls from twip positions, connects Write to writeAsked and Close to close, then
 * fills the grid. showRows replaces every row and showRow one. Both refresh the count label and
 * the Write button from the stored rows. SetUpGrid and FillGrid take the grid and the value
 * columns' titles as arguments rather than using Grid_compare.
 */
#include "Form_cfg_compare.h"

#include "FlexGrid.h"
#include "FormBuilder.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace {
using K = ControlKind;

// Column widths in twips: index, parameter and the two values.
constexpr int kColumnWidths[] = {720, 3360, 2400, 2400};

} // namespace

// Background of each cell of a differing row.
const QColor Form_cfg_compare::kMarkColour(255, 215, 160);

Form_cfg_compare::Form_cfg_compare(const QString& fileName, const QList<CompareRow>& rows, QWidget* parent)
    : QWidget(parent) {
    setWindowFlag(Qt::Window);
    // Deleted on close, so a QPointer to it, like those ConfigFiles keeps, turns null once the
    // user closes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Form_cfg_compare"));
    setWindowTitle(QStringLiteral("Compare cfg with file"));
    FormBuilder builder(this);
    builder.add({{"Label_file", K::Label, "File: " + QDir::toNativeSeparators(fileName), 120, 120, 9240, 285},
                 {"Grid_compare", K::Grid, {}, 120, 480, 9240, 5520},
                 {"Label_count", K::Label, {}, 120, 6120, 9240, 285},
                 {"Command_write", K::Button, "Write file values to meter", 5040, 6540, 2760, 495},
                 {"Command_close", K::Button, "Close", 7920, 6540, 1440, 495}});
    builder.setDesignSize(kWidthTwips, kHeightTwips);
    Label_file = builder.control<QLabel>("Label_file");
    Grid_compare = builder.control<FlexGrid>("Grid_compare");
    Label_count = builder.control<QLabel>("Label_count");
    Command_write = builder.control<QPushButton>("Command_write");
    Command_close = builder.control<QPushButton>("Command_close");
    // The form writes nothing itself; whatever is connected to writeAsked does the writing.
    connect(Command_write, &QPushButton::clicked, this, &Form_cfg_compare::writeAsked);
    connect(Command_close, &QPushButton::clicked, this, &QWidget::close);

    SetUpGrid(*Grid_compare, QStringLiteral("File"), QStringLiteral("Meter"));
    showRows(rows);
}

void Form_cfg_compare::SetUpGrid(FlexGrid& grid, const QString& firstTitle, const QString& secondTitle) {
    const QStringList titles{QStringLiteral("Index"), QStringLiteral("Parameter"), firstTitle, secondTitle};
    grid.setCols(int(std::size(kColumnWidths)));
    grid.setRows(1);
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    for (int col = 0; col < grid.Cols(); ++col) {
        grid.setColWidth(col, kColumnWidths[col]);
        grid.setTextMatrix(0, col, titles.at(col));
    }
    grid.setColAlignment(0, 7); // index numbers right, whatever their neighbours
}

void Form_cfg_compare::FillRow(FlexGrid& grid, int i, const CompareRow& row) {
    const QStringList cells = {QString::number(row.index), row.name, row.fileValue, row.meterValue};
    for (int col = 0; col < cells.size(); ++col) {
        // Data rows start at grid row 1, below the title row.
        grid.setTextMatrix(i + 1, col, cells.at(col));
        // A row shown again loses the mark it had.
        QTableWidgetItem* cell = grid.item(i + 1, col);
        cell->setBackground(row.differs ? QBrush(kMarkColour) : QBrush());
        QFont font = cell->font();
        font.setBold(row.differs);
        cell->setFont(font);
    }
}

void Form_cfg_compare::FillGrid(FlexGrid& grid, const QString& firstTitle, const QString& secondTitle,
                                const QList<CompareRow>& rows) {
    SetUpGrid(grid, firstTitle, secondTitle);
    // One grid row per CompareRow plus the title row.
    grid.setRows(int(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i)
        FillRow(grid, i, rows.at(i));
}

void Form_cfg_compare::showRows(const QList<CompareRow>& rows) {
    m_rows = rows;
    Grid_compare->setRows(int(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i)
        FillRow(*Grid_compare, i, rows.at(i));
    showCount();
}

void Form_cfg_compare::showRow(int i, const CompareRow& row) {
    // i must be a valid row index; the stored copy is what WriteDiffering reads the rows from.
    m_rows[i] = row;
    FillRow(*Grid_compare, i, row);
    showCount();
}

void Form_cfg_compare::showCount() {
    Label_count->setText(CountText(m_rows));
    // Write is enabled only while some row differs. Once every rewritten row reads back equal, the
    // button greys out.
    Command_write->setEnabled(
        std::any_of(m_rows.cbegin(), m_rows.cend(), [](const CompareRow& r) { return r.differs; }));
}

QString Form_cfg_compare::CountText(const QList<CompareRow>& rows) {
    const auto differing =
        std::count_if(rows.cbegin(), rows.cend(), [](const CompareRow& r) { return r.differs; });
    const auto unanswered =
        std::count_if(rows.cbegin(), rows.cend(), [](const CompareRow& r) { return !r.answered; });
    // For example 3 differing of 40 rows with 2 unanswered gives "3 of 40 values differ (2 without
    // an answer from the meter)".
    QString text = QStringLiteral("%1 of %2 values differ").arg(differing).arg(rows.size());
    if (unanswered > 0)
        text += QStringLiteral(" (%1 without an answer from the meter)").arg(unanswered);
    return text;
}
