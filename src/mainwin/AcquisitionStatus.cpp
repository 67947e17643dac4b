/*
 * Keeps the acquisition's label up to date. started shows the label and starts the clock and a
 * one-second tick, each sample and each tick rewrites the text, and stopped hides and clears the
 * label. ended is not connected, so the label is already gone during the final save.
 */
#include "AcquisitionStatus.h"

#include "Acquisition.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

AcquisitionStatus::AcquisitionStatus(Acquisition& acquisition, QLabel& label, QObject* parent)
    : QObject(parent), m_acquisition(acquisition), m_label(label) {
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &AcquisitionStatus::show);
    connect(&acquisition, &Acquisition::started, this, &AcquisitionStatus::begin);
    connect(&acquisition, &Acquisition::sampled, this, &AcquisitionStatus::show);
    connect(&acquisition, &Acquisition::stopped, this, &AcquisitionStatus::end);
}

QString AcquisitionStatus::Text(const QString& fileName, qint64 rows, qint64 seconds) {
    // Singular only for exactly one row; zero reads "0 rows".
    const QString taken = rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows);
    // For 3725 seconds this gives "01:02:05"; hours are not limited to two digits, so 360000
    // seconds shows "100:00:00".
    const auto twoDigits = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("Acquiring data to %1: %2, %3:%4:%5")
        .arg(fileName, taken, twoDigits(seconds / 3600), twoDigits(seconds / 60 % 60),
             twoDigits(seconds % 60));
}

void AcquisitionStatus::begin() {
    m_clock.start();
    m_tick.start();
    m_label.setToolTip(QDir::toNativeSeparators(m_acquisition.plan().fileName));
    m_label.setVisible(true);
    show();
}

void AcquisitionStatus::show() {
    const qint64 rows = m_acquisition.samples();
    // The time counts from started, not from the first row.
    const qint64 seconds = m_clock.elapsed() / 1000;
    // A long name gives way in its middle, so that the counts always show.
    const QFontMetrics metrics(m_label.font());
    // The room for the name is the label's width minus the text drawn with an empty name.
    const int room = m_label.width() - metrics.horizontalAdvance(Text(QString(), rows, seconds));
    const QString name =
        metrics.elidedText(QFileInfo(m_acquisition.plan().fileName).fileName(), Qt::ElideMiddle, room);
    m_label.setText(Text(name, rows, seconds));
}

void AcquisitionStatus::end() {
    m_tick.stop();
    m_label.setVisible(false);
    m_label.clear();
    m_label.setToolTip(QString());
}
