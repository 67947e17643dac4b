#pragma once

#include <QObject>

#include <memory>

// Turns the requests to end the program into a signal on the event loop, so that the program leaves
// its own way instead of dying where it stands. On Linux: SIGTERM, SIGINT and SIGHUP (a desktop
// logout, Ctrl+C, a closed terminal); SIGPIPE and SIGTTIN are ignored, since a closed standard output
// or a background job's terminal must not stop the program. On Windows: the console's Ctrl+C,
// Ctrl+Break, close, logoff and shutdown events. One instance per process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void requested();

private:
    std::unique_ptr<QObject> m_listener; // what hears the system's requests, where one is needed
};
