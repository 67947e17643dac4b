#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a desktop logout, Ctrl+C, a closed terminal) into a signal on
// the event loop, so that the program leaves its own way instead of dying where it stands. Also
// ignores SIGPIPE and SIGTTIN: a closed standard output or a background job's terminal must not
// stop the program. One instance per process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void requested();

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};
