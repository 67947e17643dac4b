// What a record of the service history costs the thread that makes it: a set request's record, one of
// its follow-ups (the meter's answer, the flow's read-back), a procedure result and a snapshot of the 93
// configuration indexes, each one transaction on a file on the disk, against the goal of well under a
// millisecond; and the check of the whole trail made. With --records N, N set records (default 5,000).
// Prints; exits non-zero when a record failed.
#include "AuditTrail.h"
#include "BenchBound.h"
#include "History.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <vector>

namespace {
constexpr double kRecordGoalMs = 1.0;

struct Times {
    std::vector<double> ms;
    double mean() const {
        return ms.empty() ? 0 : std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
    }
    double quantile(double q) {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[size_t(q * double(ms.size() - 1))];
    }
};

// Runs record count times; false when any of them recorded nothing.
bool Measure(int count, Times& times, const std::function<qint64(int)>& record) {
    QElapsedTimer clock;
    for (int i = 0; i < count; ++i) {
        clock.start();
        const qint64 seq = record(i);
        times.ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (seq == 0)
            return false;
    }
    return true;
}

void Report(BenchReport& report, const QString& what, Times& times) {
    const double mean = times.mean();
    report.goal(what, mean, kRecordGoalMs, "ms",
                QStringLiteral("median %1, 99%: %2, longest %3 ms over %4")
                    .arg(times.quantile(0.5), 0, 'f', 3)
                    .arg(times.quantile(0.99), 0, 'f', 3)
                    .arg(times.quantile(1.0), 0, 'f', 3)
                    .arg(times.ms.size()));
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    BenchReport report;
    const QStringList arguments = app.arguments();
    const qsizetype recordsAt = arguments.indexOf(QStringLiteral("--records"));
    const int records = recordsAt > 0 ? arguments.value(recordsAt + 1).toInt() : 5000;

    // Beside the build rather than in /tmp, which may be a file system in memory.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_history-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    std::printf("history file on %s (%s)\n", qPrintable(QStorageInfo(dir.path()).rootPath()),
                QStorageInfo(dir.path()).fileSystemType().constData());
    History history(HistoryChoice{false, path});
    if (history.beginVisit({{QStringLiteral("KZ9-004711"), QStringLiteral("KZ9 Vs 4.12 rev B"), {}},
                            QStringLiteral(KZ9_VERSION),
                            QStringLiteral("COM1"),
                            QStringLiteral("bench")}) == 0) {
        report.fail(QStringLiteral("the history did not open: ") + history.notice());
        return report.exitCode();
    }

    Times sets;
    const bool setsDone = Measure(records, sets, [&](int i) {
        SetRecord record;
        record.index = 29 + i % 40;
        record.name = QStringLiteral("Cutoff");
        record.written = QString::number(i * 0.25, 'f', 6);
        record.readBack = record.written;
        return history.recordSet(record);
    });
    Report(report, QStringLiteral("set record"), sets);

    // What the link adds to a set once the meter has answered it, and again at the flow's read-back.
    Times followUps;
    const bool followUpsDone = Measure(records, followUps, [&](int i) {
        return history.recordFollowUp(
            {i + 2, 29 + i % 40, SetOutcome::Accepted, QString::number(i * 0.25, 'f', 6)});
    });
    Report(report, QStringLiteral("set follow-up"), followUps);

    Times results;
    const bool resultsDone = Measure(200, results, [&](int i) {
        return history.recordResult(QStringLiteral("4-20 mA calibration"),
                                    QJsonObject{{QStringLiteral("start count"), 800 + i},
                                                {QStringLiteral("final count"), 812 + i},
                                                {QStringLiteral("iterations"), 4},
                                                {QStringLiteral("last reading"), 1.0003}});
    });
    Report(report, QStringLiteral("procedure result"), results);

    QList<SnapshotLine> lines;
    for (int index = 22; lines.size() < 93; ++index)
        lines.append({index, QStringLiteral("%1.000000").arg(index * 7)});
    Times snapshots;
    const bool snapshotsDone =
        Measure(50, snapshots, [&](int) { return history.recordSnapshot(SnapshotKind::AsLeft, lines); });
    Report(report, QStringLiteral("snapshot of 93 indexes"), snapshots);

    QElapsedTimer clock;
    clock.start();
    const TrailCheck check = VerifyTrail(history.database());
    report.note(
        QStringLiteral("verify the whole trail"), double(clock.nsecsElapsed()) / 1e6, "ms",
        QStringLiteral("%1 records, %2").arg(check.entries).arg(check.intact ? "intact" : "NOT intact"));
    if (!setsDone || !followUpsDone || !resultsDone || !snapshotsDone || !check.intact)
        report.fail(QStringLiteral("a record was not made or the trail is broken: ") + history.notice() +
                    check.problem);
    return report.exitCode();
}
