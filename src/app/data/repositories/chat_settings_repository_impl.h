#pragma once

#include "domain/repositories/chat_settings_repository.h"

namespace vintorra {

class StorageRepository;

// The chat settings in the key-value store: "chat_enter_key_behavior" holds "send" or "newline".
class ChatSettingsRepositoryImpl final : public ChatSettingsRepository {
public:
    explicit ChatSettingsRepositoryImpl(StorageRepository &storage) : m_storage(storage) {}
    // Exactly "newline" gives newline; anything else, or nothing stored, gives send.
    QCoro::Task<ChatSettings> getSettings() override;
    QCoro::Task<> saveEnterKeyBehavior(EnterKeyBehavior behavior) override;

private:
    StorageRepository &m_storage;
};

} // namespace vintorra
