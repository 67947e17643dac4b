/*
 * Turns the emulator's timing log into line time and prints benchmark figures against lower bounds
 * or goals. Of adds up the characters both ways, OnWireNs dates a request's start from its CR, and
 * Settled polls the log until the replies catch up with the requests. BenchReport prints one
 * aligned line per figure, and fail or a violated bound sets m_failed, which exitCode turns into
 * 1.
 */
#include "BenchBound.h"

#include "LineClock.h"

#include <QThread>

#include <algorithm>
#include <cstdio>
#include <limits>

// Each character costs LineClock::kCharNs, and kMsNs converts the total to milliseconds; for a
// request "R 023", 5 characters plus its CR count as 6.
BenchBound::LineTime BenchBound::Of(const QList<EmulatorProcess::LineEvent>& events) {
    LineTime line;
    qint64 chars = 0;
    for (const EmulatorProcess::LineEvent& event : events) {
        // A request's CR is not in its text; a reply's is.
        chars += event.text.size() + (event.in ? 1 : 0);
        ++(event.in ? line.requests : line.replies);
    }
    line.ms = chars * double(LineClock::kCharNs) / LineClock::kMsNs;
    return line;
}

qint64 BenchBound::OnWireNs(const EmulatorProcess::LineEvent& request) {
    // atNs marks the CR's arrival, so stepping back the text's length plus one character gives the
    // moment the first character went out.
    return request.atNs - (request.text.size() + 1) * LineClock::kCharNs;
}

BenchBound::LineTime BenchBound::Settled(const EmulatorProcess& emulator) {
    LineTime line = Of(emulator.timing());
    // Polls at most 50 times with 2 ms sleeps, about a tenth of a second, and stops as soon as
    // replies reach requests; a silent meter returns after all 50 with fewer replies than
    // requests.
    for (int i = 0; i < 50 && line.replies < line.requests; ++i) {
        QThread::msleep(2);
        line = Of(emulator.timing());
    }
    return line;
}

void BenchReport::bound(const QString& what, const QList<Run>& runs, const QString& detail) {
    // With no runs, nothing is printed but the failure.
    if (runs.isEmpty()) {
        fail(what + QStringLiteral(": no run"));
        return;
    }
    double ms = 0, boundMs = 0;
    double lowest = std::numeric_limits<double>::max(), highest = 0;
    for (const Run& run : runs) {
        // Each run adds its share, ms divided by the count, so the sums end as means.
        ms += run.ms / runs.size();
        boundMs += run.boundMs / runs.size();
        lowest = std::min(lowest, run.ms / run.boundMs);
        highest = std::max(highest, run.ms / run.boundMs);
    }
    QString spread = detail;
    if (runs.size() > 1)
        spread = QStringLiteral("mean of %1, %2..%3")
                     .arg(runs.size())
                     .arg(lowest, 0, 'f', 3)
                     .arg(highest, 0, 'f', 3) +
                 (detail.isEmpty() ? QString() : QStringLiteral(", ") + detail);
    std::printf("%-36s %9.1f ms   bound %9.1f ms   ratio %.3f   over %+7.1f ms%s%s\n", qPrintable(what), ms,
                boundMs, ms / boundMs, ms - boundMs, spread.isEmpty() ? "" : "   (",
                spread.isEmpty() ? "" : qPrintable(spread + QLatin1Char(')')));
    // A lowest per-run ratio under 1 means some run beat its own bound.
    if (lowest < 1.0) {
        m_failed = true;
        std::printf("BOUND VIOLATED: %s: a run took %.3f of its lower bound; the bound or the emulator's "
                    "pacing is wrong\n",
                    qPrintable(what), lowest);
    }
    std::fflush(stdout);
}

void BenchReport::goal(const QString& what, double value, double goalValue, const char* unit,
                       const QString& detail) {
    // Lower is better: a value equal to its goal counts as met.
    std::printf("%-36s %9.2f %-3s  goal  %9.2f %-3s  %s%s%s\n", qPrintable(what), value, unit, goalValue,
                unit, value <= goalValue ? "met" : "MISSED", detail.isEmpty() ? "" : "   ",
                qPrintable(detail));
    std::fflush(stdout);
}

void BenchReport::note(const QString& what, double value, const char* unit, const QString& detail) {
    std::printf("%-36s %9.2f %s%s%s\n", qPrintable(what), value, unit, detail.isEmpty() ? "" : "   ",
                qPrintable(detail));
    std::fflush(stdout);
}

void BenchReport::fail(const QString& what) {
    m_failed = true;
    std::printf("FAILED: %s\n", qPrintable(what));
    std::fflush(stdout);
}
