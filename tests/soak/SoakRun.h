#pragma once

#include "HangWatchdog.h"
#include "MainWindowFixture.h"
#include "RequestTally.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <random>

class Form_unit_select;

struct SoakSettings {
    int seconds = 3600;
    quint32 seed = 0;
    double faultPercent = 5;
    int outageEverySeconds = 150;
    QString keepLogsIn; // where the meter's log and the fault log are copied at the end, if anywhere
};

// A long run of the real main window against the emulator at 9600 baud with random faults on the
// line: a seeded schedule of what a technician does (watching the scan, Display Parameters, a
// parameter change and back, a login, the configuration screen with an edit and back, its Exit),
// with the prompts the faults raise answered as they come. Counts what went over the line and what
// failed, and the process's resident memory after the warm-up and at the end.
class SoakRun : public QObject {
public:
    explicit SoakRun(const SoakSettings& settings);
    ~SoakRun() override;

    // Runs the schedule and prints the report; true when the run passed.
    bool run();

    static constexpr int kHangLimitMs = 5000;
    static constexpr long kGrowthLimitKb = 5 * 1024;

private:
    struct Action {
        const char* name;
        int weight;
        bool (SoakRun::*run)();
    };
    static const QList<Action>& actions();

    bool watchScan();
    bool displayParameters();
    bool changeParameter();
    bool configurationScreen();
    bool editFilter(const QPointer<Form_unit_select>& screen, const QString& value);
    bool exitProgram();

    bool runAction(const Action& action);
    // Clicks now, or in the middle of a scan pass, as a user does who does not wait for it.
    void act(std::function<void()> click);
    // Dispatches events (the tool's timers, the link) until cond holds or the time is up.
    bool waitFor(const std::function<bool()>& cond, int timeoutMs);
    void idle(int ms) {
        waitFor([] { return false; }, ms);
    }
    int draw(int from, int to) { return std::uniform_int_distribution(from, to)(m_random); }
    // Counts the prompts seen since the last call and starts a fresh script, so that a long run
    // keeps no history.
    void harvestPrompts();
    void allowFaultMessages();
    void report(bool final);
    QMap<QString, int> faultsByKind() const;

    SoakSettings m_settings;
    std::mt19937 m_random;
    QTemporaryDir m_dir;
    QString m_faultLogPath;
    std::unique_ptr<MainWindowFixture> m_fixture;
    std::unique_ptr<HangWatchdog> m_watchdog;
    std::unique_ptr<RequestTally> m_tally;
    QElapsedTimer m_clock;

    int m_displaysEnded = 0;
    int m_editsEnded = 0;
    qint64 m_replyTimeouts = 0;
    qint64 m_firstAttemptTimeouts = 0;
    int m_loginsRefused = 0;
    int m_screensClosedByMeter = 0;
    qint64 m_noResponseCells = 0;
    qint64 m_unreadableCells = 0;
    QMap<QString, int> m_actionRuns;
    QStringList m_problems; // what makes the run fail, besides a hang, a crash and memory
    QMap<QString, int> m_prompts;
    QMap<QString, int> m_unexpectedPrompts;
    long m_rssStartKb = 0;
    long m_rssEndKb = 0;
    long m_rssPeakKb = 0;
    long m_anonStartKb = 0;
    long m_anonEndKb = 0;
    qint64 m_heapStart = 0;
    qint64 m_heapEnd = 0;
};
