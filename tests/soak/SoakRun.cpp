/*
 * Drives the soak: the constructor starts the emulator with the seeded fault options, the request
 * tally and the watchdog, and counts each firing of the module's reply timer. run() connects,
 * waits for the first parameter list, runs every action once as a warm-up and takes the memory
 * baselines. It then draws weighted actions until the set time is over, printing progress each
 * minute. Every action clicks the real main window and waits by spinning a local event loop, while
 * the fixture's script answers prompts; the script is harvested and reset after each action. At
 * the end it exits the program, checks set requests and memory growth, and prints the report.
 */
#include "SoakRun.h"

#include "FlexGrid.h"
#include "Form1.h"
#include "Form_unit_select.h"
#include "LiveScan.h"
#include "ParameterList.h"
#include "ProcessStatus.h"
#include "SettingEdits.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <malloc.h>

namespace {

const QString kPassword = QStringLiteral("2222"); // the emulator's level 2
// The emulator's own cut-off (index 29) and filter (index 40); each change is put back.
constexpr int kCutoffIndex = 29;
const QString kCutoff = QStringLiteral("0.5");
const QStringList kOtherCutoffs = {QStringLiteral("0.4"), QStringLiteral("0.6"), QStringLiteral("1.25")};
const QString kFilter = QStringLiteral("0.5");
const QStringList kOtherFilters = {QStringLiteral("0.2"), QStringLiteral("0.8"), QStringLiteral("1")};
const QString kFilterPrompt = QStringLiteral("filter (0.01-1.0)");
// Checked against the tally after the run; set requests to any other index make the run fail.
const QList<int> kSetIndexes = {24, kCutoffIndex, 40};

// What a fault on the line makes the tool ask; the run answers as a technician would.
const QString kNanQuestion = QStringLiteral("Invalid value detected (NaN)");
const QString kNoResponse = QStringLiteral("No response detected");
const QString kInvalidPassword = QStringLiteral("Invalid Password");

// Upper bound of the warm-up; shorter runs use a fifth of their length, so 3600 s gives
// min(120000, 720000) = 120000 ms and 60 s gives 12000 ms.
constexpr int kWarmUpMaxMs = 120000;
constexpr int kProgressEveryMs = 60000;

// The bytes malloc has handed out and not got back: a leak shows here, while the resident set also
// grows with the code and font pages a long run touches for the first time.
qint64 HeapInUse() {
    return qint64(mallinfo2().uordblks);
}

long StatusKb(const char* field) {
    return ProcessStatusKb(QStringLiteral("self"), field);
}

long ResidentKb() {
    return StatusKb("VmRSS:");
}

// Kilobytes to megabytes with one decimal: 5120 gives "5.0 MB".
QString Megabytes(long kb) {
    return QString::number(double(kb) / 1024, 'f', 1) + QStringLiteral(" MB");
}

// The first open configuration screen among the main window's children, or null; as a QPointer it
// turns null when that screen is destroyed.
QPointer<Form_unit_select> OpenScreen(Form1& form1) {
    for (Form_unit_select* screen : form1.findChildren<Form_unit_select*>())
        if (screen->isOpen())
            return screen;
    return nullptr;
}

void Print(const QString& line) {
    // Flushed at once, so the lines keep their order next to the watchdog's output and gdb's.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

SoakRun::SoakRun(const SoakSettings& settings) : m_settings(settings), m_random(settings.seed) {
    // Lives in the temporary directory and goes with it, unless keep-logs copies it out at the
    // end.
    m_faultLogPath = m_dir.filePath(QStringLiteral("faults.log"));
    const QStringList emulatorArgs = {
        QStringLiteral("--random-faults"), QString::number(settings.seed),
        QStringLiteral("--fault-chance"),  QString::number(settings.faultPercent),
        QStringLiteral("--outage-every"),  QString::number(settings.outageEverySeconds),
        QStringLiteral("--fault-log"),     m_faultLogPath,
        QStringLiteral("--link"),          m_dir.filePath(QStringLiteral("meter")),
    };
    m_fixture = std::make_unique<MainWindowFixture>(emulatorArgs, false, EmulatorProcess::Pacing::Paced);
    m_tally = std::make_unique<RequestTally>(m_fixture->emulator.logPath());
    // Watches the same log the tally reads, since every request that reaches the meter makes it
    // grow.
    m_watchdog = std::make_unique<HangWatchdog>(m_fixture->emulator.logPath().toStdString(),
                                                std::chrono::milliseconds(kHangLimitMs));
    // The request that went unanswered is the last one in the meter's log by now. Every second
    // attempt follows a first one that timed out or got a bad reply, which tells the bad replies.
    connect(&m_fixture->module->Timer1(), &QTimer::timeout, this, [this] {
        ++m_replyTimeouts;
        m_tally->update();
        // A time-out whose last logged request is no repeat was a first attempt. The report
        // subtracts these from the second attempts to count bad replies: 10 second attempts and 7
        // first-attempt time-outs give 3.
        m_firstAttemptTimeouts += !m_tally->lastWasRepeat();
    });
}

SoakRun::~SoakRun() {
    // The watchdog first: the end of the fixture takes the emulator away.
    m_watchdog.reset();
}

const QList<SoakRun::Action>& SoakRun::actions() {
    // The weights sum to 10, so each draw picks live scan with chance 3/10, Display Parameters
    // 2/10, a parameter change 2/10 and the configuration screen 3/10.
    static const QList<Action> table = {
        {"live scan", 3, &SoakRun::watchScan},
        {"Display Parameters", 2, &SoakRun::displayParameters},
        {"parameter change", 2, &SoakRun::changeParameter},
        {"configuration screen", 3, &SoakRun::configurationScreen},
    };
    return table;
}

bool SoakRun::run() {
    Print(QStringLiteral("soak: %1 s, seed %2, fault chance %3 %, device outages every %4 s on average")
              .arg(m_settings.seconds)
              .arg(m_settings.seed)
              .arg(m_settings.faultPercent)
              .arg(m_settings.outageEverySeconds));
    Print(QStringLiteral("soak: replay with --seed %1").arg(m_settings.seed));
    // Stops before any clicking; without the emulator no step could end.
    if (!m_fixture->emulator.isReady()) {
        Print(QStringLiteral("FAIL: the emulator did not start: ") + m_fixture->emulator.errorString());
        return false;
    }
    // Set before connecting so that fault prompts during the first scan are answered.
    allowFaultMessages();
    m_clock.start();
    m_watchdog->setActivity("connecting");
    // Counted from the load on: the parameter list of the start may end before the first pass.
    connect(&m_fixture->startup, &Startup::loaded, this, [this] {
        Form1& form1 = *m_fixture->form1();
        Form_unit_select::InstallOn(form1);
        connect(&form1.parameterList(), &ParameterList::displayEnded, this, [this] { ++m_displaysEnded; });
    });
    if (!m_fixture->connectWith({})) {
        Print(QStringLiteral("FAIL: the main window did not finish its first scan pass"));
        return false;
    }
    // Watching begins only after the first pass, so the silence of the start-up is never taken for
    // a hang.
    m_watchdog->setWatching(true);
    m_watchdog->setActivity("the first parameter list");
    if (!waitFor([this] { return m_displaysEnded > 0; }, 120000))
        m_problems << QStringLiteral("the parameter list of the start never ended");
    harvestPrompts();

    // The warm-up: each action once, then the scan alone up to its end; the memory measured after
    // it is the baseline.
    const qint64 warmUpMs = std::min<qint64>(kWarmUpMaxMs, qint64(m_settings.seconds) * 1000 / 5);
    for (const Action& action : actions())
        runAction(action);
    m_watchdog->setActivity("live scan");
    // Waits out the rest of the warm-up; if the actions took longer, the time-out is 0 and the
    // condition already holds, so waitFor returns at once.
    waitFor([&] { return m_clock.elapsed() >= warmUpMs; },
            int(std::max<qint64>(0, warmUpMs - m_clock.elapsed())));
    m_rssStartKb = m_rssPeakKb = ResidentKb();
    m_anonStartKb = StatusKb("RssAnon:");
    m_heapStart = HeapInUse();
    Print(QStringLiteral("soak: warm-up over after %1 s, resident memory %2")
              .arg(m_clock.elapsed() / 1000)
              .arg(Megabytes(m_rssStartKb)));

    int totalWeight = 0;
    for (const Action& action : actions())
        totalWeight += action.weight;
    qint64 nextProgress = m_clock.elapsed() + kProgressEveryMs;
    const qint64 endMs = qint64(m_settings.seconds) * 1000;
    while (m_clock.elapsed() < endMs) {
        // With pick 5, live scan leaves 2 and Display Parameters leaves 0, which is no longer
        // above 0, so Display Parameters runs.
        int pick = draw(1, totalWeight);
        for (const Action& action : actions()) {
            if ((pick -= action.weight) > 0)
                continue;
            runAction(action);
            break;
        }
        // Sampled only between actions, so a peak inside an action shows only if it lasts until
        // the action ends.
        m_rssPeakKb = std::max(m_rssPeakKb, ResidentKb());
        if (m_clock.elapsed() >= nextProgress) {
            report(false);
            nextProgress += kProgressEveryMs;
        }
    }
    // Measured before Exit, so the program's own end does not count as growth.
    m_rssEndKb = ResidentKb();
    m_anonEndKb = StatusKb("RssAnon:");
    m_heapEnd = HeapInUse();
    m_rssPeakKb = std::max(m_rssPeakKb, m_rssEndKb);
    // Its result is not needed here; a failed Exit adds its own problem.
    exitProgram();
    report(true);
    if (!m_settings.keepLogsIn.isEmpty()) {
        const QString requests = QDir(m_settings.keepLogsIn).filePath(QStringLiteral("requests.log"));
        const QString faults = QDir(m_settings.keepLogsIn).filePath(QStringLiteral("faults.log"));
        // QFile::copy does not overwrite an existing file, so any old copies are removed first.
        QFile::remove(requests);
        QFile::remove(faults);
        QFile::copy(m_fixture->emulator.logPath(), requests);
        QFile::copy(m_faultLogPath, faults);
        Print(QStringLiteral("soak: the meter's log and the fault log are in ") + m_settings.keepLogsIn);
    }

    // The meter gets only what the technician typed: the password, the cut-off and the filter, and
    // the farewell's access reset on index 24.
    for (auto it = m_tally->setsByIndex().cbegin(); it != m_tally->setsByIndex().cend(); ++it)
        if (!kSetIndexes.contains(it.key()))
            m_problems << QStringLiteral("%1 set requests to index %2, which nobody changed")
                              .arg(it.value())
                              .arg(it.key());
    const long growth = m_rssEndKb - m_rssStartKb;
    // The limit is 5 * 1024 kB, so growth above 5.0 MB fails the run.
    if (growth > kGrowthLimitKb)
        m_problems << QStringLiteral("resident memory grew by %1 (limit %2)")
                          .arg(Megabytes(growth), Megabytes(kGrowthLimitKb));
    if (m_problems.isEmpty()) {
        Print(QStringLiteral("PASS: %1 s of faults, no crash, no hang, memory %2 -> %3")
                  .arg(m_clock.elapsed() / 1000)
                  .arg(Megabytes(m_rssStartKb), Megabytes(m_rssEndKb)));
        return true;
    }
    Print(QStringLiteral("FAIL: ") + m_problems.join(QStringLiteral("; ")));
    return false;
}

bool SoakRun::runAction(const Action& action) {
    m_watchdog->setActivity(action.name);
    ++m_actionRuns[QLatin1String(action.name)];
    const bool ended = (this->*action.run)();
    // An action that did not end is recorded, and the run goes on with the next draw.
    if (!ended)
        m_problems
            << QStringLiteral("%1 did not end (at %2 s)").arg(action.name).arg(m_clock.elapsed() / 1000);
    harvestPrompts();
    // Set back before the idle, so a hang while waiting is reported as the scan's.
    m_watchdog->setActivity("live scan");
    // The technician looks at the readings a while before the next step.
    idle(draw(1000, 8000));
    return ended;
}

bool SoakRun::watchScan() {
    Form1& form1 = *m_fixture->form1();
    int passes = 0;
    // passes is a local captured by reference; the disconnect before the return keeps later passes
    // from touching it.
    const QMetaObject::Connection counting =
        connect(&form1.scan(), &LiveScan::passEnded, this, [&passes] { ++passes; });
    const int wanted = draw(3, 20);
    // The time-out grows with the passes wanted: 10 passes allow 30000 + 50000 = 80000 ms.
    const bool ended = waitFor([&] { return passes >= wanted; }, 30000 + wanted * 5000);
    disconnect(counting);
    return ended;
}

bool SoakRun::displayParameters() {
    Form1& form1 = *m_fixture->form1();
    // Taken before the click, since act may click at once or only later in a pass.
    const int before = m_displaysEnded;
    act([&form1] { QTest::mouseClick(form1.Command_display, Qt::LeftButton); });
    if (!waitFor([&] { return m_displaysEnded > before; }, 120000))
        return false;
    const int column = ParameterGridLayout::ValueColumn;
    for (int line = 0; line < form1.MSFlexGrid2->rowCount(); ++line) {
        const QString cell = form1.MSFlexGrid2->TextMatrix(line, column);
        m_noResponseCells += cell == QLatin1String("No Response");
        m_unreadableCells += cell == QLatin1String("????");
    }
    return true;
}

bool SoakRun::changeParameter() {
    Form1& form1 = *m_fixture->form1();
    int line = -1;
    for (int row = 0; row < int(form1.parameterTable().size()); ++row)
        if (form1.parameterTable()[row].meterIndex == kCutoffIndex) {
            line = row + 2; // table row r stands on grid line r + 2
            break;
        }
    if (line < 0)
        return false;
    // To another value and back to the meter's own.
    for (const QString& value : {kOtherCutoffs.at(draw(0, int(kOtherCutoffs.size()) - 1)), kCutoff}) {
        // Set before the click so the script answers the value prompt the cell opens.
        m_fixture->prompts.expectInput(QStringLiteral("Enter Value"), value);
        act([&form1, line] {
            MainWindowFixture::ClickCell(form1.MSFlexGrid2, line, ParameterGridLayout::ValueColumn);
        });
        // Done once the script has no prompt left to answer and the main window's activity has
        // ended.
        if (!waitFor([&] { return m_fixture->prompts.pending() == 0 && !form1.ActivityRunning(); }, 60000))
            return false;
        idle(draw(500, 3000));
    }
    return true;
}

bool SoakRun::configurationScreen() {
    Form1& form1 = *m_fixture->form1();
    // Set before the click, so the password prompt is answered.
    m_fixture->prompts.expectInput(QStringLiteral("Please Enter password"), kPassword);
    act([&form1] { QTest::mouseClick(form1.Command_configure, Qt::LeftButton); });
    if (!waitFor([&] { return m_fixture->prompts.pending() == 0 && !form1.ActivityRunning(); }, 60000))
        return false;
    QPointer<Form_unit_select> screen = OpenScreen(form1);
    if (!screen) {
        // The meter's answer to the password was lost or garbled: the tool said so, and the scan
        // must be running again.
        ++m_loginsRefused;
        return waitFor([&] { return form1.Timer3.isActive(); }, 5000);
    }
    bool edited = false;
    // Zero to three edits, each after an idle; the loop stops as soon as the screen closes or an
    // edit does not end.
    for (int edits = draw(0, 3); edits > 0 && screen; --edits) {
        idle(draw(500, 5000));
        if (!screen || !editFilter(screen, kOtherFilters.at(draw(0, int(kOtherFilters.size()) - 1))))
            break;
        edited = true;
    }
    // Puts the filter back only when some edit changed it and the screen is still there.
    if (edited && screen)
        editFilter(screen, kFilter);
    idle(draw(1000, 10000));
    if (screen) {
        m_watchdog->setActivity("closing the configuration screen");
        QTest::mouseClick(screen->Command_exit, Qt::LeftButton);
    } else {
        // The live readings read an access level of 0 through a fault and closed the screen.
        ++m_screensClosedByMeter;
    }
    // Waits for the QPointer to turn null, that is, for the screen to be destroyed.
    if (!waitFor([&] { return !screen; }, 10000))
        return false;
    // Leaving the screen gives the link back to the main window's scan.
    if (!waitFor([&] { return form1.Timer3.isActive(); }, 5000)) {
        m_problems << QStringLiteral("the scan did not run again after the configuration screen (at %1 s)")
                          .arg(m_clock.elapsed() / 1000);
        // Recorded as a problem, then the scan is switched so that the later steps still have
        // readings.
        form1.scanSwitch().toggle();
    }
    return true;
}

bool SoakRun::editFilter(const QPointer<Form_unit_select>& screen, const QString& value) {
    auto* edits = screen->findChild<SettingEdits*>();
    const int before = m_editsEnded;
    const QMetaObject::Connection counting =
        connect(edits, &SettingEdits::editFinished, this, [this] { ++m_editsEnded; });
    m_fixture->prompts.expectInput(kFilterPrompt, value, QStringLiteral("Flow dampening"));
    QTest::mouseClick(screen->Text_filter, Qt::LeftButton);
    // Also ends when the screen goes away during the edit, since the meter can close it.
    const bool ended = waitFor([&] { return m_editsEnded > before || !screen; }, 30000);
    disconnect(counting);
    return ended;
}

bool SoakRun::exitProgram() {
    m_watchdog->setActivity("Exit");
    // Watching is turned off first, since the program's end stops the requests for good.
    m_watchdog->setWatching(false);
    QTest::mouseClick(m_fixture->form1()->Command3, Qt::LeftButton);
    if (!waitFor([this] { return m_fixture->programEnded; }, 10000)) {
        m_problems << QStringLiteral("Exit did not end the program");
        return false;
    }
    harvestPrompts();
    return true;
}

void SoakRun::act(std::function<void()> click) {
    // Half the time the click goes in at once.
    if (draw(0, 1) == 0) {
        click();
        return;
    }
    // In the middle of a pass the click waits for the pass to end, as the tool queues it.
    auto* poll = new QTimer(this);
    const QPointer<Form1> form1 = m_fixture->form1();
    const QDeadlineTimer giveUp(2000);
    // Captures by value because act returns before the click. The poll keeps going until a scan
    // pass is running, then clicks into it; after 2 s without a pass it clicks anyway, and if the
    // main window is gone the click is dropped.
    connect(poll, &QTimer::timeout, this, [poll, form1, giveUp, click = std::move(click)] {
        if (form1 && !form1->scan().running() && !giveUp.hasExpired())
            return;
        poll->stop();
        poll->deleteLater();
        if (form1)
            click();
    });
    poll->start(5);
}

// Returns at once when the condition already holds; otherwise it runs a nested event loop, so the
// tool's timers and the link keep working.
bool SoakRun::waitFor(const std::function<bool()>& cond, int timeoutMs) {
    if (cond())
        return true;
    QEventLoop loop;
    QTimer poll;
    const QDeadlineTimer deadline(timeoutMs);
    bool met = false;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cond())
            met = true;
        if (met || deadline.hasExpired())
            loop.quit();
    });
    // The condition is tested every 50 ms, so a wait can run up to 50 ms past its time-out.
    poll.start(50);
    loop.exec();
    // One last test catches a condition that became true just as the deadline passed.
    return met || cond();
}

