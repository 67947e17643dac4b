/*
 * Shows the link recorder's entries in a table with a filter bar, Pause, Copy and Save buttons and
 * a line count, and writes shown lines to the clipboard or a file. The table sees a TrafficModel
 * through a TrafficFilter. While the window is shown, each recorded signal starts a single-shot
 * timer whose timeout calls refresh, which has the model catch up unless Pause is checked; hiding
 * drops that connection and stops the timer. Across refreshes and filter changes, a view that
 * stood at its last row is scrolled back there. Copy and Save both take their lines from
 * ShownLines in view order.
 */
#include "Form_traffic.h"

#include "FileNames.h"
#include "FormBuilder.h"
#include "Module1.h"
#include "Prompts.h"
#include "TrafficModel.h"
#include "TrafficText.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The pattern handed to PickFileName when Save asks for a name.
const QString kFilePattern = QStringLiteral("*.txt");

// The message shown when WriteLines returns a reason; the file name is shown with the platform's
// separators.
QString NotSavedText(const QString& name, const QString& reason) {
    return QStringLiteral("The traffic was not saved to %1: %2. Any earlier file of that name is unchanged.")
        .arg(QDir::toNativeSeparators(name), reason);
}

// Writes the lines, CR LF after each, beside the name and puts the file in place only when complete;
// the reason when that cannot be done.
QString WriteLines(const QString& name, const QStringList& lines) {
    // A reason found before opening is returned as it stands, and nothing is created.
    if (QString reason = UnwritableNameReason(name); !reason.isEmpty())
        return reason;
    // QSaveFile writes to a temporary file and only replaces the named one on commit, so a failed
    // write leaves any existing file untouched.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    for (const QString& line : lines)
        file.write(line.toLatin1() + "\r\n");
    if (!file.commit())
        return file.errorString();
    return {};
}
} // namespace

Form_traffic::Form_traffic(Module1& module, QWidget* parent) : QWidget(parent), m_module(module) {
    setObjectName(QStringLiteral("Form_traffic"));
    setWindowTitle(QStringLiteral("Traffic"));
    // Only the main window's Exit ends the program: it sends the farewell.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The model copies from the recorder, the filter proxies the model, and the view below is
    // given the filter, so every row the view reports is a filter row.
    m_model = new TrafficModel(module.recorder(), this);
    m_filter = new TrafficFilter(this);
    m_filter->setSourceModel(m_model);

    // One entry per button: where to store it, its object name, its caption and the slot its click
    // calls; Pause has none because its toggled signal is wired to refresh further down.
    const struct {
        QPushButton** button;
        const char* name;
        const char* caption;
        void (Form_traffic::*action)();
    } buttons[] = {{&Command_pause, "Command_pause", "Pause", nullptr},
                   {&Command_copy, "Command_copy", "Copy", &Form_traffic::Copy},
                   {&Command_save, "Command_save", "Save\u2026", &Form_traffic::Save}};
    auto* bar = new QHBoxLayout;
    auto* filterLabel = new QLabel(tr("Index:"), this);
    Text_filter = new QLineEdit(this);
    Text_filter->setObjectName(QStringLiteral("Text_filter"));
    Text_filter->setPlaceholderText(tr("all, or e.g. 23 or 22, 38"));
    // Index numbers only: anything else could filter nothing and look like a silent link.
    Text_filter->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9, ]*")), Text_filter));
    filterLabel->setBuddy(Text_filter);
    bar->addWidget(filterLabel);
    bar->addWidget(Text_filter);
    for (const auto& b : buttons) {
        *b.button = new QPushButton(QString::fromUtf8(b.caption), this);
        (*b.button)->setObjectName(QLatin1String(b.name));
        bar->addWidget(*b.button);
        if (b.action)
            connect(*b.button, &QPushButton::clicked, this, b.action);
    }
    // Checkable, so refresh and showCount can read the paused state from isChecked.
    Command_pause->setCheckable(true);
    Label_count = new QLabel(this);
    Label_count->setObjectName(QStringLiteral("Label_count"));
    bar->addStretch();
    bar->addWidget(Label_count);

    List_traffic = new QTableView(this);
    List_traffic->setObjectName(QStringLiteral("List_traffic"));
    List_traffic->setModel(m_filter);
    List_traffic->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    List_traffic->setSelectionBehavior(QAbstractItemView::SelectRows);
    List_traffic->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List_traffic->setWordWrap(false);
    List_traffic->setShowGrid(false);
    // Rows of one height: a view of ten thousand rows never measures them one by one.
    QHeaderView* rows = List_traffic->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Four pixels are added to the font height so that text does not touch the next row.
    rows->setDefaultSectionSize(List_traffic->fontMetrics().height() + 4);
    QHeaderView* columns = List_traffic->horizontalHeader();
    columns->setStretchLastSection(true);
    // Column widths are counted in widths of the digit '0' in the fixed font; for example, the
    // first column gets 14 of them.
    const int charWidth = List_traffic->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Only four widths are given for five columns because the last column stretches to fill the
    // rest.
    const int widths[] = {14, 4, 34, 10};
    for (int column = 0; column < int(std::size(widths)); ++column)
        columns->resizeSection(column, widths[column] * charWidth);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(List_traffic);
    resize(FormBuilder::ClientSize(kWidthTwips, kHeightTwips));

    // Single-shot, and only started when not already running, so a burst of recorded lines within
    // 100 ms leads to a single refresh.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &Form_traffic::refresh);
    // Unpausing takes in everything recorded during the pause at once; pausing only updates the
    // count label with its paused note.
    connect(Command_pause, &QPushButton::toggled, this, &Form_traffic::refresh);
    connect(Text_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A view that followed the newest line goes on following it: the rows that come and go
        // with the filter would otherwise leave it wherever the scroll bar happens to stand.
        const bool following = isFollowing();
        // An empty or blank text parses to an empty set, which the filter treats as showing every
        // row.
        m_filter->setIndexes(TrafficFilter::ParseIndexes(text));
        if (following)
            List_traffic->scrollToBottom();
        showCount();
    });
    // Shows the count before any refresh; the model starts empty, so it reads 0 lines.
    showCount();
}

