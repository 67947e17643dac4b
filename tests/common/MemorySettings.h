#pragma once

#include "SettingsStore.h"

#include <QMap>

// A settings store that lives in memory, for tests that must not touch the user's settings.
class MemorySettings : public SettingsStore {
public:
    QString GetSetting(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const override {
        return values.value(section + QLatin1Char('/') + key, defaultValue);
    }
    void SaveSetting(const QString& section, const QString& key, const QString& value) override {
        values.insert(section + QLatin1Char('/') + key, value);
    }
    QMap<QString, QString> values;
};
