/*
 * Gives a test its own X desktop and drives the built tool on it. RealDesktop starts Xvfb and
 * reads the display number it reports. It then starts openbox on that display and keeps an xcb
 * connection only once the window manager has announced itself; isReady() reports that connection,
 * and screen() reads pixels through it. Input goes through xdotool runs on the same display.
 * DesktopTool asks the service for window snapshots by dropping numbered request files, and
 * PaintedShare compares a snapshot's image with the screen area it covers.
 */
#include "RealDesktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Used for each process start, for each xdotool run, and as the one deadline shared by reading the
// display number and waiting for openbox.
constexpr int kStartTimeoutMs = 10000;
// How long windows() waits for the tool to write the snapshot directory it asked for.
constexpr int kSnapshotTimeoutMs = 5000;

// A rectangle stored as the JSON array [x, y, width, height]: [10, 20, 300, 40] gives a 300 by 40
// rectangle at (10, 20). An array of any other length gives an empty QRect.
QRect RectOf(const QJsonValue& value) {
    const QJsonArray r = value.toArray();
    return r.size() == 4 ? QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()) : QRect();
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// An EWMH window manager announces itself on the root window once it manages the screen.
bool WindowManagerRuns(xcb_connection_t* c) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    // An atom the server does not know yet cannot have been set as a property by any client.
    if (check == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    // Asks for one 32-bit item of type WINDOW. Only a value of exactly 4 bytes counts as a running
    // manager; a missing property or one of another type does not.
    const bool runs = reply && xcb_get_property_value_length(reply) == 4;
    std::free(reply);
    return runs;
}

} // namespace

RealDesktop::RealDesktop() {
    // The server tells the display number it found free on the descriptor given (standard output).
    m_server.start(QStringLiteral("Xvfb"),
                   {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
    // On every early return, m_connection stays null, so isReady() is false and errorString()
    // holds the reason.
    if (!m_server.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        return;
    }
    const QDeadlineTimer deadline(kStartTimeoutMs);
    // Waits in 100 ms steps for a whole line and stops early if Xvfb exits. The read below then
    // takes whatever line is there.
    while (!m_server.canReadLine() && !deadline.hasExpired() && m_server.state() == QProcess::Running)
        m_server.waitForReadyRead(100);
    const QByteArray number = m_server.readLine().trimmed();
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb told no display number");
        return;
    }
    // A reported number "5" gives the display ":5".
    m_display = QStringLiteral(":") + QString::fromLatin1(number);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    m_windowManager.setProcessEnvironment(env);
    // openbox's errors reach the test's stderr, while its standard output is discarded.
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.start(QStringLiteral("openbox"), {"--sm-disable"});
    if (!m_windowManager.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("openbox did not start: ") + m_windowManager.errorString();
        return;
    }
    xcb_connection_t* c = xcb_connect(m_display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        m_error = QStringLiteral("cannot connect to ") + m_display;
        return;
    }
    // Polls every 50 ms, dispatching events, until the manager has set its check property or the
    // deadline shared with the display number read runs out. The check after the loop decides.
    while (!WindowManagerRuns(c) && !deadline.hasExpired())
        QTest::qWait(50);
    if (!WindowManagerRuns(c)) {
        xcb_disconnect(c);
        m_error = QStringLiteral("openbox did not take the screen");
        return;
    }
    // Stored only on full success, which is what makes isReady() true.
    m_connection = c;
}

// Disconnects first, then stops the window manager before Xvfb. Each is asked to terminate, given
// 3 s, and then killed.
RealDesktop::~RealDesktop() {
    if (m_connection)
        xcb_disconnect(m_connection);
    for (QProcess* p : {&m_windowManager, &m_server}) {
        p->terminate();
        if (!p->waitForFinished(3000))
            p->kill();
        p->waitForFinished(1000);
    }
}

QImage RealDesktop::screen(const QRect& area) const {
    // No connection or an empty area gives a null image.
    if (!m_connection || area.isEmpty())
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // Reads a Z-pixmap of the root window with every plane (~0u) for the area asked.
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(area.x()), int16_t(area.y()),
                      uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr);
    if (!reply)
        return {};
    // Depth 24 in 32-bit pixels, blue first: the layout of QImage::Format_RGB32 on this byte order.
    QImage image(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4,
                 QImage::Format_RGB32);
    // The QImage only wraps the reply's buffer, so a deep copy is taken before the reply is freed.
    QImage copy = image.copy();
    std::free(reply);
    return copy;
}

