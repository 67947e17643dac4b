// Data acquisition figures. The save of a day's run at 1 s with 21 indexes (86,400 rows): its time as
// a share of the 30 s save period, and the longest stall of the interface thread meanwhile (a 2 ms
// timer notes how late it comes; rows keep being added as sampling would) against the 20 ms goal.
// Then a run at 0.5 s against the emulator at 9600 baud: how late each row starts against its
// nominal time (row 0 plus k periods, the schedule set by the row that came earliest on it), mean
// and worst, as shares of the period. The run lasts 10 minutes unless --minutes N says otherwise.
// Prints; never fails.
#include "Acquisition.h"
#include "AcquisitionFixture.h"
#include "AcquisitionSheet.h"
#include "Form1.h"
#include "WorkbookSaver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kDayRows = 86400;
constexpr int kIndexes = 21;
constexpr double kSavePeriodMs = 30000;
constexpr double kStallGoalMs = 20;
constexpr int kTickMs = 2;
constexpr int kPeriodMs = 500;

AcquisitionSample DaySample(const QDateTime& start, int row) {
    AcquisitionSample sample{start.addSecs(row), double(row), {}};
    for (int i = 0; i < kIndexes; ++i)
        sample.values << WorkbookCell{42.5 + i + (row % 997) * 0.000123};
    return sample;
}

void BenchSave() {
    AcquisitionSheet sheet;
    QStringList names;
    for (int i = 0; i < kIndexes; ++i)
        names << QStringLiteral("Index %1").arg(i);
    sheet.begin(names);
    const QDateTime start = QDateTime::currentDateTime();
    int row = 0;
    for (; row < kDayRows; ++row)
        sheet.addSample(DaySample(start, row));

    QTemporaryDir dir;
    WorkbookSaver saver;
    QSignalSpy saved(&saver, &WorkbookSaver::saved);
    QElapsedTimer clock;
    double worstStallMs = 0;
    qint64 last = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worstStallMs = std::max(worstStallMs, (now - last) / 1e6 - kTickMs);
        last = now;
    });
    // Rows go on being added while the snapshot is written, as the sampling does.
    QTimer sampling;
    double worstRowMs = 0;
    QObject::connect(&sampling, &QTimer::timeout, [&] {
        QElapsedTimer one;
        one.start();
        sheet.addSample(DaySample(start, row++));
        worstRowMs = std::max(worstRowMs, one.nsecsElapsed() / 1e6);
    });

    clock.start();
    saver.save(sheet.content(), dir.filePath("day.xls"));
    const double askedMs = clock.nsecsElapsed() / 1e6;
    last = clock.nsecsElapsed();
    ticker.start(kTickMs);
    sampling.start(100);
    saved.wait(600000);
    const double savedMs = clock.nsecsElapsed() / 1e6;
    ticker.stop();
    sampling.stop();
    const bool ok = !saved.isEmpty() && saved.at(0).at(0).toBool();
    std::printf("%-44s %8.0f ms   save period %6.0f ms   ratio %.3f%s\n", "save of 86,400 rows x 21 indexes",
                savedMs, kSavePeriodMs, savedMs / kSavePeriodMs, ok ? "" : "   (the save failed)");
    std::printf("%-44s %8.2f ms   goal %8.0f ms   ratio %.3f\n", "longest interface stall during it",
                std::max(worstStallMs, askedMs), kStallGoalMs,
                std::max(worstStallMs, askedMs) / kStallGoalMs);
    std::printf("%-44s %8.2f ms\n", "longest row added during it", worstRowMs);
    std::printf("%-44s %8.1f MB\n", "workbook size", QFileInfo(dir.filePath("day.xls")).size() / 1e6);
}

void BenchSampleTiming(int minutes) {
    AcquisitionFixture f({}, EmulatorProcess::Pacing::Paced);
    if (!f.ready) {
        std::printf("the main window did not load on the emulator\n");
        return;
    }
    QList<QDateTime> starts;
    QObject::connect(&f.acq(), &Acquisition::sampled,
                     [&](const AcquisitionSample& sample) { starts << sample.start; });
    const int rows = minutes * 60 * 1000 / kPeriodMs;
    f.start(QStringLiteral("0,12,15,20,21"), QStringLiteral("0.5"), {f.path("paced.xls")});
    f.waitRows(rows, (minutes + 1) * 60 * 1000);
    f.stop();
    // Row k is due k periods after row 0; the schedule is set by the row that came earliest on it
    // (the sample timer itself keeps exact time).
    QList<double> offsets;
    for (int k = 0; k < starts.size(); ++k)
        offsets << starts.first().msecsTo(starts.at(k)) - double(k) * kPeriodMs;
    const double onTime = offsets.isEmpty() ? 0 : *std::min_element(offsets.begin(), offsets.end());
    double sum = 0, worst = 0;
    for (const double offset : offsets) {
        sum += offset - onTime;
        worst = std::max(worst, offset - onTime);
    }
    const double mean = starts.isEmpty() ? 0 : sum / starts.size();
    std::printf("%d min at 0.5 s, 5 indexes, 9600 baud: %lld rows\n", minutes, qint64(starts.size()));
    std::printf("%-44s %8.1f ms   period %6d ms   ratio %.3f\n", "row start lateness, mean", mean, kPeriodMs,
                mean / kPeriodMs);
    std::printf("%-44s %8.1f ms   period %6d ms   ratio %.3f\n", "row start lateness, worst", worst,
                kPeriodMs, worst / kPeriodMs);
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int minutes = 10;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--minutes")); at > 0 && at + 1 < args.size())
        minutes = std::max(1, args.at(at + 1).toInt());
    BenchSave();
    BenchSampleTiming(minutes);
    return 0;
}
