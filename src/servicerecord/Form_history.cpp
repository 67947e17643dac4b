/*
 * Builds the History window from a fixed control list and fills its grids in a cascade. Refresh
 * sets the status and technician, fillMeters settles a meter, fillVisits a visit of it, and
 * fillRecords that visit's set records under the two filters; fillSnapshots and compareSnapshots
 * show the meter's snapshot comparison. The choice lives in m_serial and m_visit: each fill keeps
 * it while the history still has it, and otherwise falls back to the first row. Every fill blocks
 * the signals of the grid or list it rebuilds, so only a user's choice reaches chooseMeter,
 * chooseVisit or the filters. Buttons call out through the hooks, the history queries and
 * VisitFiles.
 */
#include "Form_history.h"

#include "AuditTrail.h"
#include "FlexGrid.h"
#include "FormBuilder.h"
#include "Form_cfg_compare.h"
#include "History.h"
#include "Module1.h"
#include "ParameterTable.h"
#include "Prompts.h"
#include "VisitFiles.h"
#include "VisitRecord.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
using K = ControlKind;

// Each control's name, kind and caption, then left, top, width and height in the units of the
// design size set in the constructor. For example, Command_technician at 4680 plus 1560 ends at
// 6240, the right edge of the 120 + 6120 frames above it. The constructor binds members by these
// names, so a renamed entry must be renamed in its bind call too.
const QList<ControlDesign> kControls = {
    {"Label_status", K::Label, {}, 120, 120, 16560, 285},
    {"Frame_meters", K::Frame, "Meters", 120, 480, 6120, 255},
    {"Grid_meters", K::Grid, {}, 120, 780, 6120, 2640},
    {"Frame_visits", K::Frame, "Visits of the meter", 120, 3540, 6120, 255},
    {"Grid_visits", K::Grid, {}, 120, 3840, 6120, 2640},
    {"Frame_technician", K::Frame, "Technician", 120, 6600, 6120, 255},
    {"Label_technician", K::Label, {}, 120, 6960, 4440, 285},
    {"Command_technician", K::Button, "Change name…", 4680, 6900, 1560, 375},
    {"Command_record_found", K::Button, "Record as found", 120, 7440, 1920, 495},
    {"Command_record_left", K::Button, "Record as left", 2160, 7440, 1920, 495},
    {"Command_verify", K::Button, "Verify history", 4200, 7440, 2040, 495},
    {"Frame_records", K::Frame, "Records of the visit", 6480, 480, 10200, 255},
    {"Label_index", K::Label, "Index", 6480, 840, 600, 285},
    {"Combo_index", K::ComboList, {}, 7080, 780, 2520, 315},
    {"Label_origin", K::Label, "Made by", 9720, 840, 840, 285},
    {"Combo_origin", K::ComboList, {}, 10560, 780, 2400, 315},
    {"Command_export", K::Button, "Export", 13080, 750, 1200, 375},
    {"Command_report", K::Button, "Service report…", 14400, 750, 2280, 375},
    {"Grid_records", K::Grid, {}, 6480, 1260, 10200, 3960},
    {"Frame_snapshots", K::Frame, "Snapshots of the meter", 6480, 5340, 10200, 255},
    {"Combo_first", K::ComboList, "Choose a snapshot", 6480, 5640, 4980, 315},
    {"Combo_second", K::ComboList, "Choose a snapshot", 11700, 5640, 4980, 315},
    {"Grid_snapshots", K::Grid, {}, 6480, 6060, 10200, 3000},
    {"Label_snapshot_count", K::Label, {}, 6480, 9180, 8400, 285},
    {"Command_close", K::Button, "Close", 15240, 9120, 1440, 495},
};

// Column titles and widths in twips.
using Columns = QList<std::pair<const char*, int>>;
const Columns kMeterColumns = {
    {"Serial number", 1380}, {"Model", 1980}, {"Last visit", 1740}, {"Visits", 660}};
const Columns kVisitColumns = {
    {"Started", 1740}, {"Ended", 1740}, {"Technician", 1500}, {"Port", 2100}, {"Tool", 720}};
const Columns kRecordColumns = {{"Time", 1980},    {"Index", 600},    {"Parameter", 1440},
                                {"Before", 1200},  {"Written", 1200}, {"Read back", 1200},
                                {"Outcome", 1320}, {"Made by", 1500}, {"Detail", 2400}};
