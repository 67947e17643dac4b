#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The meter emulator as a child process for one test: started with the given arguments plus a log
// file of its own (and --fast unless the test wants 9600 baud pacing), stopped when the object
// goes. Control lines change the meter's faults and values while it runs.
class EmulatorProcess {
public:
    enum class Pacing { Fast, Paced };

    explicit EmulatorProcess(const QStringList& arguments = {}, Pacing pacing = Pacing::Fast);
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // True once the emulator has told its device path; otherwise errorString() says why not.
    bool isReady() const { return !m_devicePath.isEmpty(); }
    QString errorString() const { return m_error; }
    QString devicePath() const { return m_devicePath; }
    QString voltmeterPath() const { return m_voltmeterPath; } // with --voltmeter
    // The file the meter's log is written to, for a reader that only wants what is new.
    QString logPath() const { return m_logPath; }

    // Sends one control line ("drop 23 1", "set 29 12.5", ...) and returns once the emulator has
    // put it in force; false (with a warning) when it refused the line or did not answer.
    bool control(const QString& line);

    // Every byte the meter has received since the start or the last clearLog().
    QByteArray log() const;
    // The log cut into lines at CR, each without its CR; a last line without CR is left out.
    QStringList requests() const;
    // With --voltmeter: every byte the voltmeter has received, and the same cut into lines at LF.
    QByteArray voltmeterLog() const;
    QStringList voltmeterCommands() const;
    // Empties both logs.
    void clearLog();

    void stop();

private:
    QString readLine(int timeoutMs);

    QTemporaryDir m_dir;
    QString m_logPath;
    QString m_voltmeterLogPath;
    QProcess m_process;
    QByteArray m_output;
    QString m_devicePath;
    QString m_voltmeterPath;
    QString m_error;
};
