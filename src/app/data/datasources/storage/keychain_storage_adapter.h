#pragma once

#include "data/datasources/storage/storage_adapter.h"

#include <QString>

namespace vintorra {

// The secure store through qtkeychain: Secret Service on Linux, Credential Manager on Windows.
// Values are kept only in the store's own protected form: the plain-text fallback that qtkeychain
// offers for machines without a keyring stays off.
class KeychainStorageAdapter final : public StorageAdapter {
public:
    explicit KeychainStorageAdapter(QString service = QStringLiteral("Quorvalin"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

} // namespace vintorra
