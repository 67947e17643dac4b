#pragma once

#include <QDir>
#include <QObject>
#include <QTimer>

class QWidget;

// For scripts that drive the running program with no person at it (the Windows test under Wine),
// through the folder of the window snapshots: a file "click-<n>" holding "<window>\n<control>"
// clicks that button, and "enter-<n>" holding "<window>\n<text>" types the text into the window's
// line and presses Return. A window is named by its class, object name or title, a control by its
// object name or caption. Requests are carried out one at a time in number order, each once its
// window and an enabled control are shown; "done-<n>" then appears, holding the window's title and
// the texts of its labels as they were, and the request is removed.
class ControlRequests : public QObject {
    Q_OBJECT
public:
    ControlRequests(const QDir& folder, QObject* parent);

private:
    // Carries out the next request if its window is ready.
    void carryOut();

    // Starts the action on the window; false while its control is not there to take it.
    static bool perform(QWidget* target, const QString& kind, const QString& argument);
    static QWidget* window(const QString& name);
    static QWidget* control(QWidget* window, const QString& name);

    QDir m_folder;
    QTimer m_retry;
};
