#pragma once

#include "HistoryWindowHooks.h"

#include <QObject>
#include <QPointer>

class Form1;
class Form_history;
class History;
class Module1;

// The History window and the service report of this run, as the main window offers them: "History"
// opens the window (with or without a meter), "Service report…" writes the report of the visit
// under way.
class ServiceRecord : public QObject {
    Q_OBJECT
public:
    ServiceRecord(Module1& module, History& history, QObject* parent = nullptr);
    ~ServiceRecord() override;

    // What the window asks of the link and the settings; the window open now gets them too.
    void setHooks(HistoryWindowHooks hooks);
    // Those of the tool on its meter: a snapshot reads the configuration file's indexes, once no
    // exchange is in progress, as an activity of the main window, so that the live scan keeps off
    // the link meanwhile (its progress bar a window of its own, which a closed History window does
    // not take along); the technician's name is the settings'.
    static HistoryWindowHooks ToolHooks(Form1& form1);
    // Connects the main window's "History" and "Service report…" buttons.
    void installOn(Form1& form1);

    // Shows the History window, made on first use after it was closed.
    Form_history* showWindow();
    Form_history* window() const;
    // The report of the visit under way; a message says why when there is none.
    void reportCurrentVisit();

private:
    Module1& m_module;
    History& m_history;
    HistoryWindowHooks m_hooks;
    QPointer<Form_history> m_window;
};
