#pragma once

#include "MainWindowFixture.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

class Acquisition;

// A main window loaded on the emulator, its start-up list read and its first pass done, ready for
// a data acquisition into a folder of its own. The picker is answered by name, as a user types it.
struct AcquisitionFixture : MainWindowFixture {
    explicit AcquisitionFixture(const QStringList& args = {},
                                EmulatorProcess::Pacing pacing = EmulatorProcess::Pacing::Fast);

    Form1& form() const { return *form1(); }
    Acquisition& acq() const;
    QString path(const QString& name) const { return dir.filePath(name); }

    // Scripts the two questions (a null rate: not asked); boxes that follow are scripted after it.
    void script(const QString& indexes, const QString& rate);
    // Gives the picker its answers (an empty name cancels), one per showing, and clicks "Acquire
    // data to Excel file"; the emulator's log starts afresh with the first row's reads.
    void acquire(const QStringList& names);
    void start(const QString& indexes, const QString& rate, const QStringList& names) {
        script(indexes, rate);
        acquire(names);
    }
    bool waitRows(qint64 rows, int timeoutMs = 20000);
    // "Stop acquisition", then the wait for the final save.
    bool stop();

    bool ready = false;
    QTemporaryDir dir;
    QStringList picks;
    QTimer pickerWatch;
};
