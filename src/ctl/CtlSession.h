#pragma once

#include "ComPortMap.h"
#include "CtlOptions.h"
#include "CtlPrompts.h"
#include "History.h"
#include "Module1.h"
#include "ParameterTable.h"
#include "SettingsStore.h"
#include "TerminationSignals.h"

#include <memory>
#include <optional>

// The desktop tool's settings as the command line reads them: the technician the service history
// names is the one the desktop tool saved, else the user logged in. Nothing is saved for it.
class CtlSettings : public QtSettingsStore {
public:
    QString GetSetting(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const override;
    static QString LoginName();
};

namespace Kz9Ctl {

// The parameter table of the meter's model: the base rows, and the model rows once the firmware
// version is read (only when an index beyond them is asked for, or a visit begins).
class Parameters {
public:
    explicit Parameters(Module1& module) : m_module(module), m_table(BuildParameterTable()) {}
    bool loadModel();
    std::optional<ParameterRow> rowOf(int index);
    // The table with the rows of every index in indexes, as far as the model has them; false when
    // the firmware version was needed and went unanswered.
    bool cover(const QList<int>& indexes);
    const ParameterTable& table() const { return m_table; }

private:
    Module1& m_module;
    ParameterTable m_table;
    bool m_model = false;
    bool m_modelAsked = false; // the firmware version was asked for, answered or not
};

// One meter session: the port, the service history's visit, the login, and the farewell on every
// way out.
class Session {
public:
    // recorded: the sets of this run go into the service history (unless --no-history).
    Session(const Options& options, bool recorded);
    ~Session() { close(); }

    Module1& module() { return m_module; }
    Parameters& parameters() { return m_parameters; }
    bool stopped() const { return m_module.ActivitiesStopped(); }
    void stop() { m_module.StopActivities(); }

    // Opens the port (and dials), then begins the history's visit when this run records one.
    std::optional<Failure> open();
    // A login reaching level; the failure says why not.
    std::optional<Failure> logIn(QString password, int level);
    Failure noAnswer() const;
    // The farewell when a login was made, the modem hung up, the port closed: once.
    void close();

private:
    void trace();
    std::optional<Failure> beginVisit();

    const Options& m_options;
    CtlPrompts m_prompts;
    CtlSettings m_settings;
    ComPortMap m_ports;
    // Outlives the link, whose farewell ends the visit.
    std::unique_ptr<History> m_history;
    Module1 m_module;
    Parameters m_parameters;
    TerminationSignals m_signals;
    bool m_opened = false;
    bool m_loggedIn = false;
    qint64 m_traced = 0;
};

} // namespace Kz9Ctl