// The snapshot table's parameter and value columns: the values' titles name whole snapshots.
constexpr int kSnapshotNameWidth = 2400;
// Applied after Form_cfg_compare::FillGrid to columns 1, 2 and 3 of the snapshot grid, so they
// replace whatever widths that fill gave them.
constexpr int kSnapshotValueWidth = 3300;

// Shown in place of a value a snapshot lacks; such a row is also not counted as answered in
// compareSnapshots.
const QString kNoResponse = QStringLiteral("No response");

// A grid of a title line and rows of texts; row numbers of rows start at 1.
void Fill(FlexGrid& grid, const Columns& columns, const QList<QStringList>& rows) {
    // Blocked so that resizing and refilling the grid emits no currentCellChanged, which would
    // reach chooseMeter or chooseVisit with rows of the old list.
    const QSignalBlocker quiet(&grid);
    grid.setCols(int(columns.size()));
    // One more row than there are texts, for the title row fixed at row 0; an empty list leaves
    // only the titles.
    grid.setRows(int(rows.size()) + 1);
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    for (int col = 0; col < columns.size(); ++col) {
        grid.setColWidth(col, columns.at(col).second);
        grid.setTextMatrix(0, col, QLatin1String(columns.at(col).first));
    }
    // A row shorter than the columns leaves the rest blank, since value() gives an empty string
    // past the end.
    for (int row = 0; row < rows.size(); ++row)
        for (int col = 0; col < columns.size(); ++col)
            grid.setTextMatrix(row + 1, col, rows.at(row).value(col));
}

void ShowChosen(FlexGrid& grid, int row) {
    // Row is a grid row, 1 being the first text row; 0 means no choice and clears the selection.
    // Blocking keeps this programmatic choice from calling chooseMeter or chooseVisit back.
    const QSignalBlocker quiet(&grid);
    if (row > 0) {
        grid.setCurrentCell(row, 0);
        grid.scrollToItem(grid.item(row, 0));
    } else {
        grid.clearSelection();
    }
}

// The entry of a filter list that filters nothing.
constexpr qint64 kAll = -1;

// Puts entries (text, data) into a list, the entry of data chosen again when it is still there;
// none chosen otherwise.
void FillList(QComboBox& list, const QList<std::pair<QString, qint64>>& entries,
              std::optional<qint64> chosen) {
    // Blocked so that clearing and refilling does not run fillRecords or compareSnapshots at each
    // step; callers run the follow-up themselves.
    const QSignalBlocker quiet(&list);
    list.clear();
    for (const auto& [text, data] : entries)
        list.addItem(text, data);
    // findData gives -1 for data no longer listed, so a vanished choice leaves the list with
    // nothing chosen, as an empty optional does.
    list.setCurrentIndex(chosen ? list.findData(*chosen) : -1);
}

std::optional<qint64> Chosen(const QComboBox& list) {
    // Empty when nothing is chosen; otherwise the entry's data, which is kAll for a filter's first
    // entry.
    return list.currentIndex() < 0 ? std::nullopt : std::optional(list.currentData().toLongLong());
}

QString SnapshotText(const SnapshotEntry& snapshot) {
    // The kind and time, then the file name with native separators when the snapshot names one.
    QString text = SnapshotKindText(snapshot.kind) + QStringLiteral(" ") + RecordTime(snapshot.atMs);
    if (!snapshot.fileName.isEmpty())
        text += QStringLiteral(" (") + QDir::toNativeSeparators(snapshot.fileName) + u')';
    return text;
}
} // namespace