void SoakRun::allowFaultMessages() {
    ScriptedPrompts& prompts = m_fixture->prompts;
    // Keeping the NaN check on, so that every NaN the line brings is asked about again.
    prompts.allowMessage(kNanQuestion, Prompts::Answer::No);
    prompts.allowMessage(kNoResponse, Prompts::Answer::Ok);
    prompts.allowMessage(kInvalidPassword, Prompts::Answer::Ok);
}

void SoakRun::harvestPrompts() {
    ScriptedPrompts& prompts = m_fixture->prompts;
    for (const ScriptedPrompts::Seen& seen : prompts.history())
        ++m_prompts[seen.text.startsWith(kNanQuestion) ? kNanQuestion + QStringLiteral("...") : seen.text];
    for (const QString& failure : prompts.failures())
        ++m_unexpectedPrompts[failure];
    // A fresh script has no allowed messages, so the fault answers are set again right after.
    prompts = ScriptedPrompts();
    allowFaultMessages();
}

QMap<QString, int> SoakRun::faultsByKind() const {
    QMap<QString, int> kinds;
    QFile log(m_faultLogPath);
    if (!log.open(QIODevice::ReadOnly))
        return kinds;
    // Counts by the second space-separated word of each line; a missing or empty log gives an
    // empty map.
    for (QByteArray line = log.readLine(); !line.isEmpty(); line = log.readLine())
        ++kinds[QString::fromLatin1(line.trimmed().split(' ').value(1))];
    return kinds;
}

