/*
 * Tracks whether the window is open and how many handlers are running, and deletes it only once
 * Exit has run and the last HandlerScope has ended. A close by the frame, the hide or deletion of
 * the screen given to closeWith, and direct calls all lead into Exit. Both Exit and the
 * HandlerScope destructor call releaseIfClosed, which schedules the deletion a single time.
 */
#include "LoadedWindow.h"

#include <QCloseEvent>
#include <QMouseEvent>

LoadedWindow::HandlerScope::~HandlerScope() {
    LoadedWindow& window = m_window;
    // The last scope to end reports actionEnded before the release, and deleteLater keeps the
    // object valid until control returns to the event loop.
    if (--window.m_handlerDepth == 0) {
        emit window.actionEnded();
        window.releaseIfClosed();
    }
}

LoadedWindow::LoadedWindow(QWidget* owner) : QWidget(owner) {
    // A window of its own, even when it belongs to another.
    setWindowFlag(Qt::Window);
}

void LoadedWindow::Exit() {
    // A second Exit, such as the frame closing a window that code already closed, stops here, so
    // onExit runs only once.
    if (!m_open)
        return;
    m_open = false;
    hide();
    onExit();
    releaseIfClosed();
}

void LoadedWindow::closeWith(QWidget* screen) {
    if (!screen)
        return;
    m_screen = screen;
    screen->installEventFilter(this);
    connect(screen, &QObject::destroyed, this, &LoadedWindow::Exit);
}

void LoadedWindow::bringForward() {
    show();
    raise();
    activateWindow();
}

void LoadedWindow::actOnPress(QWidget* control, std::function<void()> action) {
    m_pressActions.insert(control, std::move(action));
    control->installEventFilter(this);
}

void LoadedWindow::closeEvent(QCloseEvent* event) {
    Exit();
    event->accept();
}

bool LoadedWindow::eventFilter(QObject* watched, QEvent* event) {
    // A minimised screen hides spontaneously and stays open; one closed by its code hides on purpose.
    if (watched == m_screen && event->type() == QEvent::Hide && !event->spontaneous())
        Exit();
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (const auto action = m_pressActions.constFind(watched); action != m_pressActions.constEnd())
            QMetaObject::invokeMethod(this, *action, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void LoadedWindow::releaseIfClosed() {
    if (m_open || m_released || m_handlerDepth > 0)
        return;
    m_released = true;
    deleteLater();
}