void Form_traffic::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only an open window follows the link; a closed one costs the link nothing but its record.
    if (!m_watch)
        m_watch = connect(&m_module.recorder(), &LinkRecorder::recorded, this, [this] {
            if (!m_refresh.isActive())
                m_refresh.start();
        });
    // Takes in at once whatever was recorded while the window was hidden.
    refresh();
}

void Form_traffic::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Resetting the handle lets the next showEvent connect again.
    disconnect(m_watch);
    m_watch = {};
    // A pending timeout would otherwise refresh a hidden window.
    m_refresh.stop();
}

void Form_traffic::refresh() {
    // A paused window does not advance the model, so its rows stay as they were; only the label
    // changes.
    if (Command_pause->isChecked()) {
        showCount();
        return;
    }
    // Read before catchUp, because inserting rows raises the scroll bar's maximum and the view
    // would no longer count as following.
    const bool following = isFollowing();
    m_model->catchUp();
    if (following)
        List_traffic->scrollToBottom();
    showCount();
}

bool Form_traffic::isFollowing() const {
    const QScrollBar* scroll = List_traffic->verticalScrollBar();
    // True as well when every row fits, since the range is then 0 to 0.
    return scroll->value() == scroll->maximum();
}

void Form_traffic::showCount() {
    // Counts filter rows, so the label reports lines shown, not lines recorded: for example 2
    // lines with a filter of 22 among 40 recorded.
    const int rows = m_filter->rowCount();
    QString text = rows == 1 ? tr("1 line") : tr("%1 lines").arg(rows);
    if (Command_pause->isChecked())
        text += tr(", paused");
    Label_count->setText(text);
}

QStringList Form_traffic::ShownLines(bool selectedOnly) const {
    // Rows collected here are filter rows, not model rows.
    QList<int> rows;
    if (selectedOnly)
        for (const QModelIndex& index : List_traffic->selectionModel()->selectedRows())
            rows.append(index.row());
    // An empty selection, or selectedOnly false, falls back to every shown row.
    if (rows.isEmpty())
        for (int row = 0; row < m_filter->rowCount(); ++row)
            rows.append(row);
    // selectedRows returns rows in selection order; sorting puts the lines back in view order.
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    lines.reserve(rows.size());
    for (const int row : std::as_const(rows))
        lines.append(
            TrafficText::Whole(m_model->entry(m_filter->mapToSource(m_filter->index(row, 0)).row())));
    return lines;
}

void Form_traffic::Copy() {
    const QStringList lines = ShownLines(true);
    // Nothing selected and nothing shown puts empty text on the clipboard; otherwise every line
    // ends in a newline, so two lines a and b become a, newline, b, newline.
    QGuiApplication::clipboard()->setText(lines.isEmpty() ? QString()
                                                          : lines.join(QLatin1Char('\n')) + u'\n');
}

void Form_traffic::Save() {
    // What is shown now is what is saved, even if lines come in while the name is chosen.
    const QStringList lines = ShownLines(false);
    const QString name = m_module.PickFileName(kFilePattern);
    // An empty name means the picker was cancelled; in both cases nothing is written.
    if (name.isEmpty() || m_module.ActivitiesStopped())
        return;
    Prompts& prompts = m_module.prompts();
    // An existing file is replaced only on an Ok answer; any other answer leaves it unchanged.
    if (QFileInfo(name).isFile() &&
        prompts.MsgBox(ReplaceFileQuestion(name), Prompts::Buttons::OkCancel) != Prompts::Answer::Ok)
        return;
    // WriteLines returns an empty string on success, so a message only appears on failure.
    if (const QString reason = WriteLines(name, lines); !reason.isEmpty())
        prompts.MsgBox(NotSavedText(name, reason));
}