void SoakRun::report(bool final) {
    // Updated first, so the counts include requests logged since the last action.
    m_tally->update();
    const long rss = ResidentKb();
    Print(QStringLiteral("[%1 s] requests %2, second attempts %3, reply time-outs %4, resident memory %5")
              .arg(m_clock.elapsed() / 1000, 5)
              .arg(m_tally->requests())
              .arg(m_tally->secondAttempts())
              .arg(m_replyTimeouts)
              .arg(Megabytes(rss)));
    if (!final)
        return;
    Print(QStringLiteral("== soak report (seed %1)").arg(m_settings.seed));
    Print(QStringLiteral("duration: %1 s").arg(m_clock.elapsed() / 1000));
    Print(QStringLiteral("requests sent: %1").arg(m_tally->requests()));
    // QString::arg fills the lowest placeholder left, so the last argument goes into %7 even
    // though %7 stands third in the text.
    Print(QStringLiteral(
              "failures seen: reply time-outs %1, second attempts %2, bad replies %7, parameter cells "
              "\"No Response\" %3, cells \"????\" %4, logins refused %5, screens closed by the meter %6")
              .arg(m_replyTimeouts)
              .arg(m_tally->secondAttempts())
              .arg(m_noResponseCells)
              .arg(m_unreadableCells)
              .arg(m_loginsRefused)
              .arg(m_screensClosedByMeter)
              .arg(std::max<qint64>(0, m_tally->secondAttempts() - m_firstAttemptTimeouts)));
    QStringList faults;
    const QMap<QString, int> kinds = faultsByKind();
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        faults << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    Print(QStringLiteral("faults injected: ") +
          (faults.isEmpty() ? QStringLiteral("none") : faults.join(", ")));
    QStringList sets;
    for (auto it = m_tally->setsByIndex().cbegin(); it != m_tally->setsByIndex().cend(); ++it)
        sets << QStringLiteral("index %1: %2").arg(it.key()).arg(it.value());
    Print(QStringLiteral("set requests: ") + sets.join(", "));
    QStringList runs;
    for (auto it = m_actionRuns.cbegin(); it != m_actionRuns.cend(); ++it)
        runs << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    Print(QStringLiteral("actions: ") + runs.join(", "));
    for (auto it = m_prompts.cbegin(); it != m_prompts.cend(); ++it)
        Print(QStringLiteral("prompt \"%1\": %2").arg(it.key()).arg(it.value()));
    for (auto it = m_unexpectedPrompts.cbegin(); it != m_unexpectedPrompts.cend(); ++it)
        Print(QStringLiteral("unexpected: %1 (%2 times)").arg(it.key()).arg(it.value()));
    Print(QStringLiteral("longest time without a request while watching: %1 ms")
              .arg(m_watchdog->longestSilenceMs()));
    Print(QStringLiteral("resident memory: after warm-up %1, at the end %2, growth %3, peak %4")
              .arg(Megabytes(m_rssStartKb), Megabytes(m_rssEndKb), Megabytes(m_rssEndKb - m_rssStartKb),
                   Megabytes(m_rssPeakKb)));
    Print(QStringLiteral("of it the process's own (anonymous): after warm-up %1, at the end %2, growth %3")
              .arg(Megabytes(m_anonStartKb), Megabytes(m_anonEndKb), Megabytes(m_anonEndKb - m_anonStartKb)));
    Print(QStringLiteral("heap in use: after warm-up %1, at the end %2")
              .arg(Megabytes(long(m_heapStart / 1024)), Megabytes(long(m_heapEnd / 1024))));
}
