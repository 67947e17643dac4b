#pragma once

#include <QString>

// The per-user settings store, under the application name (the executable's file name).
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString GetSetting(const QString& section, const QString& key,
                               const QString& defaultValue = {}) const = 0;
    virtual void SaveSetting(const QString& section, const QString& key, const QString& value) = 0;
};

// QSettings under QCoreApplication::applicationName(); tests point XDG_CONFIG_HOME elsewhere.
class QtSettingsStore : public SettingsStore {
public:
    QString GetSetting(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const override;
    void SaveSetting(const QString& section, const QString& key, const QString& value) override;
};