Form_history::Form_history(Module1& module, History& history, HistoryWindowHooks hooks, QWidget* parent)
    : QWidget(parent), m_module(module), m_history(history), m_hooks(std::move(hooks)) {
    // A top-level window even when a parent is given.
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("Form_history"));
    setWindowTitle(QStringLiteral("History"));
    FormBuilder builder(this);
    builder.add(kControls);
    builder.setDesignSize(kWidthTwips, kHeightTwips);
    // Looks each control up by name as the type the member points to, so each member gets the kind
    // its declaration asks for.
    const auto bind = [&](auto*& member, const char* name) {
        member = builder.control<std::remove_reference_t<decltype(*member)>>(QLatin1String(name));
    };
    bind(Label_status, "Label_status");
    bind(Grid_meters, "Grid_meters");
    bind(Grid_visits, "Grid_visits");
    bind(Label_technician, "Label_technician");
    bind(Command_technician, "Command_technician");
    bind(Command_record_found, "Command_record_found");
    bind(Command_record_left, "Command_record_left");
    bind(Command_verify, "Command_verify");
    bind(Combo_index, "Combo_index");
    bind(Combo_origin, "Combo_origin");
    bind(Command_export, "Command_export");
    bind(Command_report, "Command_report");
    bind(Grid_records, "Grid_records");
    bind(Combo_first, "Combo_first");
    bind(Combo_second, "Combo_second");
    bind(Grid_snapshots, "Grid_snapshots");
    bind(Label_snapshot_count, "Label_snapshot_count");
    bind(Command_close, "Command_close");

    // A click on any cell chooses the whole meter or visit row.
    for (FlexGrid* grid : {Grid_meters, Grid_visits})
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Anything (kAll) comes first, then every SetOrigin value from 0 up to Unattributed, each with
    // its number as data; fillRecords turns that number back into a SetOrigin.
    QList<std::pair<QString, qint64>> origins{{QStringLiteral("Anything"), kAll}};
    for (int origin = 0; origin <= int(SetOrigin::Unattributed); ++origin)
        origins.append({OriginText(SetOrigin(origin)), origin});
    // Filled once here; fillRecords never refills this list, so the origin chosen stays across
    // refreshes.
    FillList(*Combo_origin, origins, kAll);

    // Only the new row is passed on; chooseMeter and chooseVisit ignore rows outside their lists,
    // such as -1 when the current cell is cleared.
    connect(Grid_meters, &QTableWidget::currentCellChanged, this, [this](int row) { chooseMeter(row); });
    connect(Grid_visits, &QTableWidget::currentCellChanged, this, [this](int row) { chooseVisit(row); });
    // A filter change rebuilds only the records; fillRecords refills Combo_index under a blocker,
    // so this connection does not fire again.
    connect(Combo_index, &QComboBox::currentIndexChanged, this, &Form_history::fillRecords);
    connect(Combo_origin, &QComboBox::currentIndexChanged, this, &Form_history::fillRecords);
    connect(Combo_first, &QComboBox::currentIndexChanged, this, &Form_history::compareSnapshots);
    connect(Combo_second, &QComboBox::currentIndexChanged, this, &Form_history::compareSnapshots);
    connect(Command_technician, &QPushButton::clicked, this, &Form_history::changeTechnician);
    connect(Command_record_found, &QPushButton::clicked, this,
            [this] { recordSnapshot(SnapshotKind::AsFound); });
    connect(Command_record_left, &QPushButton::clicked, this,
            [this] { recordSnapshot(SnapshotKind::AsLeft); });
    connect(Command_verify, &QPushButton::clicked, this, &Form_history::verify);
    connect(Command_export, &QPushButton::clicked, this,
            [this] { VisitFiles::ExportCsv(m_module, queries(), m_visit); });
    connect(Command_report, &QPushButton::clicked, this,
            [this] { VisitFiles::SaveReport(m_module, queries(), m_visit); });
    connect(Command_close, &QPushButton::clicked, this, &QWidget::close);

    // Each recorded signal restarts the single-shot timer, so records arriving less than 100 ms
    // apart give one Refresh, 100 ms after the last of them.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(100);
    connect(&m_refresh, &QTimer::timeout, this, &Form_history::Refresh);
    connect(&m_history, &History::recorded, &m_refresh, qOverload<>(&QTimer::start));
    // A notice refreshes at once, because the status line shows it.
    connect(&m_history, &History::noticeRaised, this, &Form_history::Refresh);

    // The meter connected now comes first.
    if (m_history.open() && m_history.currentVisit() != 0) {
        // Preselects the serial and visit, which fillMeters and fillVisits then find and show; if
        // the queries do not know the visit, nothing is preselected and the first meter is taken.
        if (const std::optional<VisitSummary> visit = queries().visit(m_history.currentVisit())) {
            m_serial = visit->start.meter.serial;
            m_visit = visit->visit;
        }
    }
    Refresh();
}

void Form_history::setHooks(HistoryWindowHooks hooks) {
    m_hooks = std::move(hooks);
    // Refreshing lets the technician label and the hook-dependent buttons follow the new hooks.
    Refresh();
}

HistoryQueries Form_history::queries() const {
    // A fresh query object over the history's database on each call.
    return HistoryQueries(m_history.database());
}

