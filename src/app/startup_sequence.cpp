/*
 * Builds the ordered list of start steps and runs it, each step behind a guard that turns an
 * exception into a log line. The steps hold a pointer to the registry and look their services up
 * only when they run, so building the list touches no service. Some services are asked for only if
 * registered and are otherwise passed over; the rest are fetched directly. The launch notification
 * is routed last, once the awaited steps before it have ended.
 */
#include "startup_sequence.h"

#include "core/di/service_locator.h"
#include "core/logging/api_logger.h"
#include "core/logging/debug_print_tee.h"
#include "data/datasources/websocket/seq_tracker.h"
#include "data/services/file_upload_service.h"
#include "domain/repositories/storage_repository.h"
#include "platform/desktop_notifications.h"
#include "presentation/navigation/desktop_deep_link_handler.h"
#include "presentation/navigation/push_deep_link_handler.h"
#include "presentation/providers/notifications/push_notification_handler.h"
#include "presentation/providers/notifications/badge_coordinator.h"
#include "presentation/providers/app_update_provider.h"
#include "presentation/providers/appearance_provider.h"
#include "presentation/providers/invites/space_invite_join_provider.h"
#include "presentation/providers/messages/chat_settings_provider.h"

#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <exception>

namespace vintorra {

QCoro::Task<> initFileLogging(ServiceLocator &locator) {
    try {
        const auto enabled = co_await locator.get<StorageRepository>().read(QString::fromLatin1(ApiLogger::kFileLoggingSettingKey));
        if (enabled != QStringLiteral("true")) co_return;
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        co_await ApiLogger::enableFileLogging(QDir(folder).filePath(QStringLiteral("logs")));
        // Reached only when enabling the log did not throw; an exception there goes to the catch
        // below and the tee is not installed.
        installDebugPrintTee();
    } catch (const std::exception &e) {
        qDebug().noquote() << "Failed to init file logging:" << e.what();
    }
}

// A task that does nothing, so that both branches of the conditional expressions in the step list
// have the same type.
static QCoro::Task<> noStartupWork() { co_return; }

void routeLaunchNotification(ServiceLocator &locator) {
    // All three services are required before the payload is read, although a given payload goes to
    // just one of the two push handlers.
    if (!locator.isRegistered<DesktopNotifications>() || !locator.isRegistered<PushNotificationHandler>() ||
        !locator.isRegistered<PushDeepLinkHandler>())
        return;
    const std::optional<QString> payload = locator.get<DesktopNotifications>().launchPayload();
    if (!payload || payload->isEmpty()) return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload->toUtf8(), &error);
    // Covers two cases: text that does not parse, which leaves a null document and an error, and
    // valid JSON of another kind, such as an array, which sets no error and so gets the fixed
    // wording.
    if (!document.isObject()) {
        qDebug().noquote() << "Cold start deep link parse error: " +
                                  (error.error != QJsonParseError::NoError ? error.errorString()
                                                                           : QStringLiteral("not a JSON object"));
        return;
    }
    const QJsonObject target = document.object();
    const QString eventType = target.value(QLatin1StringView("event_type")).toString();
    // Join decisions are handled before the ids are checked, so they need neither a conversation
    // nor a space in this function.
    if (eventType == QLatin1StringView("join_approved") || eventType == QLatin1StringView("join_rejected")) {
        locator.get<PushNotificationHandler>().handleInviteJoinPush(target, true);
        return;
    }
    // toString gives an empty string for a missing key and for a value that is not a string, so a
    // numeric id is dropped by the check below just like an absent one.
    const QString conversationId = target.value(QLatin1StringView("conversation_id")).toString();
    const QString spaceId = target.value(QLatin1StringView("space_id")).toString();
    if (conversationId.isEmpty() || spaceId.isEmpty()) return;
    // A missing, null or non-string parent is passed on as no parent at all, not as an empty id.
    const QJsonValue parent = target.value(QLatin1StringView("parent_conversation_id"));
    locator.get<PushDeepLinkHandler>().setPendingDeepLink(
        conversationId, spaceId, parent.isString() ? std::optional<QString>(parent.toString()) : std::nullopt);
}

// Wraps the plain function as a coroutine to fit StartupStep::run; an exception thrown in it is
// kept in the task and surfaces where guardedStep awaits it.
static QCoro::Task<> routeLaunchNotificationStep(ServiceLocator &registry) {
    routeLaunchNotification(registry);
    co_return;
}

// The chat uploads' pending confirmations, when the uploads area is registered.
static QCoro::Task<> initUploads(ServiceLocator &registry) {
    if (registry.isRegistered<FileUploadService>()) co_await registry.get<FileUploadService>().init();
}

