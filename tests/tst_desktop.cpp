// The built program on a real X desktop (Xvfb, openbox, the xcb platform) against the emulator,
// clicked and typed at through the X server. Offscreen suites and grab() draw a window into an image
// whether or not the screen ever showed it; here each window a click opens is held against the
// screen's own pixels.
#include "EmulatorProcess.h"
#include "RealDesktop.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Every window's ink on the screen, but for live values that change between the window's own
// picture and the read of the screen.
constexpr double kPaintedShare = 0.9;
constexpr int kPaintTimeoutMs = 5000;
constexpr int kHumanPauseMs = 300;
} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void paintedShare_data();
    void paintedShare();
    void everyWindowAClickOpensIsPainted();
    void cleanupTestCase();

private:
    // Waits for the window and for the screen to show what it draws; false with the reason (and
    // both pictures kept beside the suite) when it does not.
    bool shows(const QString& classOrTitle);
    bool clickOn(const QString& classOrTitle, const QString& control);
    bool close(const QString& classOrTitle);
    // Waits until no window of the class is left; false with the screen kept when one stays.
    bool gone(const QString& classOrTitle);
    QString keepScreen(const QString& name);
    bool written(const QString& path);

    std::unique_ptr<RealDesktop> m_desktop;
    std::unique_ptr<EmulatorProcess> m_meter;
    std::unique_ptr<DesktopTool> m_tool;
    QTemporaryDir m_files;
    QString m_why;
    int m_shown = 0;
};

void TestDesktop::initTestCase() {
    m_desktop = std::make_unique<RealDesktop>();
    QVERIFY2(m_desktop->isReady(), qPrintable(m_desktop->errorString()));
    m_meter = std::make_unique<EmulatorProcess>();
    QVERIFY2(m_meter->isReady(), qPrintable(m_meter->errorString()));
}

void TestDesktop::cleanupTestCase() {
    m_tool.reset();
    m_meter.reset();
    m_desktop.reset();
}

QString TestDesktop::keepScreen(const QString& name) {
    const QString shot = QDir::current().filePath(QStringLiteral("desktop-%1.png").arg(name));
    m_desktop->screen(QRect(0, 0, 1280, 1024)).save(shot);
    return shot;
}

// What the screen can show in a window's place instead of the window: the measure must tell each
// from the window itself.
void TestDesktop::paintedShare_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("painted");
    QTest::newRow("the window itself") << "same" << true;
    QTest::newRow("black, never painted") << "black" << false;
    QTest::newRow("the empty frame's background") << "background" << false;
    QTest::newRow("what lay under it") << "other" << false;
    QTest::newRow("its picture a few pixels off") << "shifted" << false;
}

