/*
 * Reads the configuration file's indexes from the meter into a service-history snapshot, with a
 * non-modal progress dialog, and offers the as-found snapshot. RecordConfigSnapshot ties the
 * reading to the visit open when it starts and drops it if the reading stops early. A stored
 * as-found snapshot sets module.AsFoundVisit. OfferAsFound sets it too, before asking, so the
 * offer comes at most once per visit.
 */
#include "ConfigSnapshot.h"

#include "ConfigTransfer.h"
#include "History.h"
#include "LinkHold.h"
#include "Module1.h"
#include "Prompts.h"

#include <QPointer>
#include <QProgressDialog>

SnapshotLine SnapshotLineOf(int index, bool answered, const QString& reply) {
    return {index, answered ? std::optional(SetAudit::ValueOf(reply)) : std::nullopt};
}

qint64 RecordConfigSnapshot(Module1& module, SnapshotKind kind, QWidget* parent,
                            const std::function<bool()>& stillWanted) {
    History* history = module.audit().recording();
    // Visit 0 means none is open: nothing is read and 0 is returned.
    if (!history || history->currentVisit() == 0)
        return 0;
    const qint64 visit = history->currentVisit();
    const QList<int> indexes = ConfigIndexes(ConfigFileIndexList());
    // On the heap: a parent closed during the reading takes the bar with it.
    const QPointer<QProgressDialog> progress = new QProgressDialog(
        QStringLiteral("Reading the meter's configuration (%1)\u2026").arg(SnapshotKindText(kind)),
        QStringLiteral("Cancel"), 0, int(indexes.size()), parent);
    progress->setObjectName(QStringLiteral("Progress_snapshot"));
    progress->setWindowTitle(QStringLiteral("Service history"));
    progress->setWindowModality(Qt::NonModal);
    progress->setMinimumDuration(0);
    progress->setValue(0);
    progress->show();

    QList<SnapshotLine> lines;
    bool complete = false;
    {
        const LinkHold hold(module);
        complete = ReadConfigIndexes(module, indexes, [&](int index, bool answered, const QString& reply) {
            lines.append(SnapshotLineOf(index, answered, reply));
            if (progress)
                progress->setValue(int(lines.size()));
            // Returning false ends ReadConfigIndexes. This happens when the dialog is gone or
            // cancelled, when activities are stopped, or when stillWanted turns false.
            return progress && !progress->wasCanceled() && !module.ActivitiesStopped() &&
                   (!stillWanted || stillWanted());
        });
    }
    if (progress)
        progress->deleteLater();
    // Another meter since the reading began (a reconnect) must not get this meter's values.
    if (!complete || history->currentVisit() != visit)
        return 0;
    const qint64 seq = history->recordSnapshot(kind, lines);
    if (seq != 0 && kind == SnapshotKind::AsFound)
        module.AsFoundVisit = visit;
    return seq;
}

void OfferAsFound(Module1& module, QWidget* parent, const std::function<bool()>& stillWanted) {
    const History* history = module.audit().recording();
    if (!history || history->currentVisit() == 0 || module.AsFoundVisit == history->currentVisit())
        return;
    // Marked before asking, so a Cancel does not bring the offer back in the same visit.
    module.AsFoundVisit = history->currentVisit();
    if (module.prompts().MsgBox(QLatin1String(kAsFoundOffer), Prompts::Buttons::OkCancel) !=
            Prompts::Answer::Ok ||
        !stillWanted())
        return;
    RecordAsFound(module, parent, stillWanted);
}
