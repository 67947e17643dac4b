#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class Acquisition;
class QLabel;

// The main window's line about a running data acquisition: its file, the rows taken and the time
// since it began, renewed at each row and each second, from its start until it takes no more rows.
class AcquisitionStatus : public QObject {
    Q_OBJECT
public:
    AcquisitionStatus(Acquisition& acquisition, QLabel& label, QObject* parent = nullptr);

    // "Acquiring data to run.xls: 12 rows, 00:01:05".
    static QString Text(const QString& fileName, qint64 rows, qint64 seconds);

private:
    void begin();
    void show();
    void end();

    Acquisition& m_acquisition;
    QLabel& m_label;
    QElapsedTimer m_clock;
    QTimer m_tick;
};
