#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class SettingsStore;

// Which device each port name COM1..COM15 stands for. On Windows COMn is itself (\\.\COMn) when the
// port is present. On Linux the
// serial devices present take COM1, COM2, ... in turn (ttyS*, then ttyUSB*, then ttyACM*, each
// in number order); a setting "Comm Setting"/"COM<n>" holding a path pins that number; an
// override from the command line (--port COM<n>=PATH) wins over both for this run.
class ComPortMap {
public:
    static constexpr int kLastPort = 15;

    // Scans the devices present at once.
    explicit ComPortMap(const SettingsStore* settings = nullptr);

    // Rescans the devices present.
    void refresh();
    // Takes these device paths (COM names on Windows) as the devices present instead of scanning
    // (tests, diagnostics).
    void setDevices(const QStringList& systemLocations);
    const QStringList& devices() const { return m_present; }

    // "COM<n>=PATH"; false (and nothing changes) when the text has another form or n is not 1..15.
    bool addOverride(const QString& option);
    // An empty path takes the override of that number away.
    void setOverride(int number, const QString& path);
    const QMap<int, QString>& overrides() const { return m_overrides; }

    // Device of COM<number>, empty when the number stands for no device.
    QString devicePath(int number) const;
    // What entry <number> of the port list (0 = "NONE") stands for, as a line for the user.
    QString describe(int number) const;

    // Orders device names the way port numbers are given (exposed for tests).
    static QStringList OrderDevices(const QStringList& systemLocations);

private:
    QMap<int, QString> assignments() const;

    const SettingsStore* m_settings;
    QStringList m_present;
    QMap<int, QString> m_overrides;
};