void Form_history::Refresh() {
    // While the history is not open, the choice is dropped, so fillMeters starts with no meter and
    // the detail lists come out empty.
    if (m_history.open()) {
        Label_status->setText(QStringLiteral("History: ") + QDir::toNativeSeparators(m_history.filePath()));
    } else {
        Label_status->setText(m_history.notice().isEmpty()
                                  ? QStringLiteral("History is off: this run keeps no history.")
                                  : m_history.notice());
        m_serial.clear();
        m_visit = 0;
    }
    // The name is asked of the hook on each refresh; with no hook, the label reads as if no name
    // were given.
    const QString technician = m_hooks.technician ? m_hooks.technician() : QString();
    Label_technician->setText(technician.isEmpty() ? QStringLiteral("No name given") : technician);
    fillMeters();
}

void Form_history::fillMeters() {
    // Meters are queried only while the history is on; otherwise the grid keeps only its titles.
    m_meters = m_history.isOn() ? queries().meters() : QList<MeterSummary>();
    QList<QStringList> rows;
    // chosen is a grid row: the meter at list position k sits in row k + 1, since row 0 holds the
    // titles, which is why rows.size() is read right after the append.
    int chosen = 0;
    for (const MeterSummary& meter : std::as_const(m_meters)) {
        rows.append(
            {meter.serial, meter.model, RecordTime(meter.lastVisitMs, false), QString::number(meter.visits)});
        if (meter.serial == m_serial)
            chosen = int(rows.size());
    }
    // A serial no longer listed, or none yet, falls back to the first meter, with its visit reset
    // so that fillVisits picks that meter's first visit. With no meters, the serial is kept and
    // the selection is cleared.
    if (chosen == 0 && !m_meters.isEmpty()) {
        chosen = 1;
        m_serial = m_meters.first().serial;
        m_visit = 0;
    }
    Fill(*Grid_meters, kMeterColumns, rows);
    ShowChosen(*Grid_meters, chosen);
    // Visits and snapshots both read m_serial, so they run only after it is settled.
    fillVisits();
    fillSnapshots();
}

void Form_history::fillVisits() {
    // No meter gives an empty visit list, which leaves m_visit at 0 below.
    m_visits = m_serial.isEmpty() ? QList<VisitSummary>() : queries().visitsOf(m_serial);
    QList<QStringList> rows;
    int chosen = 0;
    for (const VisitSummary& visit : std::as_const(m_visits)) {
        // A visit without an end time reads as under way only when it is the history's current
        // visit.
        const QString ended = visit.endedMs                             ? RecordTime(*visit.endedMs, false)
                              : visit.visit == m_history.currentVisit() ? QStringLiteral("under way")
                                                                        : QStringLiteral("no end recorded");
        rows.append({RecordTime(visit.startedMs, false), ended, visit.start.technician, visit.start.port,
                     visit.start.toolVersion});
        if (visit.visit == m_visit)
            chosen = int(rows.size());
    }
    // A chosen visit that is gone, or never chosen, falls back to the first visit listed, or to 0
    // when there is none; 0 empties the records and disables export and report.
    if (chosen == 0) {
        chosen = m_visits.isEmpty() ? 0 : 1;
        m_visit = m_visits.isEmpty() ? 0 : m_visits.first().visit;
    }
    Fill(*Grid_visits, kVisitColumns, rows);
    ShowChosen(*Grid_visits, chosen);
    fillRecords();
}

