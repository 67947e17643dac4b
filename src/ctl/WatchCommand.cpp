#include "WatchCommand.h"

#include "AcquisitionRow.h"
#include "CtlSession.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimer>

namespace Kz9Ctl {

int WatchCommand(Session& session, const Options& options, const QList<int>& indexes) {
    Module1& module = session.module();
    if (!session.parameters().cover(indexes))
        return Say(session.stopped() ? Interruption() : session.noAnswer());
    QStringList names;
    for (const int index : indexes)
        names << AcquisitionRow::IndexName(session.parameters().table(), index);
    if (!options.json && !Print(AcquisitionRow::CsvHeader(names)))
        return Done;

    // Rows start on the period's ticks; a row that takes longer than the period is followed at once
    // by the next, and ticks missed meanwhile do not queue up.
    bool ticked = false;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(options.periodMs);
    QObject::connect(&ticks, &QTimer::timeout, [&ticked] { ticked = true; });
    ticks.start();
    for (qint64 row = 0; options.count < 0 || row < options.count; ++row) {
        while (row > 0 && !ticked && !session.stopped())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ticked = false;
        if (session.stopped())
            return Interrupted;
        AcquisitionSample sample{QDateTime::currentDateTime(), double(row) * options.periodMs / 1000.0, {}};
        bool answered = false;
        for (const int index : indexes) {
            const std::optional<QString> reply = AcquisitionRow::Read(module, index);
            if (session.stopped())
                return Interrupted;
            answered = answered || reply.has_value();
            sample.values.append(AcquisitionRow::ValueOf(reply));
        }
        // A meter that never answered is not there; one that falls silent later leaves empty values,
        // as the journal does.
        if (row == 0 && !answered)
            return Say(session.noAnswer());
        const QString line =
            options.json ? QString::fromUtf8(QJsonDocument(AcquisitionRow::Json(sample, indexes, names))
                                                 .toJson(QJsonDocument::Compact))
                         : AcquisitionRow::CsvLine(sample);
        if (!Print(line))
            return Done;
    }
    return Done;
}

} // namespace Kz9Ctl
