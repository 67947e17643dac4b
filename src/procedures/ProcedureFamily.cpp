#include "ProcedureFamily.h"

#include <QPointer>

void ProcedureFamily::connectButton(const char* name, std::function<void()> run) {
    if (auto* button = m_screen.window()->findChild<QPushButton*>(QLatin1String(name)))
        connect(button, &QPushButton::clicked, this, [this, run = std::move(run)] { runExclusive(run); });
}

void ProcedureFamily::runExclusive(const std::function<void()>& run) {
    if (m_running)
        return;
    m_running = true;
    // The screen, and this family with it, can go while the member waits.
    const QPointer<ProcedureFamily> self(this);
    const std::function<void()> member = run;
    member();
    if (self)
        m_running = false;
}
