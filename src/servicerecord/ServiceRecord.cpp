/*
 * Owns at most one History window at a time and connects the main window's History and report
 * buttons to it and to the visit under way. m_window is a QPointer: the window deletes itself when
 * closed, the pointer then reads null, and showWindow makes a new window with the hooks held here.
 * ToolHooks builds those hooks from the main window, waiting until the link is free and then
 * running the snapshot read as an activity.
 */
#include "ServiceRecord.h"

#include "ConfigSnapshot.h"
#include "Form1.h"
#include "Form_history.h"
#include "History.h"
#include "Module1.h"
#include "Prompts.h"
#include "ServiceVisit.h"
#include "VisitFiles.h"

#include <QPushButton>

ServiceRecord::ServiceRecord(Module1& module, History& history, QObject* parent)
    : QObject(parent), m_module(module), m_history(history) {}

ServiceRecord::~ServiceRecord() {
    // The window has no parent, so it is deleted here while still open; after a close the QPointer
    // is null and the delete does nothing.
    delete m_window;
}

void ServiceRecord::setHooks(HistoryWindowHooks hooks) {
    m_hooks = std::move(hooks);
    // An open window gets the new hooks at once; a window made later takes them when it is made.
    if (m_window)
        m_window->setHooks(m_hooks);
}

HistoryWindowHooks ServiceRecord::ToolHooks(Form1& form1) {
    Module1& module = form1.module();
    // The hooks hold references to form1 and its module, which must outlive every copy of the
    // hooks, including the window's.
    return {[&form1, &module](SnapshotKind kind, std::function<void()> done) {
                // Never inside another flow's exchange: it would take that exchange's reply.
                module.WhenLinkFree(&form1, [&form1, &module, kind, done = std::move(done)] {
                    // done is called after RecordConfigSnapshot returns inside the activity; this
                    // is what lets the History window turn its record buttons back on.
                    form1.RunActivity([&module, kind, done] {
                        RecordConfigSnapshot(module, kind, nullptr);
                        done();
                    });
                });
            },
            [&module] { return ServiceVisit::Technician(module.settings()); },
            [&module](const QString& name) { ServiceVisit::SetTechnician(module.settings(), name); }};
}

void ServiceRecord::installOn(Form1& form1) {
    connect(form1.Command_history, &QPushButton::clicked, this, &ServiceRecord::showWindow);
    connect(form1.Command_report, &QPushButton::clicked, this, &ServiceRecord::reportCurrentVisit);
}

Form_history* ServiceRecord::window() const {
    return m_window;
}

Form_history* ServiceRecord::showWindow() {
    if (!m_window) {
        // Made without a parent, as its own top-level window, and deleted when closed.
        m_window = new Form_history(m_module, m_history, m_hooks);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return m_window;
}

void ServiceRecord::reportCurrentVisit() {
    if (!m_history.open()) {
        m_module.prompts().MsgBox(QStringLiteral("No service report can be made: the history is off."));
        return;
    }
    if (m_history.currentVisit() == 0) {
        m_module.prompts().MsgBox(QStringLiteral("No meter visit is under way. The History window makes the "
                                                 "report of an earlier visit."));
        return;
    }
    VisitFiles::SaveReport(m_module, HistoryQueries(m_history.database()), m_history.currentVisit());
}
