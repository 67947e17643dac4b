#pragma once

#include "ConfigFile.h"
#include "ParameterTable.h"

#include <QObject>
#include <QPointer>

#include <optional>

class Form_cfg_compare;
class ProcedureScreen;

// The configuration files of the configuration screen: "Save cfg to file" reads every configuration
// index into a file, "Recall Cfg from file" writes a file back into the meter and reads each value
// back, and "Compare cfg with file" shows how a file differs from the meter without writing. One of
// them runs at a time.
class ConfigFiles : public QObject {
    Q_OBJECT
public:
    // Connects the screen's three buttons; lives as long as the screen's window does. The parameter
    // table names the indexes in the compare table and must outlive the screen.
    ConfigFiles(ProcedureScreen& screen, const ParameterTable& parameters);

    void Save();
    void Recall();
    void Compare();

    bool isRunning() const { return m_running; }
    // The compare table last opened, while it is open.
    Form_cfg_compare* compareTable() const;

    static constexpr int kSettleMs = 500; // after each set request of a recall
    static constexpr int kAttempts = 2;   // set and read back, per line of a recall
    // A save waits for a tick of the live readings due this soon, rather than let it fall into its
    // next read, where the held link would make the panel skip it.
    static constexpr int kLiveTurnMs = 100;

private:
    // Runs procedure unless another one of this family is running.
    void run(void (ConfigFiles::*procedure)());
    // The confirmation asked about a chosen file's name.
    using Question = QString (*)(const QString& name);
    // The name the user picks and, when there is a question, confirms with OK; empty when the user
    // gave none or the screen closed meanwhile.
    QString chooseFile(Question question);
    // The chosen name and the file's checked lines; no lines when the user gave no name, the file
    // could not be read or failed the check (a box has said so), or the screen closed meanwhile.
    std::pair<QString, std::optional<QList<ConfigLine>>> chooseLines(Question question);
    // The checked lines of a file, or nothing after a box that says why not.
    std::optional<QList<ConfigLine>> readFile(const QString& name);

    ProcedureScreen& m_screen;
    const ParameterTable& m_parameters;
    bool m_running = false;
    QPointer<Form_cfg_compare> m_compareTable;
};
