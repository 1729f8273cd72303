#pragma once

#include "core/config/api_config.h"
#include "core/utils/clock.h"
#include "data/services/updater/update_installer.h"
#include "domain/entities/app_update_info.h"
#include "domain/services/update_checker.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vintorra {

class ApiLogger;

enum class AppUpdateStatus { none, checking, available, downloading, readyToRestart, error };

struct AppVersion {
    QString version;
    QString buildNumber;
};

// The client's self-update: reads the update feed, compares it with the installed build, downloads
// the archive (https only; plain http only for loopback), checks its size and digest against the
// feed, unpacks it with every entry kept inside the extraction folder, and hands the new build to
// the platform's install step. One per process.
class AppUpdateService : public QObject, public UpdateChecker {
    Q_OBJECT
public:
    struct Dependencies {
        UpdateConfig config;
        std::shared_ptr<ApiLogger> logger;
        Clock *clock = nullptr;
        QString tempFolder;
        QString programPath;  // the running program, whose file name the archive must contain
        // Reads the installed version and build number; may throw.
        std::function<AppVersion()> readVersion;
        std::unique_ptr<UpdateInstaller> installer;
    };

    explicit AppUpdateService(Dependencies dependencies, QObject *parent = nullptr);
    ~AppUpdateService() override;

    // Reads the installed version (when the updater is on) and the failure a previous install step
    // left behind, which then shows as the error state.
    QCoro::Task<> initialize();
    void startPeriodicCheck();
    void stopPeriodicCheck();

    // The newer build, or none when the installed one is current. A feed that cannot be fetched or
    // read ends in the error state and throws UnknownApiException with the user's text
    // ("Не удалось проверить обновления", or "Ошибка проверки обновлений: …" for a malformed entry).
    QCoro::Task<std::optional<AppUpdateInfo>> checkForUpdates() override;
    // Downloads and prepares the latest update; never throws (failures become the error state).
    QCoro::Task<> downloadAndInstall();
    // Starts the prepared install step and ends the client. A failure is logged and shown as the
    // error state; the client then keeps running.
    QCoro::Task<> restartApp();

    AppUpdateStatus status() const { return m_status; }
    double progress() const { return m_progress; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const std::optional<AppUpdateInfo> &latestUpdate() const { return m_latest; }
    const QString &installedVersion() const { return m_installedVersion; }
    const QString &installedBuildNumber() const { return m_installedBuild; }
    bool isEnabled() const { return !m_config.feedUrl.isEmpty(); }

    // File names in the temporary folder.
    static QString archiveExtensionFor(const QString &downloadUrl);

Q_SIGNALS:
    // The status, progress or error text changed.
    void stateChanged();

private:
    QCoro::Task<std::optional<QJsonObject>> fetchUpdateJson();
    QCoro::Task<std::optional<QString>> downloadZip(AppUpdateInfo info);
    QCoro::Task<bool> prepareUpdate(QString archivePath);
    std::optional<QString> findApp(const QString &folder) const;
    void setStatus(AppUpdateStatus status);
    void setProgress(double progress);
    void fail(const QString &userText);

    UpdateConfig m_config;
    std::shared_ptr<ApiLogger> m_logger;
    Clock *m_clock;
    QString m_tempFolder;
    QString m_programPath;
    std::function<AppVersion()> m_readVersion;
    std::unique_ptr<UpdateInstaller> m_installer;
    std::unique_ptr<QNetworkAccessManager> m_network;

    QString m_installedVersion;
    QString m_installedBuild;
    std::optional<AppUpdateInfo> m_latest;
    AppUpdateStatus m_status = AppUpdateStatus::none;
    double m_progress = 0;
    std::optional<QString> m_errorText;
    std::unique_ptr<ClockTimer> m_periodic;
};

} // namespace vintorra
