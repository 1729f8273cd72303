/*
 * Keeps the enter key choice in storage as a text name under one key and maps it back to the enum
 * on reading.
 */
#include "data/repositories/chat_settings_repository_impl.h"

#include "domain/repositories/storage_repository.h"

namespace vintorra {

namespace {
const QString kKey = QStringLiteral("chat_enter_key_behavior");
}

QCoro::Task<ChatSettings> ChatSettingsRepositoryImpl::getSettings() {
    const auto stored = co_await m_storage.read(kKey);
    // A missing or unrecognised value falls back to send.
    co_return ChatSettings{stored == QLatin1StringView("newline") ? EnterKeyBehavior::newline : EnterKeyBehavior::send};
}

QCoro::Task<> ChatSettingsRepositoryImpl::saveEnterKeyBehavior(EnterKeyBehavior behavior) {
    co_await m_storage.write(kKey, enterKeyBehaviorName(behavior));
}

} // namespace vintorra
