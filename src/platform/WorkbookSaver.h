#pragma once

#include "Workbook.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QThread;

// Writes workbooks on a worker thread, one save at a time, so that a large workbook never holds up
// the windows or the link. A save asked for while one runs is not started beside it: it follows
// when the running one has ended, and of several asked for meanwhile only the last is written, as
// its snapshot holds every row of the others.
class WorkbookSaver : public QObject {
    Q_OBJECT
public:
    explicit WorkbookSaver(QObject* parent = nullptr);
    // Waits for a running save; one still waiting is dropped.
    ~WorkbookSaver() override;

    void save(const WorkbookContent& content, const QString& path);
    // True while a save runs or waits.
    bool busy() const { return m_thread != nullptr; }
    // Writes the running and the waiting save before it returns, without dispatching events (for
    // the program's end); saved() comes for each.
    void finish();

signals:
    // A save has ended; error says why it failed. Emitted on the saver's own thread.
    void saved(bool ok, const QString& path, const QString& error);

private:
    struct Job {
        WorkbookContent content;
        QString path;
    };
    struct Outcome {
        bool ok = false;
        QString error;
    };

    void start(Job job);
    void ended(quint64 serial);

    QThread* m_thread = nullptr;
    quint64 m_serial = 0;
    QString m_path;
    std::shared_ptr<Outcome> m_outcome;
    std::optional<Job> m_waiting;
};
