#include "Acquisition.h"

#include "FlexGrid.h"
#include "LinkHold.h"
#include "Module1.h"
#include "NumberText.h"
#include "Prompts.h"
#include "ScanSwitch.h"

#include <QDir>

namespace {
constexpr int kNameColumn = 1;
constexpr int kValueColumn = 2;
constexpr int kLinkRetryMs = 20;

QString SaveFailure(const QString& path, const QString& error) {
    return QStringLiteral("The workbook could not be saved as %1: %2. The acquisition goes on and keeps "
                          "every row; the next save tries again.")
        .arg(QDir::toNativeSeparators(path), error);
}

QString FinalSaveFailure(const QString& path, const QString& error) {
    return QStringLiteral("The workbook could not be saved as %1: %2.")
        .arg(QDir::toNativeSeparators(path), error);
}

// What of the run the journal holds: every row, or which rows it lacks (it keeps the rows before its
// first failed line).
QString JournalHolding(const QString& path, qint64 kept, qint64 rows) {
    const QString journal = QDir::toNativeSeparators(path);
    if (kept >= rows)
        return QStringLiteral("Every row of the run is in %1.").arg(journal);
    if (kept == 0)
        return QStringLiteral("No row of the run is in %1.").arg(journal);
    if (kept + 1 == rows)
        return QStringLiteral("Row %1 of the run is missing from %2.").arg(rows).arg(journal);
    return QStringLiteral("Rows %1 to %2 of the run are missing from %3.")
        .arg(kept + 1)
        .arg(rows)
        .arg(journal);
}

const QString kSaveElsewhere = QStringLiteral("Save the workbook under another name?");

QString JournalFailure(const QString& path, const QString& error) {
    return QStringLiteral("The journal %1 cannot be written: %2. The acquisition goes on; only the "
                          "workbook keeps its rows.")
        .arg(QDir::toNativeSeparators(path), error);
}
} // namespace

Acquisition::Acquisition(Module1& module, const ParameterTable& parameters, FlexGrid& grid, ScanSwitch& scan,
                         QTimer& sampleTimer, QTimer& saveTimer, RunActivity runActivity, QObject* parent)
    : QObject(parent), m_module(module), m_parameters(parameters), m_grid(grid), m_scan(scan),
      m_sampleTimer(sampleTimer), m_runActivity(std::move(runActivity)) {
    // A coarse timer may tick a twentieth of the period early or late.
    m_sampleTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_sampleTimer, &QTimer::timeout, this, [this] {
        m_sampleTick = true;
        requestSample();
    });
    connect(&saveTimer, &QTimer::timeout, this, [this] { m_saveDue = true; });
    m_linkWait.setSingleShot(true);
    m_linkWait.setInterval(kLinkRetryMs);
    connect(&m_linkWait, &QTimer::timeout, this, &Acquisition::requestSample);
    connect(&m_saver, &WorkbookSaver::saved, this, &Acquisition::onSaved);
}

void Acquisition::Start() {
    if (m_state != State::Idle)
        return;
    m_state = State::Asking;
    m_runActivity([this] { ask(); });
}

void Acquisition::ask() {
    if (m_state != State::Asking)
        return;
    m_scan.switchOff();
    m_grid.Clear();
    m_saveDue = false;
    const std::optional<AcquisitionPlan> plan = AcquisitionPlanning::Ask(m_module);
    if (!plan || m_module.ActivitiesStopped()) {
        // The scan stays off and the grid empty; "Scan enable/disable" brings them back.
        m_state = State::Idle;
        return;
    }
    begin(*plan);
}

void Acquisition::begin(const AcquisitionPlan& plan) {
    m_plan = plan;
    m_names.clear();
    for (const int index : plan.indexes)
        m_names << AcquisitionRow::IndexName(m_parameters, index);
    m_sheet.begin(m_names);
    if (!m_journal.open(AcquisitionJournal::PathFor(plan.fileName), m_names))
        tellJournalFailure();
    m_samples = 0;
    m_sampleTick = false;
    m_stopAsked = false;
    m_failureTold = false;
    // An interval of 0 never ticks: the first row is the only one until "Stop acquisition".
    m_sampleTimer.setInterval(plan.periodMs);
    if (plan.periodMs > 0)
        m_sampleTimer.start();
    m_state = State::Sampling;
    emit started(m_names);
    // The first row at once, unless the configuration screen holds the link just now.
    runSample();
}

void Acquisition::requestSample() {
    // Ticks never queue up: one sample waits at most, and it reads afresh when it runs.
    if (m_state != State::Sampling || m_sampleQueued || m_inSample)
        return;
    m_sampleQueued = true;
    m_runActivity([this] {
        m_sampleQueued = false;
        runSample();
    });
}

void Acquisition::runSample() {
    if (m_state != State::Sampling)
        return;
    if (m_stopAsked) {
        end();
        return;
    }
    // Another window is in the middle of an exchange (the configuration screen's live readings, an
    // edit, a procedure): the row starts once it is done.
    if (m_module.ExchangeInProgress()) {
        m_linkWait.start();
        return;
    }
    takeSample();
}