void TestDesktop::paintedShare() {
    QFETCH(QString, screen);
    QFETCH(bool, painted);
    // A window-like picture: a grey face with framed boxes and lines of "text".
    const auto window = [](QPoint offset, QColor face) {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(face);
        QPainter p(&image);
        p.translate(offset);
        for (int row = 0; row < 6; ++row) {
            p.setPen(Qt::darkGray);
            p.drawRect(10, 10 + row * 30, 140, 22);
            p.setPen(Qt::black);
            for (int x = 16; x < 140; x += 7)
                p.drawLine(x, 16 + row * 30, x + 3, 26 + row * 30);
        }
        p.fillRect(180, 150, 100, 30, QColor(0, 0, 200));
        return image;
    };
    const QImage drawn = window({}, QColor(240, 240, 240));
    const auto plain = [&](QColor colour) {
        QImage image(drawn.size(), QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    QImage onScreen;
    if (screen == "same")
        onScreen = drawn;
    else if (screen == "black")
        onScreen = plain(Qt::black);
    else if (screen == "background")
        onScreen = plain(QColor(240, 240, 240));
    else if (screen == "other")
        onScreen = window({60, 45}, QColor(200, 210, 230));
    else
        onScreen = window({3, 2}, QColor(240, 240, 240));
    QCOMPARE(PaintedShare(drawn, onScreen) >= kPaintedShare, painted);
}

bool TestDesktop::shows(const QString& classOrTitle) {
    const std::optional<DesktopTool::Window> first = m_tool->waitForWindow(classOrTitle);
    if (!first) {
        m_why = classOrTitle + QStringLiteral(" did not open; the screen is in ") +
                keepScreen(QStringLiteral("missing-") + classOrTitle);
        return false;
    }
    DesktopTool::Window window = *first;
    QImage screen;
    double share = 0;
    QDeadlineTimer deadline(kPaintTimeoutMs);
    for (;;) {
        screen = m_desktop->screen(window.rect());
        share = PaintedShare(window.image, screen);
        if (share >= kPaintedShare || deadline.hasExpired())
            break;
        QTest::qWait(100);
        if (const auto again = m_tool->waitForWindow(classOrTitle, 0))
            window = *again;
    }
    ++m_shown;
    if (share >= kPaintedShare)
        return true;
    const QString stem =
        QDir::current().filePath(QStringLiteral("desktop-%1-%2").arg(m_shown).arg(window.className()));
    window.image.save(stem + QStringLiteral("-drawn.png"));
    screen.save(stem + QStringLiteral("-screen.png"));
    m_why =
        QStringLiteral("%1 (%2) is not on the screen as it draws itself: %3 of its ink shown; see %4-*.png")
            .arg(classOrTitle, window.title())
            .arg(share, 0, 'f', 2)
            .arg(stem);
    return false;
}

bool TestDesktop::clickOn(const QString& classOrTitle, const QString& control) {
    const std::optional<DesktopTool::Window> window = m_tool->waitForWindow(classOrTitle);
    const QRect place = window ? window->control(control) : QRect();
    if (place.isEmpty()) {
        m_why = QStringLiteral("no %1 in %2").arg(control, classOrTitle);
        return false;
    }
    // At a person's pace: a click lands a moment after the window it aims at was drawn.
    QTest::qWait(kHumanPauseMs);
    if (!m_desktop->click(place.center())) {
        m_why = QStringLiteral("the click on %1 failed").arg(control);
        return false;
    }
    return true;
}

// The window manager's close (Alt+F4) of the window, made active by a click on its title bar, as
// the user closes a window by its frame.
bool TestDesktop::close(const QString& classOrTitle) {
    // Alt+F4 closes whichever window is active: only this one, never the one that lies over it. A
    // key that reaches the window manager while it still handles the click is lost: then again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<DesktopTool::Window> window = m_tool->waitForWindow(classOrTitle);
        if (!window)
            return true;
        if (!window->description.value("active").toBool() &&
            !m_desktop->click(QPoint(window->rect().center().x(), window->rect().top() - 8))) {
            m_why = QStringLiteral("no title bar of ") + classOrTitle;
            return false;
        }
        const QDeadlineTimer deadline(kPaintTimeoutMs);
        std::optional<DesktopTool::Window> now;
        while ((now = m_tool->waitForWindow(classOrTitle, 0)) && !now->description.value("active").toBool() &&
               !deadline.hasExpired())
            QTest::qWait(100);
        if (!now)
            return true;
        if (!now->description.value("active").toBool()) {
            m_why = classOrTitle + QStringLiteral(" did not become the active window; the screen is in ") +
                    keepScreen(QStringLiteral("inactive-") + classOrTitle);
            return false;
        }
        if (m_desktop->key(QStringLiteral("alt+F4")) && m_tool->waitUntilGone(classOrTitle, 3000))
            return true;
    }
    return gone(classOrTitle);
}

bool TestDesktop::gone(const QString& classOrTitle) {
    if (m_tool->waitUntilGone(classOrTitle))
        return true;
    m_why = classOrTitle + QStringLiteral(" stayed open; the screen is in ") +
            keepScreen(QStringLiteral("stayed-") + classOrTitle);
    return false;
}

bool TestDesktop::written(const QString& path) {
    const QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(path) && !deadline.hasExpired())
        QTest::qWait(100);
    if (QFileInfo::exists(path))
        return true;
    m_why = path + QStringLiteral(" was not written; the screen is in ") +
            keepScreen(QStringLiteral("unwritten"));
    return false;
}

