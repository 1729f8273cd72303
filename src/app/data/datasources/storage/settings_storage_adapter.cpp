/*
 * Keeps string values in a QSettings store behind the coroutine interface. Nothing here awaits, so
 * each operation does its work in one go, without suspending. All of them reach the store through
 * settings(), which opens it once and keeps it.
 */
#include "data/datasources/storage/settings_storage_adapter.h"

#include <QSettings>

#include <stdexcept>

namespace vintorra {

SettingsStorageAdapter::SettingsStorageAdapter(QString iniFile) : m_iniFile(std::move(iniFile)) {}

// Defined here because the header only forward-declares QSettings, and the unique_ptr needs the
// complete type to delete it.
SettingsStorageAdapter::~SettingsStorageAdapter() = default;

QSettings &SettingsStorageAdapter::settings() {
    if (!m_settings) {
        m_settings = m_iniFile.isEmpty() ? std::make_unique<QSettings>()
                                         : std::make_unique<QSettings>(m_iniFile, QSettings::IniFormat);
    }
    return *m_settings;
}

QCoro::Task<std::optional<QString>> SettingsStorageAdapter::read(QString key) {
    const QVariant value = settings().value(key);
    // An invalid variant means the key is absent; a stored empty string is still a value.
    if (!value.isValid()) co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<> SettingsStorageAdapter::write(QString key, QString value) {
    QSettings &s = settings();
    s.setValue(key, value);
    // setValue() alone may leave the change in memory; syncing first lets the status below report
    // a failure to store it.
    s.sync();
    if (s.status() != QSettings::NoError)
        throw std::runtime_error(QStringLiteral("Preferences write of \"%1\" failed").arg(key).toStdString());
    co_return;
}

QCoro::Task<> SettingsStorageAdapter::remove(QString key) {
    QSettings &s = settings();
    s.remove(key);
    s.sync();
    if (s.status() != QSettings::NoError)
        throw std::runtime_error(QStringLiteral("Preferences delete of \"%1\" failed").arg(key).toStdString());
    co_return;
}

} // namespace vintorra
