#pragma once

#include "AcquisitionJournal.h"
#include "AcquisitionPlan.h"
#include "AcquisitionSheet.h"
#include "ParameterTable.h"
#include "WorkbookSaver.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class FlexGrid;
class Module1;
class ScanSwitch;

// "Acquire data to Excel file": chosen meter indexes read at a fixed period into a workbook, one row
// per sample, with the variable grid showing the values in place of the live scan. Each sample is
// one activity of the main window, so the other buttons work between samples and a sample never
// cuts into another activity's exchanges, nor into an exchange of another window. The workbook is saved at
// the first sample after each tick of the save timer and at the end, on a worker thread; a journal beside it
// gets every row as it is taken. When the final save fails, the rows are kept until a workbook under
// another name holds them or the user lets them go.
class Acquisition : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Asking, Sampling, Ending };
    // Runs a user's activity that needs the link now, or after the one that runs.
    using RunActivity = std::function<void(std::function<void()>)>;

    // sampleTimer and saveTimer are the main window's Timer4 and Timer5.
    Acquisition(Module1& module, const ParameterTable& parameters, FlexGrid& grid, ScanSwitch& scan,
                QTimer& sampleTimer, QTimer& saveTimer, RunActivity runActivity, QObject* parent = nullptr);

    // Click of "Acquire data to Excel file"; does nothing while a run is going on.
    void Start();
    // Click of "Stop acquisition": the sample timer stops, the scan is switched on, and a run ends
    // after the row being read, with its final save.
    void Stop();
    // The program is ending: the run ends at once with a final save of the rows taken, written
    // before this returns.
    void EndForExit();

    State state() const { return m_state; }
    const AcquisitionPlan& plan() const { return m_plan; }
    const QStringList& names() const { return m_names; }
    const AcquisitionSheet& sheet() const { return m_sheet; }
    // Rows taken in this run (or the last one).
    qint64 samples() const { return m_samples; }

signals:
    // Sampling has begun; names head the value columns.
    void started(const QStringList& names);
    // A row has been taken (its start is when its first read began).
    void sampled(const AcquisitionSample& sample);
    // No further row is taken; the final save follows.
    void stopped();
    // The run has ended and its final save is written, or has failed and the user declined to save the
    // workbook under another name.
    void ended();

private:
    void ask();
    void begin(const AcquisitionPlan& plan);
    void requestSample();
    void runSample();
    void takeSample();
    void showLine(int line, const QString& name, const std::optional<QString>& reply,
                  const WorkbookCell& value);
    void save();
    void end();
    void onSaved(bool ok, const QString& path, const QString& error);
    void tellJournalFailure();
    // Which rows of the run the journal holds, as the final save's failure box says it.
    QString journalHolding() const;
    // After a failed final save: the box, and the name to save under when the user wants another.
    QString askOtherName(const QString& path, const QString& error);

    Module1& m_module;
    const ParameterTable& m_parameters;
    FlexGrid& m_grid;
    ScanSwitch& m_scan;
    QTimer& m_sampleTimer;
    RunActivity m_runActivity;
    // Retries a sample while another window's exchange runs.
    QTimer m_linkWait;

    State m_state = State::Idle;
    AcquisitionPlan m_plan;
    QStringList m_names;
    AcquisitionSheet m_sheet;
    AcquisitionJournal m_journal;
    WorkbookSaver m_saver;
    qint64 m_samples = 0;
    bool m_sampleTick = false; // the sample timer ticked since the last row began
    bool m_saveDue = false;    // the save timer ticked since the last save
    bool m_sampleQueued = false;
    bool m_inSample = false;
    bool m_stopAsked = false;
    bool m_exiting = false;
    bool m_failureTold = false; // a failed save has been told; told again after a good one
};
