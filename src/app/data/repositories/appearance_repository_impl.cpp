/*
 * Reads and writes the theme mode and chat text size as names under two storage keys; a missing
 * key is read as an empty name.
 */
#include "data/repositories/appearance_repository_impl.h"

#include "domain/repositories/storage_repository.h"

namespace vintorra {

QCoro::Task<AppearanceSettings> AppearanceRepositoryImpl::getSettings() {
    // This copy of the shared pointer lives in the coroutine frame, so the storage survives the
    // awaits even if the repository is destroyed meanwhile.
    auto storage = m_storage;
    const auto mode = co_await storage->read(QString::fromLatin1(kThemeModeKey));
    const auto size = co_await storage->read(QString::fromLatin1(kChatTextSizeKey));
    AppearanceSettings settings;
    settings.themeMode = themeModeFromName(mode.value_or(QString()));
    settings.chatTextSize = chatTextSizeFromName(size.value_or(QString()));
    co_return settings;
}

QCoro::Task<> AppearanceRepositoryImpl::saveThemeMode(ThemeMode mode) {
    auto storage = m_storage;
    co_await storage->write(QString::fromLatin1(kThemeModeKey), themeModeName(mode));
}

QCoro::Task<> AppearanceRepositoryImpl::saveChatTextSize(ChatTextSize size) {
    auto storage = m_storage;
    co_await storage->write(QString::fromLatin1(kChatTextSizeKey), chatTextSizeName(size));
}

} // namespace vintorra
