#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

// A window that is loaded when it opens and unloaded by its Exit, as the configuration screen and
// its curve and RS485 windows are. Its handlers wait for the meter, so a close while one of them
// waits only marks it closed: the window goes once its last handler has ended, and code returning
// from a wait checks isOpen() first. Closing it by its frame is its Exit, and it closes with the
// window it depends on, if any (closeWith).
class LoadedWindow : public QWidget {
    Q_OBJECT
public:
    explicit LoadedWindow(QWidget* owner = nullptr);

    bool isOpen() const { return m_open; }
    // True while one of the window's handlers runs, and before its load has begun (the load waits
    // while another exchange is on the link); a user's action meanwhile is refused.
    bool isBusy() const { return m_handlerDepth > 0 || !m_loadBegun; }

    // Hides the window, runs its onExit() once and lets it go when no handler runs.
    void Exit();

    // Exits when screen is closed (hidden by its code rather than minimised) or deleted.
    void closeWith(QWidget* screen);

    // Shows the window in front of the others.
    void bringForward();

    // Runs action when the user presses the left button on control (a box that is clicked rather
    // than typed into). It runs from the event loop, not inside the press's delivery: it waits,
    // and the window may go meanwhile.
    void actOnPress(QWidget* control, std::function<void()> action);

    // Keeps the window alive while a handler of its own, or one acting on its behalf, runs; a close
    // meanwhile only marks it.
    class HandlerScope {
    public:
        explicit HandlerScope(LoadedWindow& window) : m_window(window) { ++window.m_handlerDepth; }
        ~HandlerScope();
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

    private:
        LoadedWindow& m_window;
    };

signals:
    // A handler of the window has ended, whatever its outcome.
    void actionEnded();

protected:
    // What the window gives back on its Exit (a hold on the link, say).
    virtual void onExit() {}
    // The window's load has begun: from now on only its handlers make it busy.
    void loadBegins() { m_loadBegun = true; }

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void releaseIfClosed();

    QPointer<QWidget> m_screen;
    QHash<QObject*, std::function<void()>> m_pressActions;
    bool m_open = true;
    bool m_released = false;
    bool m_loadBegun = false;
    int m_handlerDepth = 0;
};
