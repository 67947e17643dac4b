#include "SettingsStore.h"

#include <QCoreApplication>
#include <QSettings>

namespace {
// The application name stands in the organisation's place, so the file is <config>/<name>.conf on
// Linux and the key HKCU\Software\<name> on Windows, with no "Unknown Organization" level between.
QSettings Store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::applicationName());
}
} // namespace

QString QtSettingsStore::GetSetting(const QString& section, const QString& key,
                                    const QString& defaultValue) const {
    QSettings settings = Store();
    settings.beginGroup(section);
    return settings.value(key, defaultValue).toString();
}

void QtSettingsStore::SaveSetting(const QString& section, const QString& key, const QString& value) {
    QSettings settings = Store();
    settings.beginGroup(section);
    settings.setValue(key, value);
}
