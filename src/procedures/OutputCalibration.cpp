#include "OutputCalibration.h"

#include "LinkHold.h"
#include "Module1.h"
#include "NumberText.h"
#include "Prompts.h"
#include "SerialPortControl.h"
#include "ServiceVisit.h"
#include "VoltmeterDialogue.h"

#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

// One point of one output: the count that makes the fixture read the target voltage.
struct OutputAdjustment {
    int countIndex;
    int simulatedValue; // written to the section's simulation index: 4 or 20 mA
    double target;      // volts
    double lowest;      // the reading range accepted
    double highest;
    qint64 startCount;
    qint64 setupCount; // written at set-up; the first reading is taken there
    int iterations;
    double tolerance;
    std::optional<qint64> raiseTo; // a computed count below it becomes it
    std::optional<qint64> lowerTo; // a computed count above it becomes it
    int unchangedStopFrom;         // the iteration from which an unchanged count ends the search
    bool highPoint;                // at set-up the output is at its top, so it must read at least the target
    bool freshWaitText;            // the wait message starts as "PLEASE WAIT"
    const char* cannotAdjust;      // the output cannot reach the target at the set-up count
    const char* couldNotCalibrate; // no stop within the iterations
};

// One output: its prompt, the indexes of its set-up and its two points.
struct CalibrationSection {
    const char* prompt;
    const char* title;
    int at20Index;
    int at4Index;
    int simulationIndex;
    bool firstReplyTested; // no reply to the first set-up request ends the run
    std::array<OutputAdjustment, 2> points;
};

namespace {

constexpr int kSettleMs = 1000;
constexpr int kAnswerMs = 500;
constexpr qint64 kTopCount = 4095;
// Readings at two different counts that differ by less than this say that the output did not
// follow the count or the voltmeter did not answer: the secant step has nothing to go on.
constexpr double kLeastReadingChange = 1e-6;

const QString kPleaseWait = QStringLiteral("PLEASE WAIT");

const std::array<CalibrationSection, 2> kSections{{
    {"Ajust 4-20 for flow, Connect Test Fixture to TS2 pin 1 thru 4 and connect voltmeter to Flow output. "
     "Make sure the voltmeter is connected on COM2 port and the test fixture is powered up",
     "Calibrating 4-20 for Flow",
     25,
     26,
     45,
     true,
     {{{48, 4, 1.0, 0, 1.5, 100, 0, 20, 0.001, std::nullopt, std::nullopt, 1, false, true,
        " 4 ma for flow cannot be adjusted, you may need to change a resistor",
        " Could not calibrate the 4 ma output for flow"},
       {49, 20, 5.0, 0, 6.5, 4085, 4095, 20, 0.001, 3000, std::nullopt, 11, true, false,
        " 20 ma for flow cannot be adjusted, you may need to change a resistor",
        " Could not calibrate the 20 ma output for flow"}}}},
    {"Check 4-20 temperature, Connect Test Fixture to TS2 pin 1 thru 4 and connect voltmeter to Temperature "
     "output. Make sure the voltmeter is connected on COM2 port and the test fixture is powered up",
     "Calibrating 4-20 for Temperature",
     27,
     28,
     46,
     false,
     {{{50, 4, 1.0, 0, 1.5, 100, 0, 10, 0.005, std::nullopt, 4095, 1, false, false,
        " 4 ma for temp cannot be adjusted, you may need to change a resistor",
        " Could not calibrate the 4 ma output for temp"},
       {51, 20, 5.0, 0, 6.5, 3995, 4095, 10, 0.005, 2500, 4096, 1, true, false,
        " 20 ma for temp cannot be adjusted, you may need to change a resistor",
        " Could not calibrate the 20 ma output for temp"}}}},
}};

QString SetRequest(int index, qint64 value) {
    return QStringLiteral("S %1 ").arg(index, 3, 10, QLatin1Char('0')) + SignedNumberText(double(value)) +
           QLatin1Char('\r');
}

// The secant step from the previous count and reading to the present ones, with the point's clamps;
// none when the readings give nothing to go on (equal at different counts, or no finite step).
std::optional<qint64> NextCount(const OutputAdjustment& point, qint64 count, qint64 previousCount,
                                double volts, double previousVolts) {
    // The count did not move (an unchanged count let the search go on): it stands.
    if (count == previousCount)
        return count;
    const double divisor = volts - previousVolts;
    if (std::abs(divisor) < kLeastReadingChange)
        return std::nullopt;
    const double next = (point.target - volts) * double(count - previousCount) / divisor + double(count);
    if (!std::isfinite(next))
        return std::nullopt;
    qint64 whole = WholeNumber(next);
    if (point.raiseTo)
        whole = std::max(whole, *point.raiseTo);
    if (point.lowerTo)
        whole = std::min(whole, *point.lowerTo);
    return whole;
}

// One run of the procedure, from the click to its end. Every way out puts the meter back out of
// simulation once it has been switched to it, and gives the voltmeter back to its front panel.
class CalibrationRun {
public:
    CalibrationRun(ConfigScreen& screen, QObject* handler, SerialPortControl& port)
        : m_screen(screen), m_module(screen.module()), m_prompts(m_module.prompts()),
          m_alive(screen, handler), m_voltmeter(port),
          m_waitBox(screen.window()->findChild<QLineEdit*>(QStringLiteral("Text_wait_msg"))) {}

