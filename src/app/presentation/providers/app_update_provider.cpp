/*
 * Holds the state of an application update, from check to restart, as fields announced by one
 * changed signal. A check writes the status itself from the use case's result, whereas a download
 * copies status, progress and error from the service. Outcome texts and dialog contents are worked
 * out from these fields on demand. The coroutines guard themselves with a QPointer, since the
 * provider may be destroyed while they are suspended.
 */
#include "presentation/providers/app_update_provider.h"

#include "core/utils/task.h"
#include "domain/use_cases/updates/check_update_use_case.h"

#include <QPointer>

namespace vintorra {

AppUpdateProvider::AppUpdateProvider(std::shared_ptr<AppUpdateService> service,
                                     std::shared_ptr<CheckUpdateUseCase> checkUpdate, Clock &clock,
                                     bool autoCheckEnabled, QObject *parent)
    : QObject(parent),
      m_service(std::move(service)),
      m_checkUpdate(std::move(checkUpdate)),
      m_clock(clock),
      m_autoCheckEnabled(autoCheckEnabled) {}

AppUpdateProvider::~AppUpdateProvider() {
    m_startupCheck.reset();
    m_mirror.reset();
    // The service is shared and may outlive this object, so its periodic check has to be stopped
    // explicitly.
    if (m_service) m_service->stopPeriodicCheck();
}

void AppUpdateProvider::notify() { Q_EMIT changed(); }

QCoro::Task<> AppUpdateProvider::initialize() {
    QPointer<AppUpdateProvider> self(this);
    co_await m_service->initialize();
    if (!self) co_return;
    if (m_service->status() == AppUpdateStatus::error) {
        // The previous run's install step failed: keep it visible until a view has shown it.
        m_status = AppUpdateStatus::error;
        m_errorText = m_service->errorText();
        // Kept apart from m_errorText, which the next check or download clears; this notice stays
        // until acknowledgeInstallFailure.
        m_installFailureNotice = m_errorText.value_or(QString());
        notify();
    }
    // Returning here also leaves the periodic check off, because only the timer handler below
    // starts it.
    if (!m_autoCheckEnabled || !m_service->isEnabled()) co_return;
    m_startupCheck = m_clock.singleShotTimer(5s);
    connect(m_startupCheck.get(), &ClockTimer::timeout, this, [this] {
        spawn(checkForUpdates(), "start-up update check");
        m_service->startPeriodicCheck();
    });
    m_startupCheck->start();
}

QCoro::Task<> AppUpdateProvider::checkForUpdates() {
    QPointer<AppUpdateProvider> self(this);
    m_status = AppUpdateStatus::checking;
    m_errorText.reset();
    notify();
    const auto result = co_await m_checkUpdate->execute();
    if (!self) co_return;
    if (result.isFailure()) {
        // A failed check leaves m_latest as it was; only a successful check that finds nothing
        // clears it.
        m_status = AppUpdateStatus::error;
        m_errorText = result.errorMessage();
    } else if (result.value()) {
        m_latest = result.value();
        m_status = AppUpdateStatus::available;
    } else {
        m_latest.reset();
        m_status = AppUpdateStatus::none;
    }
    notify();
}

void AppUpdateProvider::mirrorService() {
    m_status = m_service->status();
    m_progress = m_service->progress();
    m_errorText = m_service->errorText();
}

QCoro::Task<> AppUpdateProvider::downloadUpdate() {
    QPointer<AppUpdateProvider> self(this);
    // Status and progress are set and announced before the service starts, so the view shows the
    // download at 0 at once.
    m_status = AppUpdateStatus::downloading;
    m_progress = 0;
    m_errorText.reset();
    notify();
    m_mirror = m_clock.periodicTimer(200ms);
    connect(m_mirror.get(), &ClockTimer::timeout, this, [this] {
        // Ticks without a new status or progress stay silent, so the timer causes at most about
        // five notifications a second.
        if (m_service->status() == m_status && m_service->progress() == m_progress) return;
        mirrorService();
        notify();
    });
    m_mirror->start();
    co_await m_service->downloadAndInstall();
    if (!self) co_return;
    // The timer is stopped first, then one last copy picks up the final state, which may have
    // arrived between two ticks.
    m_mirror.reset();
    mirrorService();
    notify();
}

void AppUpdateProvider::startDownload() { spawn(downloadUpdate(), "update download"); }

void AppUpdateProvider::installAndRestart() { spawn(m_service->restartApp(), "update restart"); }

void AppUpdateProvider::dismiss() {
    if (mandatory()) return;
    notify();
}

void AppUpdateProvider::acknowledgeInstallFailure() {
    // A repeated acknowledgement ends here and emits nothing.
    if (m_installFailureNotice.isEmpty()) return;
    m_installFailureNotice.clear();
    notify();
}

AppUpdateProvider::ManualCheckOutcome AppUpdateProvider::manualCheckOutcome() const {
    // The dialog opens only when there is also an update record to show, not on the status alone.
    if (m_status == AppUpdateStatus::available && m_latest) return {true, {}};
    if (m_status == AppUpdateStatus::error)
        return {false, m_errorText.value_or(QStringLiteral("Не удалось проверить обновления"))};
    return {false, QStringLiteral("Установлена последняя версия (v%1)").arg(currentVersion())};
}

void AppUpdateProvider::runManualCheck() {
    // The pointer is a parameter, not a capture: parameters are kept in the coroutine frame, while
    // captures would vanish with the temporary lambda at the first suspension. The outcome is read
    // after the check has finished, so it reflects the new status.
    spawn(
        [](QPointer<AppUpdateProvider> self) -> QCoro::Task<> {
            co_await self->checkForUpdates();
            if (!self) co_return;
            const auto outcome = self->manualCheckOutcome();
            Q_EMIT self->manualCheckFinished(outcome.openDialog, outcome.message);
        }(this),
        "manual update check");
}

QString AppUpdateProvider::statusName() const {
    switch (m_status) {
    case AppUpdateStatus::none: return QStringLiteral("none");
    case AppUpdateStatus::checking: return QStringLiteral("checking");
    case AppUpdateStatus::available: return QStringLiteral("available");
    case AppUpdateStatus::downloading: return QStringLiteral("downloading");
    case AppUpdateStatus::readyToRestart: return QStringLiteral("readyToRestart");
    case AppUpdateStatus::error: return QStringLiteral("error");
    }
    // Reached only for a value outside the enumerators; with no default case, compilers can warn
    // when a new status is not handled.
    return {};
}

QString AppUpdateProvider::dialogTitle() const {
    return mandatory() ? QStringLiteral("Обязательное обновление") : QStringLiteral("Доступно обновление");
}

QStringList AppUpdateProvider::dialogButtons() const {
    // The strings are button ids in display order. A mandatory update loses the way out: "later"
    // is missing when it is available, and "close" after an error.
    switch (m_status) {
    case AppUpdateStatus::available:
        return mandatory() ? QStringList{QStringLiteral("update")} : QStringList{QStringLiteral("later"), QStringLiteral("update")};
    case AppUpdateStatus::downloading: return {QStringLiteral("busy")};
    case AppUpdateStatus::readyToRestart: return {QStringLiteral("restart")};
    case AppUpdateStatus::error:
        return mandatory() ? QStringList{QStringLiteral("retry")} : QStringList{QStringLiteral("close"), QStringLiteral("retry")};
    case AppUpdateStatus::none:
    case AppUpdateStatus::checking: return {};
    }
    return {};
}

} // namespace vintorra