void Form_history::fillRecords() {
    const HistoryQueries history = queries();
    // All comes first, then each index the visit wrote, once, named after its first record; writes
    // to 12, 3 and 12 give All, 3, 12 after the sort.
    QList<std::pair<QString, qint64>> indexes{{QStringLiteral("All"), kAll}};
    QList<int> seen;
    // This unfiltered read feeds only the index list, so the list does not shrink when the origin
    // filter hides records.
    const QList<SetEntry> all = m_visit == 0 ? QList<SetEntry>() : history.setsOf(m_visit);
    for (const SetEntry& entry : all) {
        if (seen.contains(entry.record.index))
            continue;
        seen.append(entry.record.index);
        indexes.append(
            {QStringLiteral("%1  %2").arg(entry.record.index).arg(entry.record.name), entry.record.index});
    }
    // The sort starts after All so that All stays on top.
    std::sort(indexes.begin() + 1, indexes.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    // An index this visit never wrote shows all of them.
    const bool kept = seen.contains(int(Chosen(*Combo_index).value_or(kAll)));
    // The choice is read before the refill, because FillList clears the list first.
    FillList(*Combo_index, indexes, kept ? Chosen(*Combo_index) : kAll);

    SetFilter filter;
    // Read again after the refill; kAll, or nothing chosen, sets no index filter, and the origin
    // below works the same way.
    if (const qint64 index = Chosen(*Combo_index).value_or(kAll); index != kAll)
        filter.index = int(index);
    if (const qint64 origin = Chosen(*Combo_origin).value_or(kAll); origin != kAll)
        filter.origin = SetOrigin(origin);
    QList<QStringList> rows;
    // This second read applies the filter, so the grid shows only records matching both lists.
    for (const SetEntry& entry : m_visit == 0 ? QList<SetEntry>() : history.setsOf(m_visit, filter)) {
        const SetRecord& r = entry.record;
        // A before or read-back value the record lacks shows as an empty cell.
        rows.append({RecordTime(entry.atMs), QString::number(r.index), r.name, r.before.value_or(QString()),
                     r.written, r.readBack.value_or(QString()), OutcomeText(r.outcome), OriginText(r.origin),
                     r.originDetail});
    }
    Fill(*Grid_records, kRecordColumns, rows);
    // The buttons are updated here because every change of visit ends in fillRecords.
    updateButtons();
}

void Form_history::fillSnapshots() {
    // Both choices are read before the lists are refilled, since FillList clears them.
    const std::optional<qint64> first = Chosen(*Combo_first);
    const std::optional<qint64> second = Chosen(*Combo_second);
    m_snapshots = m_serial.isEmpty() ? QList<SnapshotEntry>() : queries().snapshotsOf(m_serial);
    QList<std::pair<QString, qint64>> entries;
    bool kept = false;
    for (const SnapshotEntry& snapshot : std::as_const(m_snapshots)) {
        entries.append({SnapshotText(snapshot), snapshot.seq});
        // kept turns true when either earlier choice is among this meter's snapshots; both choices
        // are then restored, and one that is gone stays unset.
        kept = kept || snapshot.seq == first || snapshot.seq == second;
    }
    // Another meter: its two latest snapshots, older first.
    const auto latest = [&](qsizetype back) -> std::optional<qint64> {
        // back counts from the end of the list as the query returns it: 0 is the last entry and 1
        // the one before; a list too short gives nothing.
        if (m_snapshots.size() <= back)
            return std::nullopt;
        return m_snapshots.at(m_snapshots.size() - 1 - back).seq;
    };
    // When nothing is kept, snapshots 4, 7 and 9 listed in that order make first 7 and second 9.
    // With only 4, first is 4 and second stays unset, which asks for a second choice; with none,
    // both stay unset.
    FillList(*Combo_first, entries, kept ? first : latest(m_snapshots.size() > 1 ? 1 : 0));
    FillList(*Combo_second, entries, kept ? second : (m_snapshots.size() > 1 ? latest(0) : std::nullopt));
    // Called directly, because the refills were silent.
    compareSnapshots();
}

void Form_history::compareSnapshots() {
    // Matches a list's chosen seq against the loaded snapshots; an unset list, or a seq not
    // loaded, gives null.
    const auto find = [this](const QComboBox* list) -> const SnapshotEntry* {
        for (const SnapshotEntry& snapshot : std::as_const(m_snapshots))
            if (snapshot.seq == Chosen(*list))
                return &snapshot;
        return nullptr;
    };
    const SnapshotEntry* first = find(Combo_first);
    const SnapshotEntry* second = find(Combo_second);
    QList<CompareRow> rows;
    // Rows are built only when both snapshots are found; otherwise the grid gets only its titles.
    if (first && second) {
        // The names of the meter's model, as its latest visit reported it.
        const auto meter = std::find_if(m_meters.cbegin(), m_meters.cend(),
                                        [this](const MeterSummary& m) { return m.serial == m_serial; });
        // A meter not found in m_meters gives an empty model name to ParameterNamesOf.
        const std::function<QString(int)> names =
            ParameterNamesOf(meter == m_meters.cend() ? QString() : meter->model);
        for (const SnapshotRow& row : CompareSnapshots(*first, *second).rows) {
            CompareRow shown;
            shown.index = row.index;
            shown.name = names(row.index);
            // The first snapshot fills the file-value column and the second the meter-value
            // column. A side with no value shows No response, and the row does not count as
            // answered.
            shown.fileValue = row.first.value_or(kNoResponse);
            shown.meterValue = row.second.value_or(kNoResponse);
            shown.answered = row.first && row.second;
            shown.differs = row.differs;
            rows.append(shown);
        }
    }
    // The value columns are titled after the whole snapshots, empty for a side not chosen.
    Form_cfg_compare::FillGrid(*Grid_snapshots, first ? SnapshotText(*first) : QString(),
                               second ? SnapshotText(*second) : QString(), rows);
    // Set after FillGrid so that these widths replace its own for the name column and both value
    // columns.
    Grid_snapshots->setColWidth(1, kSnapshotNameWidth);
    Grid_snapshots->setColWidth(2, kSnapshotValueWidth);
    Grid_snapshots->setColWidth(3, kSnapshotValueWidth);
    // With no snapshots at all, a note appears only when a meter is chosen; with fewer than two
    // chosen, the label asks for two; otherwise it gives the count as Form_cfg_compare words it.
    if (m_snapshots.isEmpty())
        Label_snapshot_count->setText(
            m_serial.isEmpty() ? QString() : QStringLiteral("No snapshot of this meter was recorded."));
    else if (!first || !second)
        Label_snapshot_count->setText(QStringLiteral("Choose two snapshots to compare them."));
    else
        Label_snapshot_count->setText(Form_cfg_compare::CountText(rows));
}

void Form_history::updateButtons() {
    const bool on = m_history.isOn();
    // m_recording keeps both record buttons off from the click until the hook reports the end, so
    // a second reading cannot start meanwhile.
    const bool meter = on && m_history.currentVisit() != 0 && !m_recording;
    Command_record_found->setEnabled(meter && bool(m_hooks.recordSnapshot));
    Command_record_left->setEnabled(meter && bool(m_hooks.recordSnapshot));
    Command_verify->setEnabled(on);
    Command_export->setEnabled(on && m_visit != 0);
    Command_report->setEnabled(on && m_visit != 0);
    Command_technician->setEnabled(bool(m_hooks.setTechnician));
}

void Form_history::chooseMeter(int row) {
    // Row is a grid row, so meter k sits at k - 1 in m_meters. Rows outside the list, such as -1,
    // and a click on the meter already chosen change nothing, which keeps the chosen visit.
    if (row < 1 || row > m_meters.size() || m_meters.at(row - 1).serial == m_serial)
        return;
    m_serial = m_meters.at(row - 1).serial;
    // Reset so that fillVisits falls back to the new meter's first visit.
    m_visit = 0;
    fillVisits();
    fillSnapshots();
}

void Form_history::chooseVisit(int row) {
    // The same row rule as chooseMeter; only the records depend on the visit, so only they are
    // refilled.
    if (row < 1 || row > m_visits.size() || m_visits.at(row - 1).visit == m_visit)
        return;
    m_visit = m_visits.at(row - 1).visit;
    fillRecords();
}

void Form_history::changeTechnician() {
    const QString current = m_hooks.technician ? m_hooks.technician() : QString();
    // A cancelled or blank entry trims to empty and changes nothing.
    const QString name = m_module.prompts()
                             .InputBox(QStringLiteral("The technician's name, recorded with each visit:"),
                                       QStringLiteral("Technician"), current)
                             .trimmed();
    if (name.isEmpty() || !m_hooks.setTechnician)
        return;
    m_hooks.setTechnician(name);
    // Refreshed so the label shows the name as the settings now keep it.
    Refresh();
}

void Form_history::recordSnapshot(SnapshotKind kind) {
    // Set before the hook runs, because the hook may call done much later, after other work has
    // finished.
    m_recording = true;
    updateButtons();
    // The buttons stay off until the reading has ended, which may be after a scan pass or another
    // activity; the window may close meanwhile.
    m_hooks.recordSnapshot(kind, [self = QPointer<Form_history>(this)] {
        // The QPointer reads null once the window is deleted, so a done arriving after a close
        // touches nothing.
        if (!self)
            return;
        self->m_recording = false;
        // Refresh ends in updateButtons, which turns the record buttons back on, and it lets the
        // snapshot lists pick up the new reading.
        self->Refresh();
    });
}

void Form_history::verify() {
    // The check runs over the whole database at each press; its outcome goes into one message box
    // with the file path.
    m_module.prompts().MsgBox(TrailCheckText(m_history.filePath(), VerifyTrail(m_history.database())));
}