    void run();

private:
    enum class Outcome { Done, Failed, Closed };

    Outcome runSection(const CalibrationSection& section);
    Outcome adjust(const CalibrationSection& section, const OutputAdjustment& point, double firstReading);
    // A point's figures in the service history.
    void recordPoint(const CalibrationSection& section, const OutputAdjustment& point, qint64 finalCount,
                     int iterations, double lastReading, const char* result);
    // One reading in the point's range; false when the screen closed meanwhile. A reading outside
    // the range is told to the user and counts as 0 V, as does no answer at all.
    bool read(const OutputAdjustment& point, double& volts);
    // One set request; false when the screen closed meanwhile.
    bool send(const QString& request, bool* answered = nullptr);
    // Tells the user why the run ends; false when the screen closed meanwhile.
    bool fail(const char* text);
    // Simulation off (always at a regular end, else once it was switched on), then the voltmeter
    // back to local. Runs once, whichever end comes first: this run's own or the program's farewell.
    void finish(bool regular);
    void showWait(const QString& text);

    ConfigScreen& m_screen;
    Module1& m_module;
    Prompts& m_prompts;
    ScreenAlive m_alive;
    VoltmeterDialogue m_voltmeter;
    QPointer<QLineEdit> m_waitBox;
    bool m_simulating = false;
    bool m_finished = false;
};

void CalibrationRun::run() {
    QString reason;
    if (!m_voltmeter.Open(reason)) {
        m_prompts.MsgBox(QStringLiteral("Could not open COM2: ") + reason, Prompts::Buttons::Ok);
        return;
    }
    const FarewellStep farewell(m_module, [this] { finish(false); });
    bool first = true;
    for (const CalibrationSection& section : kSections) {
        if (!std::exchange(first, false)) {
            m_screen.UpdateCfgScreen();
            if (!m_alive())
                return finish(false);
        }
        const Prompts::Answer answer = m_prompts.MsgBox(
            QLatin1String(section.prompt), Prompts::Buttons::OkCancel, QLatin1String(section.title));
        if (!m_alive())
            return finish(false);
        if (answer != Prompts::Answer::Ok)
            continue;
        if (runSection(section) != Outcome::Done)
            return finish(false);
    }
    finish(true);
    if (m_alive())
        m_screen.UpdateCfgScreen();
}

CalibrationRun::Outcome CalibrationRun::runSection(const CalibrationSection& section) {
    const OutputAdjustment& low = section.points[0];
    const OutputAdjustment& high = section.points[1];
    bool answered = false;
    if (!send(SetRequest(low.countIndex, low.setupCount), &answered))
        return Outcome::Closed;
    if (!answered && section.firstReplyTested)
        return fail("No response detected") ? Outcome::Failed : Outcome::Closed;
    for (const QString& request :
         {SetRequest(high.countIndex, high.setupCount), SetRequest(section.at20Index, 20),
          SetRequest(section.at4Index, 4), SetRequest(section.simulationIndex, low.simulatedValue)}) {
        if (!send(request))
            return Outcome::Closed;
    }
    // From here the meter may be simulating, even if the reply is lost or the screen closes.
    m_simulating = true;
    if (!send(QStringLiteral("S 57 3\r")))
        return Outcome::Closed;

    for (const OutputAdjustment& point : section.points) {
        if (&point != &low && !send(SetRequest(section.simulationIndex, point.simulatedValue)))
            return Outcome::Closed;
        double reading = 0;
        if (!read(point, reading))
            return Outcome::Closed;
        if (point.highPoint ? reading < point.target : reading > point.target) {
            recordPoint(section, point, point.setupCount, 0, reading, "cannot be adjusted");
            return fail(point.cannotAdjust) ? Outcome::Failed : Outcome::Closed;
        }
        const Outcome outcome = adjust(section, point, reading);
        if (outcome == Outcome::Failed)
            return fail(point.couldNotCalibrate) ? Outcome::Failed : Outcome::Closed;
        if (outcome == Outcome::Closed)
            return outcome;
    }
    return Outcome::Done;
}

CalibrationRun::Outcome CalibrationRun::adjust(const CalibrationSection& section,
                                               const OutputAdjustment& point, double firstReading) {
    showWait(point.freshWaitText ? kPleaseWait : QString());
    qint64 previousCount = point.setupCount;
    double previousVolts = firstReading;
    qint64 count = point.startCount;
    Outcome outcome = Outcome::Failed;
    int iteration = 1;
    double volts = firstReading;
    for (; iteration <= point.iterations; ++iteration) {
        // Only counts the converter has are ever sent.
        count = std::clamp<qint64>(count, 0, kTopCount);
        if (!send(SetRequest(point.countIndex, count)) || !read(point, volts)) {
            recordPoint(section, point, count, iteration, volts, "stopped");
            return Outcome::Closed;
        }
        showWait(QStringLiteral("PLEASE WAIT, Output = ") + SignedNumberText(volts));
        const std::optional<qint64> next = NextCount(point, count, previousCount, volts, previousVolts);
        if (next && *next == count && iteration >= point.unchangedStopFrom) {
            outcome = Outcome::Done;
            break;
        }
        if (std::abs(volts - point.target) < point.tolerance) {
            outcome = Outcome::Done;
            break;
        }
        if (!next)
            break; // the search has nothing to go on: the output cannot be calibrated this way
        previousCount = count;
        previousVolts = volts;
        count = *next;
    }
    if (m_waitBox)
        m_waitBox->hide();
    recordPoint(section, point, count, std::min(iteration, point.iterations), volts,
                outcome == Outcome::Done ? "calibrated" : "not calibrated");
    return outcome;
}

void CalibrationRun::recordPoint(const CalibrationSection& section, const OutputAdjustment& point,
                                 qint64 finalCount, int iterations, double lastReading, const char* result) {
    ServiceVisit::RecordResult(m_module, QStringLiteral("4-20 mA calibration"),
                               {{QStringLiteral("output"), QLatin1String(section.title)},
                                {QStringLiteral("point"), QStringLiteral("%1 mA").arg(point.simulatedValue)},
                                {QStringLiteral("index"), point.countIndex},
                                {QStringLiteral("target V"), point.target},
                                {QStringLiteral("start count"), point.startCount},
                                {QStringLiteral("final count"), finalCount},
                                {QStringLiteral("iterations"), iterations},
                                {QStringLiteral("last reading V"), lastReading},
                                {QStringLiteral("result"), QLatin1String(result)}});
}

bool CalibrationRun::read(const OutputAdjustment& point, double& volts) {
    m_screen.SettlePause(kSettleMs);
    if (!m_alive())
        return false;
    m_voltmeter.Trigger();
    m_screen.VoltmeterPause(kAnswerMs);
    if (!m_alive())
        return false;
    volts = LeadingNumber(m_voltmeter.Answer());
    if (volts >= point.lowest && volts <= point.highest)
        return true;
    volts = 0;
    m_prompts.MsgBox(QStringLiteral("Voltage reading is out of range"), Prompts::Buttons::Ok);
    return m_alive();
}

bool CalibrationRun::send(const QString& request, bool* answered) {
    QString reply;
    const bool arrived = m_module.Exchange(request, reply);
    if (answered)
        *answered = arrived;
    return m_alive();
}

bool CalibrationRun::fail(const char* text) {
    m_prompts.MsgBox(QLatin1String(text), Prompts::Buttons::Ok);
    return m_alive();
}

void CalibrationRun::finish(bool regular) {
    if (std::exchange(m_finished, true))
        return;
    if (regular || m_simulating) {
        QString reply;
        m_module.Exchange(QStringLiteral("S 57 4\r"), reply);
    }
    m_voltmeter.Local();
    if (m_waitBox)
        m_waitBox->setText(kPleaseWait);
}

void CalibrationRun::showWait(const QString& text) {
    if (!m_waitBox)
        return;
    if (!text.isEmpty())
        m_waitBox->setText(text);
    m_waitBox->show();
    m_waitBox->raise();
}

} // namespace

OutputCalibration::OutputCalibration(ConfigScreen& screen) : ProcedureFamily(screen) {
    connectButton("Command_420cal", [this] { run(); });
}

void OutputCalibration::run() {
    auto* port = m_screen.window()->findChild<SerialPortControl*>(QStringLiteral("MSComm2"));
    if (!port)
        return;
    // The window owns the voltmeter's port: it stays until the run has put everything back.
    const WindowHold window(m_screen);
    const LinkHold link(m_screen.module());
    const HistoryOrigin origin(m_screen.module(), SetOrigin::OutputCalibration);
    CalibrationRun(m_screen, this, *port).run();
}
