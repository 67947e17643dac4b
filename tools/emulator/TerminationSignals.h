#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Ends the event loop on SIGTERM, SIGINT and SIGHUP, so that the emulator leaves through its
// destructors (the --link symlink is removed). Also ignores SIGPIPE and SIGTTIN: a closed standard
// output or a background job's terminal must not stop the meter.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};
