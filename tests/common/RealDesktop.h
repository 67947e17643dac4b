#pragma once

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <memory>

struct xcb_connection_t;

// A real X desktop for one test: a private Xvfb server with the openbox window manager, the screen
// read back as the server holds it, and input sent through the server's XTEST extension (xdotool),
// as a user's mouse and keyboard would.
class RealDesktop {
public:
    RealDesktop();
    ~RealDesktop();
    RealDesktop(const RealDesktop&) = delete;
    RealDesktop& operator=(const RealDesktop&) = delete;

    bool isReady() const { return m_connection != nullptr; }
    QString errorString() const { return m_error; }
    QString display() const { return m_display; }

    // The screen's pixels in a rectangle, as the server shows them (GetImage of the root window).
    QImage screen(const QRect& area) const;
    bool click(const QPoint& at);
    bool type(const QString& text);
    // Types the text and presses Return.
    bool enter(const QString& text);
    bool key(const QString& keys);

private:
    bool xdotool(const QStringList& arguments);

    QString m_display;
    QString m_error;
    QProcess m_server;
    QProcess m_windowManager;
    xcb_connection_t* m_connection = nullptr;
};

// The built kz9-service on a real desktop, on the xcb platform, asked on demand for what each of its
// windows draws itself (KZ9_WINDOW_SNAPSHOTS), so that a test finds a window and its controls and
// holds the screen against the window's own image.
class DesktopTool {
public:
    struct Window {
        QJsonObject description;
        QImage image;
        QString className() const { return description.value("class").toString(); }
        QString title() const { return description.value("title").toString(); }
        QRect rect() const;
        // The place of a named control, or of a button by its caption; empty when it has none.
        QRect control(const QString& nameOrCaption) const;
    };

    DesktopTool(const RealDesktop& desktop, const QStringList& arguments);
    ~DesktopTool();

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QProcess& process() { return m_process; }
    // Every visible top-level window, as the tool describes and draws it now.
    QList<Window> windows();
    // The first visible window of a class (or a title), waited for up to timeoutMs.
    std::optional<Window> waitForWindow(const QString& classOrTitle, int timeoutMs = 10000);
    bool waitUntilGone(const QString& classOrTitle, int timeoutMs = 10000);

private:
    QTemporaryDir m_config;
    QTemporaryDir m_snapshots;
    QProcess m_process;
    int m_requests = 0;
};

// Whether the screen shows what a window draws: the share of the window's ink (every pixel not of
// its most common colour) found on the screen in the window's place. A window never painted, or
// painted elsewhere, shows black or what lies under it there and scores near 0.
double PaintedShare(const QImage& drawn, const QImage& onScreen);
