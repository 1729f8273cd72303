#pragma once

#include "core/utils/clock.h"
#include "data/services/updater/app_update_service.h"
#include "domain/entities/app_update_info.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace vintorra {

class CheckUpdateUseCase;

// What views know about updates: the status, the update found by the last own check, the download
// progress and the error text. Only the manual check (the profile menu) opens the update dialog.
class AppUpdateProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ statusName NOTIFY changed)
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY changed)
    Q_PROPERTY(bool mandatory READ mandatory NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString currentVersion READ currentVersion NOTIFY changed)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY changed)
    Q_PROPERTY(QStringList dialogButtons READ dialogButtons NOTIFY changed)
    Q_PROPERTY(QString installFailureNotice READ installFailureNotice NOTIFY changed)

public:
    AppUpdateProvider(std::shared_ptr<AppUpdateService> service, std::shared_ptr<CheckUpdateUseCase> checkUpdate,
                      Clock &clock, bool autoCheckEnabled, QObject *parent = nullptr);
    ~AppUpdateProvider() override;

    QCoro::Task<> initialize();
    QCoro::Task<> checkForUpdates();
    QCoro::Task<> downloadUpdate();

    // For views: start the work without awaiting it.
    Q_INVOKABLE void startDownload();
    Q_INVOKABLE void installAndRestart();
    Q_INVOKABLE void dismiss();
    // The profile menu's check: ends with manualCheckFinished.
    Q_INVOKABLE void runManualCheck();
    Q_INVOKABLE void acknowledgeInstallFailure();

    AppUpdateStatus status() const { return m_status; }
    QString statusName() const;
    const std::optional<AppUpdateInfo> &latestUpdate() const { return m_latest; }
    bool hasUpdate() const { return m_latest.has_value(); }
    QString version() const { return m_latest ? m_latest->version : QString(); }
    QString releaseNotes() const { return m_latest ? m_latest->releaseNotes.value_or(QString()) : QString(); }
    bool mandatory() const { return m_latest && m_latest->mandatory; }
    double progress() const { return m_progress; }
    QString errorText() const { return m_errorText.value_or(QString()); }
    QString currentVersion() const { return m_service->installedVersion(); }
    QString dialogTitle() const;
    // The update dialog's buttons for the current status, in order: "later", "update", "busy",
    // "restart", "close", "retry".
    QStringList dialogButtons() const;
    const QString &installFailureNotice() const { return m_installFailureNotice; }

    // The outcome of a manual check: open the dialog, or show `message`.
    struct ManualCheckOutcome {
        bool openDialog = false;
        QString message;
    };
    ManualCheckOutcome manualCheckOutcome() const;

Q_SIGNALS:
    void changed();
    void manualCheckFinished(bool openDialog, const QString &message);

private:
    void mirrorService();
    void notify();

    std::shared_ptr<AppUpdateService> m_service;
    std::shared_ptr<CheckUpdateUseCase> m_checkUpdate;
    Clock &m_clock;
    bool m_autoCheckEnabled;
    AppUpdateStatus m_status = AppUpdateStatus::none;
    std::optional<AppUpdateInfo> m_latest;
    double m_progress = 0;
    std::optional<QString> m_errorText;
    QString m_installFailureNotice;
    std::unique_ptr<ClockTimer> m_startupCheck;
    std::unique_ptr<ClockTimer> m_mirror;
};

} // namespace vintorra
