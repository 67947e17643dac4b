#pragma once

#include "EmulatorProcess.h"

#include <QString>

// The benchmarks' lower bounds and how a figure is told against one. A bound is the line time
// both ways at 9600 baud (from the emulator's timing log of the run measured, so every reply
// counts with its own length) plus the pauses the design prescribes for the flow, and nothing
// else: the tool can come close to it, never under it.
namespace BenchBound {
constexpr double kTransactPauseMs = 10; // taken by a Transact that finds the link free
constexpr double kReplyTimeoutMs = 200;

struct LineTime {
    int requests = 0; // that arrived at the meter
    int replies = 0;  // pieces written back, a split reply counting once for each piece
    double ms = 0;    // every character of both on the line
};
LineTime Of(const QList<EmulatorProcess::LineEvent>& events);
// When a request from the timing log started on the wire: its CR's arrival less its own line time.
qint64 OnWireNs(const EmulatorProcess::LineEvent& request);
// The line time in the emulator's timing log once it holds a reply for every request (it notes a
// reply just after writing it), or after a tenth of a second for a meter that keeps silent.
LineTime Settled(const EmulatorProcess& emulator);
} // namespace BenchBound

class BenchReport {
public:
    struct Run {
        double ms;
        double boundMs;
    };
    // Runs of one flow against their bounds: the mean of each and the ratio of the means, with the
    // lowest and highest ratio of a single run. A run under its bound means the bound or the
    // emulator's pacing is wrong, not that the tool is fast: it is printed as a violation and
    // fails the program.
    void bound(const QString& what, const QList<Run>& runs, const QString& detail = {});
    void bound(const QString& what, double ms, double boundMs, const QString& detail = {}) {
        bound(what, {{ms, boundMs}}, detail);
    }
    // A figure against a goal, which it may well beat.
    void goal(const QString& what, double value, double goalValue, const char* unit,
              const QString& detail = {});
    void note(const QString& what, double value, const char* unit, const QString& detail = {});
    // Something did not run as it must for the figures to mean anything.
    void fail(const QString& what);

    int exitCode() const { return m_failed ? 1 : 0; }

private:
    bool m_failed = false;
};
