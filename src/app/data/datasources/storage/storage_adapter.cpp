/*
 * Picks the storage backend from the development flag and hands its ownership to the caller; both
 * adapters get their default constructor arguments.
 */
#include "data/datasources/storage/storage_adapter.h"

#include "data/datasources/storage/keychain_storage_adapter.h"
#include "data/datasources/storage/settings_storage_adapter.h"

namespace vintorra {

std::unique_ptr<StorageAdapter> createStorageAdapter(bool isDevelopment) {
    if (isDevelopment) return std::make_unique<SettingsStorageAdapter>();
    return std::make_unique<KeychainStorageAdapter>();
}

} // namespace vintorra
