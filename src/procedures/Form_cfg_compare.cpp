#include "Form_cfg_compare.h"

#include "FlexGrid.h"
#include "FormBuilder.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace {
using K = ControlKind;

const QString kNoResponse = QStringLiteral("No response");

// Column widths in twips: index, parameter and the two values.
constexpr int kColumnWidths[] = {720, 3360, 2400, 2400};

// The value part of a line as the table shows it.
QString ShownValue(const QString& line) {
    return ValueAfterSecondBlank(ShownConfigLine(line));
}
} // namespace

const QColor Form_cfg_compare::kMarkColour(255, 215, 160);

CompareRow CompareRow::Of(const ConfigLine& line, const QString& name, bool answered, const QString& reply) {
    CompareRow row;
    row.index = line.index;
    row.name = name;
    row.fileValue = ShownValue(line.text);
    row.answered = answered;
    row.meterValue = answered ? ShownValue(reply) : kNoResponse;
    row.differs = !answered || !SameConfigValue(line.value, ValueAfterSecondBlank(reply));
    return row;
}

Form_cfg_compare::Form_cfg_compare(const QString& fileName, const QList<CompareRow>& rows, QWidget* parent)
    : QWidget(parent) {
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Form_cfg_compare"));
    setWindowTitle(QStringLiteral("Compare cfg with file"));
    FormBuilder builder(this);
    builder.add({{"Label_file", K::Label, "File: " + QDir::toNativeSeparators(fileName), 120, 120, 9240, 285},
                 {"Grid_compare", K::Grid, {}, 120, 480, 9240, 6000},
                 {"Label_count", K::Label, CountText(rows), 120, 6600, 6000, 285},
                 {"Command_close", K::Button, "Close", 7920, 6600, 1440, 495}});
    builder.setDesignSize(kWidthTwips, kHeightTwips);
    Label_file = builder.control<QLabel>("Label_file");
    Grid_compare = builder.control<FlexGrid>("Grid_compare");
    Label_count = builder.control<QLabel>("Label_count");
    Command_close = builder.control<QPushButton>("Command_close");
    connect(Command_close, &QPushButton::clicked, this, &QWidget::close);

    FillGrid(*Grid_compare, QStringLiteral("File"), QStringLiteral("Meter"), rows);
}

void Form_cfg_compare::FillGrid(FlexGrid& grid, const QString& firstTitle, const QString& secondTitle,
                                const QList<CompareRow>& rows) {
    const QStringList titles{QStringLiteral("Index"), QStringLiteral("Parameter"), firstTitle, secondTitle};
    grid.setCols(int(std::size(kColumnWidths)));
    grid.setRows(int(rows.size()) + 1);
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    for (int col = 0; col < grid.Cols(); ++col) {
        grid.setColWidth(col, kColumnWidths[col]);
        grid.setTextMatrix(0, col, titles.at(col));
    }
    grid.setColAlignment(0, 7); // index numbers right, whatever their neighbours
    for (int i = 0; i < rows.size(); ++i) {
        const CompareRow& row = rows.at(i);
        const QStringList cells = {QString::number(row.index), row.name, row.fileValue, row.meterValue};
        for (int col = 0; col < cells.size(); ++col) {
            grid.setTextMatrix(i + 1, col, cells.at(col));
            // A grid filled again loses the marks of its earlier rows.
            QTableWidgetItem* cell = grid.item(i + 1, col);
            cell->setBackground(row.differs ? QBrush(kMarkColour) : QBrush());
            QFont font = cell->font();
            font.setBold(row.differs);
            cell->setFont(font);
        }
    }
}

QString Form_cfg_compare::CountText(const QList<CompareRow>& rows) {
    const auto differing =
        std::count_if(rows.cbegin(), rows.cend(), [](const CompareRow& r) { return r.differs; });
    const auto unanswered =
        std::count_if(rows.cbegin(), rows.cend(), [](const CompareRow& r) { return !r.answered; });
    QString text = QStringLiteral("%1 of %2 values differ").arg(differing).arg(rows.size());
    if (unanswered > 0)
        text += QStringLiteral(" (%1 without an answer from the meter)").arg(unanswered);
    return text;
}