void Acquisition::takeSample() {
    m_sampleTick = false;
    m_inSample = true;
    AcquisitionSample sample{QDateTime::currentDateTime(), double(m_samples) * m_plan.periodMs / 1000.0, {}};
    {
        // Keeps the configuration screen's live readings off the link between the row's reads.
        const LinkHold hold(m_module);
        for (int i = 0; i < m_plan.indexes.size(); ++i) {
            const std::optional<QString> reply = AcquisitionRow::Read(m_module, m_plan.indexes.at(i));
            // Exit during the row: the final save has had the rows that were complete.
            if (m_module.ActivitiesStopped() || m_state != State::Sampling) {
                m_inSample = false;
                return;
            }
            sample.values.append(AcquisitionRow::ValueOf(reply));
            showLine(i + 1, m_names.at(i), reply, sample.values.last());
        }
    }
    m_sheet.addSample(sample);
    // Told once: a journal that failed takes no further line.
    if (m_journal.isOpen() && !m_journal.append(sample))
        tellJournalFailure();
    ++m_samples;
    m_inSample = false;
    emit sampled(sample);
    if (m_saveDue) {
        m_saveDue = false;
        save();
    }
    if (m_stopAsked) {
        end();
        return;
    }
    // Another activity may have switched the scan on since the last row.
    m_scan.switchOff();
    // A tick during the row: the next one starts at once, from the event loop, so that rows that
    // follow each other never pile up on the stack.
    if (m_sampleTick)
        QTimer::singleShot(0, this, &Acquisition::requestSample);
}

void Acquisition::showLine(int line, const QString& name, const std::optional<QString>& reply,
                           const WorkbookCell& value) {
    m_grid.setTextMatrix(line, kNameColumn, name);
    QString text;
    if (!reply)
        text = QStringLiteral("no response");
    else if (const double* number = std::get_if<double>(&value))
        text = SignedNumberText(*number);
    else if (const QString* meterText = std::get_if<QString>(&value))
        text = *meterText;
    m_grid.setTextMatrix(line, kValueColumn, text);
}

void Acquisition::Stop() {
    m_sampleTimer.stop();
    m_sampleTick = true;
    m_scan.switchOn();
    if (m_state != State::Sampling)
        return;
    m_stopAsked = true;
    // A row being read ends first, and a sample waiting for its turn ends the run when it comes.
    if (!m_inSample && !m_sampleQueued)
        end();
}

void Acquisition::end() {
    m_state = State::Ending;
    m_sampleTimer.stop();
    m_linkWait.stop();
    // The live scan writes from line 2 on: a row of the run left in the grid would pass for a reading.
    for (int line = 1; line <= m_plan.indexes.size(); ++line) {
        m_grid.setTextMatrix(line, kNameColumn, QString());
        m_grid.setTextMatrix(line, kValueColumn, QString());
    }
    emit stopped();
    save();
}

void Acquisition::tellJournalFailure() {
    m_module.prompts().Notice(JournalFailure(m_journal.path(), m_journal.error()));
}

QString Acquisition::journalHolding() const {
    return JournalHolding(AcquisitionJournal::PathFor(m_plan.fileName), m_journal.rows(), m_samples);
}

QString Acquisition::askOtherName(const QString& path, const QString& error) {
    const QString question = FinalSaveFailure(path, error) + QLatin1Char(' ') + journalHolding() +
                             QLatin1Char(' ') + kSaveElsewhere;
    if (m_module.prompts().MsgBox(question, Prompts::Buttons::YesNo) != Prompts::Answer::Yes ||
        m_module.ActivitiesStopped())
        return {};
    return AcquisitionPlanning::ChooseNewWorkbookName(m_module);
}

void Acquisition::save() {
    m_saver.save(m_sheet.content(), m_plan.fileName);
}

void Acquisition::EndForExit() {
    if (m_state != State::Sampling && m_state != State::Ending)
        return;
    m_exiting = true;
    if (m_state == State::Sampling)
        end();
    m_saver.finish();
}

void Acquisition::onSaved(bool ok, const QString& path, const QString& error) {
    const bool last = m_state == State::Ending && !m_saver.busy();
    if (ok) {
        m_failureTold = false;
    } else if (m_exiting) {
        // The program ends at once: what the journal holds is what is left.
        qWarning("Acquisition: %s %s", qPrintable(FinalSaveFailure(path, error)),
                 qPrintable(journalHolding()));
    } else if (last) {
        // The rows in memory are let go only once a workbook holds them or the user declines.
        if (const QString other = askOtherName(path, error); !other.isEmpty()) {
            m_saver.save(m_sheet.content(), other);
            return;
        }
    } else if (!m_failureTold) {
        m_failureTold = true;
        m_module.prompts().Notice(SaveFailure(path, error));
    }
    if (last) {
        m_journal.close();
        m_state = State::Idle;
        emit ended();
    }
}
