/*
 * Opens a raw pseudo-terminal pair at 9600 baud, keeps both ends open, and can expose the slave
 * device under a chosen path through a symbolic link; the destructor removes that link and closes
 * both descriptors. link uses the slave path that open records, so open must succeed first.
 */
#include "PseudoTerminal.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::~PseudoTerminal() {
    // Removes the path only while it is still a symbolic link, so a regular file put there since
    // is left alone.
    if (!m_linkPath.isEmpty() && QFileInfo(m_linkPath).isSymLink())
        QFile::remove(m_linkPath);
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PseudoTerminal::open(QString* error) {
    // Raw on the slave side: no CR/LF translation either way, no echo, no line editing, so the
    // tool's CR arrives as CR and the meter's replies leave unchanged.
    termios raw{};
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    char name[256] = {};
    // openpty writes the slave device's path into name, which is zeroed so it stays terminated.
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        *error = QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);
    return true;
}

bool PseudoTerminal::link(const QString& path, QString* error) {
    const QFileInfo existing(path);
    // A dangling link reports exists() as false, so isSymLink is checked as well.
    if (existing.isSymLink() || existing.exists()) {
        if (!existing.isSymLink()) {
            *error = QStringLiteral("%1 exists and is not a symbolic link").arg(path);
            return false;
        }
        QFile::remove(path);
    }
    if (!QFile::link(m_slavePath, path)) {
        *error = QStringLiteral("cannot link %1 to %2").arg(path, m_slavePath);
        return false;
    }
    m_linkPath = path;
    return true;
}
