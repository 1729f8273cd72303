/*
 * Connects server notification frames, desktop notifications, the app badge and click navigation
 * into one chain. A single frame decoder and the event bus are shared by the push handler and the
 * notification holder; the handler is made first and is later given a function that asks the
 * holder for settings facts. Services of other areas are used only where they are registered, so
 * the badge and the navigation may be left out while the rest still works. The order matters
 * because most objects are constructed here and take references to those made before them.
 */
#include "composition/modules.h"

#include "composition/module_helpers.h"
#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "data/datasources/websocket/notification_frame_decoder.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/repositories/notification_repository_impl.h"
#include "data/services/desktop_push_token_service.h"
#include "domain/repositories/storage_repository.h"
#include "domain/use_cases/notifications/deactivate_push_endpoint_use_case.h"
#include "domain/use_cases/notifications/get_notification_settings_use_case.h"
#include "domain/use_cases/notifications/mute_use_case.h"
#include "domain/use_cases/notifications/register_push_endpoint_use_case.h"
#include "domain/use_cases/notifications/unmute_use_case.h"
#include "domain/use_cases/notifications/update_notification_settings_use_case.h"
#include "platform/app_badge_service.h"
#include "platform/desktop_notifications.h"
#include "presentation/navigation/push_deep_link_handler.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/cross_space_activity_provider.h"
#include "presentation/providers/notifications/badge_coordinator.h"
#include "presentation/providers/notifications/notification_provider.h"
#include "presentation/providers/notifications/push_notification_handler.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/providers/thread_provider.h"

#include <QDebug>
#include <QPointer>

