/*
 * Runs the zero set and the zero verify procedures, one button each. A run writes action 162 and
 * polls index 152 every second, showing the countdown on the button, until it reaches 0. It then
 * writes the mode's action code and polls the timer at index 147 together with the mode's value
 * until that timer also reaches 0. Finally it shows the done caption on the button and records the
 * value in the service history.
 */
#include "ZeroCheckRun.h"

#include "LinkHold.h"
#include "Module1.h"
#include "NumberText.h"
#include "Prompts.h"
#include "ServiceVisit.h"

#include <QPointer>

#include <array>

// isSet chooses the captions: volts for set, a percentage with pattern 0.00 for verify.
struct ZeroCheckMode {
    const char* button;
    const char* caption;      // the button's own caption, given back when a run fails
    int actionCode;           // starts the measurement
    const char* valueRequest; // the value polled with the measurement's timer
    bool isSet;
};

namespace {

const std::array<ZeroCheckMode, 2> kModes{{
    {"Command_zero_set", "Set", 160, "R 138 \r", true},
    {"Command_zero_verify", "Verify", 161, "R 145 \r", false},
}};

constexpr int kStartPauseMs = 100;
constexpr int kStabilisePollMs = 1000;
constexpr int kValueDelayMs = 300;
constexpr int kMeasurePollMs = 500;

QString RunningCaption(const ZeroCheckMode& mode, double value, qint64 timer) {
    if (mode.isSet)
        return QStringLiteral("Setting Zero ") + SignedNumberText(value) + QStringLiteral("V ") +
               SignedNumberText(double(timer));
    return QStringLiteral("Verifying Zero ") + PatternText(value, QStringLiteral("0.00")) +
           QStringLiteral("% ") + SignedNumberText(double(timer));
}

QString DoneCaption(const ZeroCheckMode& mode, double value) {
    if (mode.isSet)
        return QStringLiteral("Set Done ") + SignedNumberText(value);
    return QStringLiteral("Verify Done ") + PatternText(value, QStringLiteral("0.00")) + QStringLiteral(" %");
}

} // namespace

ZeroCheckRun::ZeroCheckRun(ConfigScreen& screen) : ProcedureFamily(screen) {
    for (const ZeroCheckMode& mode : kModes)
        connectButton(mode.button, [this, &mode] { run(mode); });
}

void ZeroCheckRun::run(const ZeroCheckMode& mode) {
    ConfigScreen& screen = m_screen;
    Module1& module = screen.module();
    const ScreenAlive alive(screen, this);
    // A guarded pointer, because the button goes with the screen if the screen closes during a
    // wait.
    const QPointer<QPushButton> button = screen.window()->findChild<QPushButton*>(QLatin1String(mode.button));
    const LinkHold hold(module);
    const HistoryOrigin origin(module, SetOrigin::ZeroCheck, QLatin1String(mode.caption));

    // One read of the run; false when the meter did not answer, which ends the run: a silent meter
    // must not end it with a result of 0.
    const auto read = [&](const char* request, double& value) {
        QString reply;
        // On silence the caption and the message appear only while the screen is still open, and
        // the run ends either way.
        if (!module.Exchange(QLatin1String(request), reply)) {
            if (alive()) {
                if (button)
                    button->setText(QLatin1String(mode.caption));
                module.prompts().MsgBox(QStringLiteral("No response detected"), Prompts::Buttons::Ok);
            }
            return false;
        }
        // The number is parsed from the reply after its first five characters.
        value = LeadingNumber(reply.mid(5));
        return alive();
    };
    const auto pause = [&](int ms) {
        screen.CalPause(ms);
        return alive();
    };
    const auto show = [&](const QString& caption) {
        if (button)
            button->setText(caption);
    };

    QString reply;
    // The reply to the stabilising action is not checked; the first timer read catches a silent
    // meter.
    module.Exchange(QStringLiteral("S 57 162\r"), reply);
    if (!alive() || !pause(kStartPauseMs))
        return;
    // The pause comes before the exit test, so a timer that reads 0 still costs one more second. A
    // timer still running leaves the last countdown caption on the button.
    for (;;) {
        double timer = 0;
        if (!read("R 152 \r", timer))
            return;
        const qint64 left = WholeNumber(timer);
        if (left != 0)
            show(QStringLiteral("Please wait stabilizing ") + SignedNumberText(double(left)));
        if (!pause(kStabilisePollMs))
            return;
        if (left == 0)
            break;
    }

    module.Exchange(QStringLiteral("S 57 %1\r").arg(mode.actionCode), reply);
    if (!alive() || !pause(kStartPauseMs))
        return;
    double value = 0;
    for (;;) {
        double timer = 0;
        // Each pass reads the timer, waits 300 ms, then reads the value. The value from the last
        // pass, taken when the timer read 0, is the one shown as done.
        if (!read("R 147 \r", timer) || !pause(kValueDelayMs) || !read(mode.valueRequest, value))
            return;
        const qint64 left = WholeNumber(timer);
        if (left != 0)
            show(RunningCaption(mode, value, left));
        if (!pause(kMeasurePollMs))
            return;
        if (left == 0)
            break;
    }
    // This is reached only after the measurement timer has read 0 with every read answered and the
    // screen still open.
    show(DoneCaption(mode, value));
    ServiceVisit::RecordResult(
        module, QStringLiteral("zero check"),
        {{QStringLiteral("mode"), QLatin1String(mode.caption)},
         {QStringLiteral("value"), value},
         {QStringLiteral("unit"), mode.isSet ? QStringLiteral("V") : QStringLiteral("%")},
         {QStringLiteral("shown"), DoneCaption(mode, value)}});
}
