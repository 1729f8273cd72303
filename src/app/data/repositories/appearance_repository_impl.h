#pragma once

#include "domain/repositories/appearance_repository.h"

#include <memory>

namespace vintorra {

class StorageRepository;

// The appearance choices as names in the key-value storage. Storage failures reach the caller.
class AppearanceRepositoryImpl final : public AppearanceRepository {
public:
    static constexpr const char *kThemeModeKey = "app_theme_mode";
    static constexpr const char *kChatTextSizeKey = "app_chat_text_size";

    explicit AppearanceRepositoryImpl(std::shared_ptr<StorageRepository> storage) : m_storage(std::move(storage)) {}

    QCoro::Task<AppearanceSettings> getSettings() override;
    QCoro::Task<> saveThemeMode(ThemeMode mode) override;
    QCoro::Task<> saveChatTextSize(ChatTextSize size) override;

private:
    std::shared_ptr<StorageRepository> m_storage;
};

} // namespace vintorra