void TestDesktop::everyWindowAClickOpensIsPainted() {
    // A service history of its own, with its questions: the technician's name, the meter as found.
    m_tool = std::make_unique<DesktopTool>(*m_desktop,
                                           QStringList{"--port", "COM1=" + m_meter->devicePath(), "--history",
                                                       m_files.filePath("history.sqlite")});
    QVERIFY(m_tool->isRunning());
    const QString config = m_files.filePath("meter.cfg");
    const QString workbook = m_files.filePath("run.xls");

    // The port choice, then the main window once the start-up has read the meter.
    QVERIFY2(shows("Form_com_select"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_com_select", "Command_ok"), qPrintable(m_why));
    QVERIFY2(shows("Technician"), qPrintable(m_why));
    QVERIFY(m_desktop->enter("Desk Top"));
    QVERIFY2(shows("Form1"), qPrintable(m_why));
    QTRY_VERIFY_WITH_TIMEOUT(m_meter->requests().count("R 120") >= 2, 60000);

    QVERIFY2(clickOn("Form1", "Command_error_list"), qPrintable(m_why));
    QVERIFY2(shows("Form_error_list"), qPrintable(m_why));
    QVERIFY2(close("Form_error_list"), qPrintable(m_why));

    // The traffic window and the picker it opens.
    QVERIFY2(clickOn("Form1", "Command_traffic"), qPrintable(m_why));
    QVERIFY2(shows("Form_traffic"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_traffic", "Command_save"), qPrintable(m_why));
    QVERIFY2(shows("Form_file_select"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_file_select", "Command_cancel"), qPrintable(m_why));
    QVERIFY2(gone("Form_file_select"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_traffic", "Command_save"), qPrintable(m_why));
    QVERIFY2(shows("Form_file_select"), qPrintable(m_why));
    QVERIFY2(close("Form_file_select"), qPrintable(m_why));
    QVERIFY2(close("Form_traffic"), qPrintable(m_why));

    // An acquisition: its two input boxes (the rate's default taken), its picker, then the trend.
    QVERIFY2(clickOn("Form1", "Command_acq"), qPrintable(m_why));
    QVERIFY2(shows("QInputDialog"), qPrintable(m_why));
    QVERIFY(m_desktop->enter("0,12"));
    QVERIFY2(shows("Sample Rate"), qPrintable(m_why));
    QVERIFY(m_desktop->key("Return"));
    QVERIFY2(shows("Form_file_select"), qPrintable(m_why));
    QVERIFY(m_desktop->enter(workbook));
    QVERIFY2(gone("Form_file_select"), qPrintable(m_why));
    QVERIFY2(clickOn("Form1", "Command_trend"), qPrintable(m_why));
    QVERIFY2(shows("Form_trend"), qPrintable(m_why));
    QVERIFY2(close("Form_trend"), qPrintable(m_why));
    QVERIFY2(clickOn("Form1", "Command_stop"), qPrintable(m_why));

    // The login's input box and the configuration screen.
    QVERIFY2(clickOn("Form1", "Command_configure"), qPrintable(m_why));
    QVERIFY2(shows("QInputDialog"), qPrintable(m_why));
    QVERIFY(m_desktop->enter("2222"));
    QVERIFY2(shows("Form_unit_select"), qPrintable(m_why));
    QVERIFY2(shows("QMessageBox"), qPrintable(m_why));
    QVERIFY2(clickOn("QMessageBox", "Cancel"), qPrintable(m_why));
    QVERIFY2(gone("QMessageBox"), qPrintable(m_why));

    // A setting's input box, a drop-down list.
    QVERIFY2(clickOn("Form_unit_select", "Text_filter"), qPrintable(m_why));
    QVERIFY2(shows("QInputDialog"), qPrintable(m_why));
    QVERIFY(m_desktop->key("Escape"));
    QVERIFY2(gone("QInputDialog"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_unit_select", "Combo_dsp1l1"), qPrintable(m_why));
    QVERIFY2(shows("QComboBoxPrivateContainer"), qPrintable(m_why));
    QVERIFY(m_desktop->key("Escape"));
    QVERIFY2(gone("QComboBoxPrivateContainer"), qPrintable(m_why));

    // The three pickers of the configuration files, a message box, the compare table.
    QVERIFY2(clickOn("Form_unit_select", "Command_save_cfg"), qPrintable(m_why));
    QVERIFY2(shows("Form_file_select"), qPrintable(m_why));
    QVERIFY(m_desktop->enter(config));
    QVERIFY2(shows("QMessageBox"), qPrintable(m_why));
    QVERIFY2(clickOn("QMessageBox", "OK"), qPrintable(m_why));
    QVERIFY2(written(config), qPrintable(m_why));
    QVERIFY2(clickOn("Form_unit_select", "Command_recall_cfg"), qPrintable(m_why));
    QVERIFY2(shows("Form_file_select"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_file_select", "Command_cancel"), qPrintable(m_why));
    QVERIFY2(gone("Form_file_select"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_unit_select", "Command_compare_cfg"), qPrintable(m_why));
    QVERIFY2(shows("Form_file_select"), qPrintable(m_why));
    QVERIFY(m_desktop->enter(config));
    QVERIFY2(shows("Form_cfg_compare"), qPrintable(m_why));
    QVERIFY2(close("Form_cfg_compare"), qPrintable(m_why));

    // The calibration curve behind its confirmation, its plot, and the RS485 window.
    QVERIFY2(clickOn("Form_unit_select", "Command_cal_table"), qPrintable(m_why));
    QVERIFY2(shows("QMessageBox"), qPrintable(m_why));
    QVERIFY2(clickOn("QMessageBox", "OK"), qPrintable(m_why));
    QVERIFY2(shows("Form_cal"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_cal", "Command_plot"), qPrintable(m_why));
    QVERIFY2(shows("CurvePlot"), qPrintable(m_why));
    QVERIFY2(close("CurvePlot"), qPrintable(m_why));
    QVERIFY2(close("Form_cal"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_unit_select", "Command_rs485"), qPrintable(m_why));
    QVERIFY2(shows("Form_rs485"), qPrintable(m_why));
    QVERIFY2(close("Form_rs485"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_unit_select", "Command_exit"), qPrintable(m_why));
    QVERIFY2(gone("Form_unit_select"), qPrintable(m_why));

    // The service history's window, its name box, its export's and report's pickers, and the main
    // window's report picker.
    QVERIFY2(clickOn("Form1", "Command_history"), qPrintable(m_why));
    QVERIFY2(shows("Form_history"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_history", "Command_verify"), qPrintable(m_why));
    QVERIFY2(shows("QMessageBox"), qPrintable(m_why));
    QVERIFY2(clickOn("QMessageBox", "OK"), qPrintable(m_why));
    QVERIFY2(gone("QMessageBox"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_history", "Command_technician"), qPrintable(m_why));
    QVERIFY2(shows("Technician"), qPrintable(m_why));
    QVERIFY(m_desktop->key("Escape"));
    QVERIFY2(gone("Technician"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_history", "Command_export"), qPrintable(m_why));
    QVERIFY2(shows("Form_file_select"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_file_select", "Command_cancel"), qPrintable(m_why));
    QVERIFY2(gone("Form_file_select"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_history", "Command_report"), qPrintable(m_why));
    QVERIFY2(shows("Form_file_select"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_file_select", "Command_cancel"), qPrintable(m_why));
    QVERIFY2(gone("Form_file_select"), qPrintable(m_why));
    QVERIFY2(close("Form_history"), qPrintable(m_why));
    QVERIFY2(clickOn("Form1", "Command_report"), qPrintable(m_why));
    QVERIFY2(shows("Form_file_select"), qPrintable(m_why));
    QVERIFY2(clickOn("Form_file_select", "Command_cancel"), qPrintable(m_why));
    QVERIFY2(gone("Form_file_select"), qPrintable(m_why));

    // Exit of the main window: the farewell, and the program ends.
    QVERIFY2(clickOn("Form1", "Command3"), qPrintable(m_why));
    QVERIFY(m_tool->process().waitForFinished(10000));
    QCOMPARE(m_meter->requests().last(), QString("S 24 ?"));
}

QTEST_GUILESS_MAIN(TestDesktop)
#include "tst_desktop.moc"
