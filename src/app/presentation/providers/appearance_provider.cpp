/*
 * Keeps the appearance settings in memory and passes each change on: the theme mode to the native
 * service, both choices to the repository. A setter updates memory and emits changed before its
 * first co_await, so views follow without waiting for storage. The choose methods turn a view's
 * index into an enum value and start the matching setter through spawn.
 */
#include "presentation/providers/appearance_provider.h"

#include "core/utils/task.h"
#include "domain/repositories/appearance_repository.h"
#include "platform/native_appearance_service.h"

#include <QPointer>

namespace vintorra {

AppearanceProvider::AppearanceProvider(std::shared_ptr<NativeAppearanceServiceInterface> nativeService,
                                       std::shared_ptr<AppearanceRepository> repository, QObject *parent)
    : QObject(parent), m_nativeService(std::move(nativeService)), m_repository(std::move(repository)) {}

AppearanceProvider::~AppearanceProvider() = default;

QCoro::Task<> AppearanceProvider::loadSettings() {
    // This object can be destroyed while the coroutine is suspended, so self is tested after each
    // co_await before a member is touched.
    QPointer<AppearanceProvider> self(this);
    auto repository = m_repository;
    auto nativeService = m_nativeService;
    try {
        const AppearanceSettings stored = co_await repository->getSettings();
        if (!self) co_return;
        m_settings = stored;
    } catch (...) {
        // Unreadable storage: the defaults stay.
    }
    // Needed besides the check in the try block: a read that throws skips that one.
    if (!self) co_return;
    co_await nativeService->setThemeMode(m_settings.themeMode);
    if (!self) co_return;
    Q_EMIT changed();
}

QCoro::Task<> AppearanceProvider::setThemeMode(ThemeMode mode) {
    if (mode == m_settings.themeMode) co_return;
    auto repository = m_repository;
    auto nativeService = m_nativeService;
    // Set before any suspension, so choosing the same mode again returns at once even while the
    // first save is running.
    m_settings = m_settings.withThemeMode(mode);
    Q_EMIT changed();
    co_await nativeService->setThemeMode(mode);
    // Only locals from here on: the choice is stored even if the holder is gone by now.
    co_await repository->saveThemeMode(mode);
}

QCoro::Task<> AppearanceProvider::setChatTextSize(ChatTextSize size) {
    if (size == m_settings.chatTextSize) co_return;
    auto repository = m_repository;
    m_settings = m_settings.withChatTextSize(size);
    Q_EMIT changed();
    co_await repository->saveChatTextSize(size);
}

void AppearanceProvider::chooseThemeMode(int index) {
    // With Dark at 2, indices 0 to 2 pass, and -1 or 3 is ignored before the cast.
    if (index < 0 || index > static_cast<int>(ThemeMode::Dark)) return;
    spawn(setThemeMode(static_cast<ThemeMode>(index)), "AppearanceProvider.setThemeMode");
}

void AppearanceProvider::chooseChatTextSize(int index) {
    if (index < 0 || index > static_cast<int>(ChatTextSize::Large)) return;
    spawn(setChatTextSize(static_cast<ChatTextSize>(index)), "AppearanceProvider.setChatTextSize");
}

} // namespace vintorra
