#include "DisplayProgress.h"

#include "FormBuilder.h"
#include "ParameterList.h"

#include <QGuiApplication>
#include <QProgressBar>

DisplayProgress::DisplayProgress(ParameterList& list, QWidget* window) : QObject(window) {
    // In the free space between the parameter grid and the buttons below it.
    m_bar = static_cast<QProgressBar*>(FormBuilder(window).add(
        {"Progress_display", ControlKind::ProgressBar, {}, 5520, 6330, 3735, 375, false}));
    m_bar->setFormat(tr("Reading parameters %v of %m"));
    connect(&list, &ParameterList::displayProgress, this, &DisplayProgress::onProgress);
    connect(&list, &ParameterList::displayEnded, this, &DisplayProgress::onEnded);
}

DisplayProgress::~DisplayProgress() {
    // The window going away in the middle of a read must not leave the cursor busy.
    if (m_busyCursor)
        QGuiApplication::restoreOverrideCursor();
}

void DisplayProgress::onProgress(int read, int rows) {
    if (!m_busyCursor) {
        // The busy form of the cursor: the tool stays usable (Exit, the other windows) meanwhile.
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        m_busyCursor = true;
    }
    m_bar->setRange(0, rows);
    m_bar->setValue(read);
    m_bar->show();
}

void DisplayProgress::onEnded() {
    m_bar->hide();
    if (m_busyCursor) {
        QGuiApplication::restoreOverrideCursor();
        m_busyCursor = false;
    }
}