bool RealDesktop::xdotool(const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("xdotool"), arguments);
    // True only if xdotool ran to a normal exit with code 0 within the start timeout. Its output
    // goes to the test's own channels.
    return p.waitForFinished(kStartTimeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool RealDesktop::click(const QPoint& at) {
    // --sync makes xdotool wait until the pointer has arrived before it clicks button 1.
    return xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

bool RealDesktop::type(const QString& text) {
    // Leaves 30 ms between keystrokes.
    return xdotool({"type", "--delay", "30", text});
}

bool RealDesktop::enter(const QString& text) {
    return type(text) && key(QStringLiteral("Return"));
}

bool RealDesktop::key(const QString& keys) {
    return xdotool({"key", "--delay", "30", keys});
}

QRect DesktopTool::Window::rect() const {
    return RectOf(description.value("rect"));
}

QRect DesktopTool::Window::control(const QString& nameOrCaption) const {
    const QJsonObject controls = description.value("controls").toObject();
    // Named controls are looked up first, then button captions with '&' removed, so "&OK" matches
    // "OK". The first matching button wins.
    if (controls.contains(nameOrCaption))
        return RectOf(controls.value(nameOrCaption));
    for (const QJsonValue& button : description.value("buttons").toArray()) {
        if (button["text"].toString().remove(QLatin1Char('&')) == nameOrCaption)
            return RectOf(button["rect"]);
    }
    return {};
}

DesktopTool::DesktopTool(const RealDesktop& desktop, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), desktop.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // XDG_CONFIG_HOME points at a fresh temporary directory, and KZ9_WINDOW_SNAPSHOTS names the
    // directory where windows() leaves its requests.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    env.insert(QStringLiteral("KZ9_WINDOW_SNAPSHOTS"), m_snapshots.path());
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(QStringLiteral(KZ9_SERVICE_PATH), arguments);
    // A failed start is not reported here; isRunning() shows it later.
    m_process.waitForStarted(kStartTimeoutMs);
}

DesktopTool::~DesktopTool() {
    // A tool that has already exited is left alone; otherwise it gets 5 s after terminate before
    // it is killed.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

QList<DesktopTool::Window> DesktopTool::windows() {
    // Request n is an empty file request-n, and its answer is the directory snapshot-n. The first
    // call writes request-1 and reads snapshot-1/windows.json.
    const QString request = QStringLiteral("request-%1").arg(++m_requests);
    QFile(QDir(m_snapshots.path()).filePath(request)).open(QIODevice::WriteOnly);
    const QDir answer(QDir(m_snapshots.path()).filePath(QStringLiteral("snapshot-%1").arg(m_requests)));
    const QDeadlineTimer deadline(kSnapshotTimeoutMs);
    // Polls every 20 ms with events running and stops at 5 s or when the tool exits. A missing
    // index then gives an empty list.
    while (!answer.exists() && !deadline.hasExpired() && isRunning())
        QTest::qWait(20);
    QFile index(answer.filePath(QStringLiteral("windows.json")));
    if (!index.open(QIODevice::ReadOnly))
        return {};
    QList<Window> windows;
    for (const QJsonValue& value : QJsonDocument::fromJson(index.readAll()).array()) {
        const QJsonObject description = value.toObject();
        // Each entry's image is loaded from the file it names inside the snapshot directory; an
        // unreadable file gives a null image.
        windows.append({description, QImage(answer.filePath(description.value("image").toString()))});
    }
    return windows;
}

std::optional<DesktopTool::Window> DesktopTool::waitForWindow(const QString& classOrTitle, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // windows() is asked at least once, even with a zero timeout, and the loop ends early if the
    // tool exits.
    do {
        for (const Window& w : windows()) {
            if (w.className() == classOrTitle || w.title() == classOrTitle)
                return w;
        }
        QTest::qWait(100);
    } while (!deadline.hasExpired() && isRunning());
    return std::nullopt;
}

bool DesktopTool::waitUntilGone(const QString& classOrTitle, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    do {
        const QList<Window> all = windows();
        // True as soon as one snapshot holds no matching window. An empty list, which is also what
        // a snapshot that never arrived gives, counts as gone.
        if (std::none_of(all.begin(), all.end(), [&](const Window& w) {
                return w.className() == classOrTitle || w.title() == classOrTitle;
            }))
            return true;
        QTest::qWait(100);
    } while (!deadline.hasExpired() && isRunning());
    return false;
}

double PaintedShare(const QImage& drawn, const QImage& onScreen) {
    // Null images, or images of different sizes, score 0.
    if (drawn.isNull() || onScreen.isNull() || drawn.size() != onScreen.size())
        return 0;
    const QImage a = drawn.convertToFormat(QImage::Format_RGB32);
    const QImage b = onScreen.convertToFormat(QImage::Format_RGB32);
    // The most frequent colour of the drawn image is taken as its background. On a tie, the colour
    // QHash visits first wins.
    QHash<QRgb, int> counts;
    for (int y = 0; y < a.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            ++counts[line[x]];
    }
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // Fonts are drawn alike on both sides; a small tolerance absorbs nothing but rounding.
    const auto near = [](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) <= 8 && std::abs(qGreen(p) - qGreen(q)) <= 8 &&
               std::abs(qBlue(p) - qBlue(q)) <= 8;
    };
    // Every drawn pixel that differs from the background is ink. It counts as shown when each
    // channel of the screen pixel is within 8 of it. For example, 200 ink pixels with 150 matched
    // give 0.75, and an image of one colour has no ink and scores 0.
    qint64 ink = 0;
    qint64 shown = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* da = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* sb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (da[x] == background)
                continue;
            ++ink;
            shown += near(da[x], sb[x]);
        }
    }
    return ink == 0 ? 0 : double(shown) / double(ink);
}
