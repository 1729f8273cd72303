#pragma once

#include "domain/entities/appearance_settings.h"

#include <QObject>

#include <memory>

#include <qcoro/qcorotask.h>

namespace vintorra {

class AppearanceRepository;
class NativeAppearanceServiceInterface;

// The user's theme mode and chat text size for the views. Changes apply at once and are stored.
class AppearanceProvider : public QObject {
    Q_OBJECT
    // 0 system, 1 light, 2 dark
    Q_PROPERTY(int themeMode READ themeModeIndex NOTIFY changed)
    // 0 small, 1 standard, 2 large
    Q_PROPERTY(int chatTextSize READ chatTextSizeIndex NOTIFY changed)
    Q_PROPERTY(int chatFontSize READ chatFontSize NOTIFY changed)

public:
    AppearanceProvider(std::shared_ptr<NativeAppearanceServiceInterface> nativeService,
                       std::shared_ptr<AppearanceRepository> repository, QObject *parent = nullptr);
    ~AppearanceProvider() override;

    const AppearanceSettings &settings() const { return m_settings; }
    int chatFontSize() const { return m_settings.chatFontSize(); }

    // Reads the stored choices (a failed read keeps the defaults), tells the host the theme mode
    // and notifies.
    QCoro::Task<> loadSettings();
    // Apply at once and notify, then store; a storage failure reaches the caller and the new
    // value stays in effect for this run. Choosing the current value does nothing.
    QCoro::Task<> setThemeMode(ThemeMode mode);
    QCoro::Task<> setChatTextSize(ChatTextSize size);

    // For views: start the change without waiting; a storage failure is logged.
    Q_INVOKABLE void chooseThemeMode(int index);
    Q_INVOKABLE void chooseChatTextSize(int index);

signals:
    void changed();

private:
    int themeModeIndex() const { return static_cast<int>(m_settings.themeMode); }
    int chatTextSizeIndex() const { return static_cast<int>(m_settings.chatTextSize); }

    std::shared_ptr<NativeAppearanceServiceInterface> m_nativeService;
    std::shared_ptr<AppearanceRepository> m_repository;
    AppearanceSettings m_settings;
};

} // namespace vintorra
