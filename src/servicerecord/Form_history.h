#pragma once

#include "HistoryQueries.h"
#include "HistoryWindowHooks.h"

#include <QList>
#include <QTimer>
#include <QWidget>

class FlexGrid;
class History;
class Module1;
class QComboBox;
class QLabel;
class QPushButton;

// The History window: the meters the history knows, a meter's visits, a visit's set records (by
// index, by what made them), two snapshots of the meter side by side, the visit's CSV and service
// report, the trail's check, the technician's name, and snapshots of the meter connected now. It
// reads the history and never changes a record; it opens with or without a meter, and says so when
// the history is off.
class Form_history : public QWidget {
    Q_OBJECT
public:
    Form_history(Module1& module, History& history, HistoryWindowHooks hooks = {}, QWidget* parent = nullptr);

    // Reads the history again; the meter, visit, filters and snapshots chosen stay chosen.
    void Refresh();
    void setHooks(HistoryWindowHooks hooks);

    QString chosenSerial() const { return m_serial; }
    qint64 chosenVisit() const { return m_visit; }

    QLabel* Label_status;
    FlexGrid* Grid_meters;
    FlexGrid* Grid_visits;
    QLabel* Label_technician;
    QPushButton* Command_technician;
    QPushButton* Command_record_found;
    QPushButton* Command_record_left;
    QPushButton* Command_verify;
    QComboBox* Combo_index;
    QComboBox* Combo_origin;
    QPushButton* Command_export;
    QPushButton* Command_report;
    FlexGrid* Grid_records;
    QComboBox* Combo_first;
    QComboBox* Combo_second;
    FlexGrid* Grid_snapshots;
    QLabel* Label_snapshot_count;
    QPushButton* Command_close;

    static constexpr int kWidthTwips = 16920;
    static constexpr int kHeightTwips = 10320;

private:
    HistoryQueries queries() const;
    void fillMeters();
    void fillVisits();
    void fillRecords();
    void fillSnapshots();
    void compareSnapshots();
    void updateButtons();
    void chooseMeter(int row);
    void chooseVisit(int row);
    void changeTechnician();
    void recordSnapshot(SnapshotKind kind);
    void verify();

    Module1& m_module;
    History& m_history;
    HistoryWindowHooks m_hooks;
    QTimer m_refresh; // gathers the records of a burst into one refresh
    QList<MeterSummary> m_meters;
    QList<VisitSummary> m_visits;
    QList<SnapshotEntry> m_snapshots;
    QString m_serial;
    qint64 m_visit = 0;
    bool m_recording = false;
};
