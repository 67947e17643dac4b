#include "Startup.h"

#include "Form1.h"
#include "Form_com_select.h"

Startup::Startup(Module1& module, QObject* parent) : QObject(parent), m_module(module) {}

Startup::~Startup() {
    delete m_form1;
    delete m_select;
}

Form_com_select* Startup::Begin() {
    m_select = new Form_com_select(m_module);
    connect(m_select, &Form_com_select::okClicked, this, &Startup::onOk);
    connect(m_select, &QObject::destroyed, this, [this] {
        if (!m_form1)
            emit cancelled();
    });
    m_select->Load();
    return m_select;
}

void Startup::onOk() {
    // A second OK while the load runs (dialling, say) must not start a second main window.
    if (m_form1)
        return;
    m_form1 = new Form1(m_module);
    if (m_prepare)
        m_prepare(*m_form1);
    m_form1->Load(m_select);
    emit loaded();
}
