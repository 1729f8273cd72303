#pragma once

#include "data/datasources/storage/storage_adapter.h"

#include <QString>

#include <memory>

class QSettings;

namespace vintorra {

// Plain preferences for development builds (the secure store is then never touched). The settings
// store is opened on first use.
class SettingsStorageAdapter final : public StorageAdapter {
public:
    // Without a file the application's default preferences are used.
    explicit SettingsStorageAdapter(QString iniFile = {});
    ~SettingsStorageAdapter() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QSettings &settings();

    QString m_iniFile;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace vintorra