// What the user chose for the Enter key, when the messages area is registered.
static QCoro::Task<> loadChatSettings(ServiceLocator &registry) {
    if (registry.isRegistered<ChatSettingsProvider>()) co_await registry.get<ChatSettingsProvider>().loadSettings();
}

std::vector<StartupStep> standardStartupSteps(ServiceLocator &locator, const QStringList &arguments) {
    // Each lambda below copies this pointer, so the locator must stay alive until the last step
    // has finished, including one that was started without being awaited.
    ServiceLocator *registry = &locator;
    std::vector<StartupStep> steps;
    // A step whose feature this client does not have is left empty (and skipped), so the order
    // stays the one the start is known by.
    steps.push_back({QStringLiteral("SeqTracker.init"), true, [registry] { return registry->get<SeqTracker>().init(); }});
    steps.push_back({QStringLiteral("FileUploadService.init"), true, [registry] { return initUploads(*registry); }});
    steps.push_back({QStringLiteral("BadgeCoordinator.loadBadgePreference"), true, [registry] {
                         return registry->isRegistered<BadgeCoordinator>()
                                    ? registry->get<BadgeCoordinator>().loadBadgePreference()
                                    : noStartupWork();
                     }});
    steps.push_back({QStringLiteral("initFileLogging"), true, [registry] { return initFileLogging(*registry); }});
    steps.push_back({QStringLiteral("LocalNotifications.init"), true, {}});
    steps.push_back({QStringLiteral("AppUpdateProvider.initialize"), true,
                     [registry] { return registry->get<AppUpdateProvider>().initialize(); }});
    steps.push_back({QStringLiteral("AppearanceProvider.loadSettings"), true,
                     [registry] { return registry->get<AppearanceProvider>().loadSettings(); }});
    steps.push_back({QStringLiteral("ChatSettingsProvider.loadSettings"), true,
                     [registry] { return loadChatSettings(*registry); }});
    steps.push_back({QStringLiteral("PushDeepLinkHandler.initialize"), false, {}});
    // The arguments are captured by copy, as the caller's list need not exist any more when the
    // step runs.
    steps.push_back({QStringLiteral("DesktopDeepLinkHandler.initialize"), true,
                     [registry, arguments] { return registry->get<DesktopDeepLinkHandler>().initialize(arguments); }});
    steps.push_back({QStringLiteral("SpaceInviteJoinProvider.initialize"), true, [registry] {
                         return registry->isRegistered<SpaceInviteJoinProvider>()
                                    ? registry->get<SpaceInviteJoinProvider>().initialize()
                                    : noStartupWork();
                     }});
    // Placed after the invite-join step, so that step has been awaited before a join decision in
    // the payload is handled.
    steps.push_back({QStringLiteral("routeLaunchNotification"), true,
                     [registry] { return routeLaunchNotificationStep(*registry); }});
    return steps;
}

namespace {

// Takes the step by value, so the callable and its captures live in this coroutine's frame until
// the work ends. A step that is not awaited depends on this, since the vector it came from may be
// gone by then.
QCoro::Task<> guardedStep(StartupStep step) {
    try {
        // Both the call and the await stand inside the try, so a throw while the task is being
        // made is caught as well as one from the task itself.
        co_await step.run();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Startup step" << step.name << "failed:" << e.what();
    } catch (...) {
        // What is not a std::exception has no text to print, so only the step's name is logged.
        qWarning().noquote() << "Startup step" << step.name << "failed";
    }
}

} // namespace

QCoro::Task<> runStartupSteps(std::vector<StartupStep> steps) {
    for (StartupStep &step : steps) {
        // Calling an empty std::function throws, which guardedStep would report as a failed step;
        // passing over it here keeps the log free of that.
        if (!step.run) continue;
        if (step.awaited) {
            co_await guardedStep(std::move(step));
        } else {
            // Started and left running; it owns its failures.
            (void)guardedStep(std::move(step));
        }
    }
}

// ENV is fixed text here, while the three addresses are joined in exactly as given.
QString environmentLine(const QString &wsUrl, const QString &updateUrl, const QString &soundboardBundledCdnBase) {
    return QStringLiteral("[AppEnvironment] ENV=production, WS_URL=") + wsUrl + QStringLiteral(", UPDATE_URL=") +
           updateUrl + QStringLiteral(", SOUNDBOARD_BUNDLED_CDN_BASE=") + soundboardBundledCdnBase;
}

} // namespace vintorra
