#pragma once

#include "ConfigFile.h"
#include "ConfigTransfer.h"
#include "ParameterTable.h"
#include "ProcedureFamily.h"

#include <QPointer>

#include <optional>

class Form_cfg_compare;
class QTimer;
struct CompareRow;

// The configuration files of the configuration screen as one family: "Save cfg to file" reads every
// configuration index into a file, "Recall Cfg from file" writes a file back into the meter and
// reads each value back, and "Compare cfg with file" shows how a file differs from the meter, from
// where "Write file values to meter" writes the differing values alone as a recall writes them.
class ConfigFiles : public ProcedureFamily {
    Q_OBJECT
public:
    // indexList is the screen's ConfigIndexList and liveReadings the timer of its live readings;
    // both belong to the screen. The parameter table names the indexes in the compare table and
    // outlives the screen.
    ConfigFiles(ConfigScreen& screen, const QString& indexList, const QTimer& liveReadings,
                const ParameterTable& parameters);

    // The compare table last opened, while it is open.
    Form_cfg_compare* compareTable() const;

    static constexpr int kSettleMs = kRecallSettleMs;
    static constexpr int kAttempts = kRecallAttempts;
    // A save waits for a tick of the live readings due this soon, rather than let it fall into its
    // next read, where the held link would make the panel skip it.
    static constexpr int kLiveTurnMs = 100;

private:
    void Save();
    void Recall();
    void Compare();
    // fileName: the compared file's, which the service history names the writes by.
    void WriteDiffering(const QString& fileName);
    // The lines read from the meter as the compare table's rows, the link held and the screen's
    // progress bar showing how far; nothing when the screen closed meanwhile.
    std::optional<QList<CompareRow>> readRows(const QList<ConfigLine>& lines);

    const QString& m_indexList;
    const QTimer& m_liveReadings;
    const ParameterTable& m_parameters;
    QPointer<Form_cfg_compare> m_compareTable;
};
