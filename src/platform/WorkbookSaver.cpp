/*
 * Runs each save on a QThread of its own, one at a time: save() starts a job at once or keeps it
 * as the one waiting job, replacing any earlier one. The thread's finished signal comes back
 * queued to the saver's thread, where ended() deletes the thread, starts the waiting job and emits
 * saved(). Each start takes a new serial, so ended() ignores a finished signal for a save that
 * finish() has already handled.
 */
#include "WorkbookSaver.h"

#include <QThread>

WorkbookSaver::WorkbookSaver(QObject* parent) : QObject(parent) {}

WorkbookSaver::~WorkbookSaver() {
    m_waiting.reset();
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void WorkbookSaver::save(const WorkbookContent& content, const QString& path) {
    if (m_thread) {
        m_waiting = Job{content, path};
        return;
    }
    start(Job{content, path});
}

void WorkbookSaver::start(Job job) {
    const quint64 serial = ++m_serial;
    m_path = job.path;
    m_outcome = std::make_shared<Outcome>();
    // The worker owns its snapshot; the interface thread goes on adding rows to the workbook.
    m_thread = QThread::create([job = std::move(job), outcome = m_outcome] {
        outcome->ok = WriteWorkbook(job.content, job.path, &outcome->error);
    });
    m_thread->setObjectName(QStringLiteral("WorkbookSaver"));
    connect(
        m_thread, &QThread::finished, this, [this, serial] { ended(serial); }, Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
}

void WorkbookSaver::ended(quint64 serial) {
    // finish() may have dealt with this save already.
    if (!m_thread || serial != m_serial)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // The outcome and path are taken here, before start() replaces them for the next job.
    const std::shared_ptr<Outcome> outcome = std::move(m_outcome);
    const QString path = m_path;
    if (m_waiting) {
        Job next = std::move(*m_waiting);
        m_waiting.reset();
        start(std::move(next));
    }
    emit saved(outcome->ok, path, outcome->error);
}

void WorkbookSaver::finish() {
    while (m_thread) {
        m_thread->wait();
        ended(m_serial);
    }
}
