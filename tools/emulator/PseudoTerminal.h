#pragma once

#include <QString>

// A pseudo-terminal pair in raw mode: the emulator works the master side, the tool opens the
// slave device like a serial port. The emulator keeps the slave open as well, so that reading the
// master never fails while no client holds it.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool open(QString* error);
    // A symbolic link to the slave device, replaced if it exists and removed again at the end.
    bool link(const QString& path, QString* error);

    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_linkPath;
};
