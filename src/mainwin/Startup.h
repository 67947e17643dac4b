#pragma once

#include "Form1.h"
#include "Form_com_select.h"

#include <QObject>
#include <QPointer>

#include <functional>

class Module1;

// The road from the port choice window to a loaded main window: OK creates Form1 and runs its load.
class Startup : public QObject {
    Q_OBJECT
public:
    explicit Startup(Module1& module, QObject* parent = nullptr);
    ~Startup() override;

    // Opens the port choice window.
    Form_com_select* Begin();

    Form_com_select* portChoice() const { return m_select; }
    Form1* mainWindow() const { return m_form1; }

    // Runs on the new main window before its load starts (hooks for the program's end, the
    // configuration screen, printing).
    void setPrepareMainWindow(std::function<void(Form1&)> prepare) { m_prepare = std::move(prepare); }

signals:
    // The port choice window was closed without OK.
    void cancelled();
    // The main window's load has run to its end.
    void loaded();

private:
    void onOk();

    Module1& m_module;
    QPointer<Form_com_select> m_select;
    QPointer<Form1> m_form1;
    std::function<void(Form1&)> m_prepare;
};