namespace vintorra {

// Notifications: the repository and its use cases, the push identity, the desktop notifications,
// the push handler, the notification holder and the click navigation, in this order. The holder
// and the handler are created at once: they hear the first connection and the first push.
void registerNotificationsDependencies(ServiceLocator &locator) {
    auto &bus = locator.get<EventBus>();
    // Made right away, so the socket client, config and logger must already be registered; the six
    // use cases below are only factories until the holder asks for them.
    locator.registerSingleton<NotificationRepository>(std::make_shared<NotificationRepositoryImpl>(
        locator.get<WebSocketClient>(), locator.get<ApiConfig>(), locator.get<ApiLogger>()));
    registerUseCaseOn<GetNotificationSettingsUseCase, NotificationRepository>(locator);
    registerUseCaseOn<UpdateNotificationSettingsUseCase, NotificationRepository>(locator);
    registerUseCaseOn<MuteUseCase, NotificationRepository>(locator);
    registerUseCaseOn<UnmuteUseCase, NotificationRepository>(locator);
    registerUseCaseOn<RegisterPushEndpointUseCase, NotificationRepository>(locator);
    registerUseCaseOn<DeactivatePushEndpointUseCase, NotificationRepository>(locator);
    locator.registerSingleton<PushTokenService>(
        std::make_shared<DesktopPushTokenService>(locator.get<StorageRepository>()));
    // An implementation registered beforehand is kept; otherwise the platform's own is created and
    // the registry takes ownership.
    if (!locator.isRegistered<DesktopNotifications>())
        locator.registerSingleton<DesktopNotifications>(std::shared_ptr<DesktopNotifications>(createDesktopNotifications()));

    auto &frames = registerFrameDecoder<NotificationFrameDecoder>(locator);
    // The handler has to exist before `initialize` below, whose tap callback points at it.
    auto handler = std::make_shared<PushNotificationHandler>(locator.get<DesktopNotifications>(), bus, frames);
    locator.registerSingleton<PushNotificationHandler>(handler);
    // The callback holds a `QPointer`, which neither keeps the handler alive nor dangles: once the
    // handler is destroyed it reads as null and a late tap does nothing.
    locator.get<DesktopNotifications>().initialize(
        {QStringLiteral("Quorvalin"), QStringLiteral("com.vintorraapp.quorvalin"),
         QStringLiteral("{5B0E2C8A-6F7D-4E3B-9A41-2C7D8E9F1A63}")},
        [h = QPointer<PushNotificationHandler>(handler.get())](const QString &payload) {
            if (h) h->onNotificationTapped(payload);
        });
    qDebug().noquote() << "LocalNotificationConfig: initialized";
    if (locator.isRegistered<ThreadProvider>()) {
        ThreadProvider &threads = locator.get<ThreadProvider>();
        // The handler is the connection's context, so Qt ends the connection when either side is
        // destroyed and both captured pointers are valid whenever this runs. A closed thread sends
        // `std::nullopt`: after thread "42" is opened and closed, the handler gets "42" and then
        // no id, so the old thread does not stay active.
        QObject::connect(&threads, &ThreadProvider::threadChanged, handler.get(), [&threads, h = handler.get()] {
            h->setActiveThreadId(threads.isOpen() ? std::optional<QString>(threads.threadIdText()) : std::nullopt);
        });
    }

    // The use cases are positional in `NotificationProvider::UseCases`. The holder takes the same
    // `frames` and `bus` as the handler, so both follow one stream of events.
    auto provider = std::make_shared<NotificationProvider>(
        NotificationProvider::UseCases{locator.get<GetNotificationSettingsUseCase>(),
                                       locator.get<UpdateNotificationSettingsUseCase>(), locator.get<MuteUseCase>(),
                                       locator.get<UnmuteUseCase>(), locator.get<RegisterPushEndpointUseCase>(),
                                       locator.get<DeactivatePushEndpointUseCase>()},
        locator.get<PushTokenService>(), frames, bus, locator.get<Clock>());
    // Set after construction because the handler is made before the holder. The captured pointer
    // does not own the holder; the registry does, and must keep it for as long as the handler may
    // ask.
    handler->setSettingsFacts([p = provider.get()](const QString &conversationId, const QString &spaceId, bool mention) {
        return p->messageFacts(conversationId, spaceId, mention);
    });
    locator.registerSingleton<NotificationProvider>(provider);
    joinSessionScope<NotificationProvider>(locator);

    // Same rule as for the desktop notifications: a badge service already present wins over the
    // platform's.
    if (!locator.isRegistered<AppBadgeService>())
        locator.registerSingleton<AppBadgeService>(std::shared_ptr<AppBadgeService>(createAppBadgeService()));
    if (locator.isRegistered<CrossSpaceActivityProvider>()) {
        // Needs the notification holder by reference, so this block cannot move above its
        // creation.
        auto badge = std::make_shared<BadgeCoordinator>(locator.get<CrossSpaceActivityProvider>(),
                                                        locator.get<AppBadgeService>(), bus, *provider,
                                                        locator.get<StorageRepository>());
        // The activity frames belong to other features' decoders; the badge only needs to know
        // that a space moved, so it hears the raw stream beside the router.
        QObject::connect(&locator.get<WebSocketClient>(), &WebSocketClient::messageStream, badge.get(),
                         &BadgeCoordinator::handleServerFrame);
        locator.registerSingleton<BadgeCoordinator>(badge);
        // Inside the branch, so the session scope gets an entry only when a coordinator was made.
        joinSessionScope<BadgeCoordinator>(locator);
    }

    // All three holders are needed as constructor arguments; with any one of them unregistered, no
    // click navigation is set up.
    if (locator.isRegistered<SpacesProvider>() && locator.isRegistered<ConversationsProvider>() &&
        locator.isRegistered<ThreadProvider>()) {
        auto deepLinks = std::make_shared<PushDeepLinkHandler>(bus, locator.get<SpacesProvider>(),
                                                               locator.get<ConversationsProvider>(),
                                                               locator.get<ThreadProvider>());
        deepLinks->initialize();
        // The registry's share keeps the handler alive after this function; the local pointer
        // alone would destroy it at the end of the block.
        locator.registerSingleton<PushDeepLinkHandler>(deepLinks);
    }
}

} // namespace vintorra
