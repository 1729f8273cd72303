#pragma once

#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/datasources/websocket/notification_frame_decoder.h"
#include "domain/services/push_token_service.h"
#include "presentation/providers/notifications/notification_provider.h"

#include "fake_websocket_client.h"
#include "json_helpers.h"
#include "manual_clock.h"
#include "notification_requests.h"

namespace vintorra::testing {

// A push identity that never changes: "device-1".
class FixedPushDeviceId final : public PushTokenService {
public:
    QCoro::Task<std::optional<PushTokenInfo>> acquireToken() override {
        co_return PushTokenInfo{QStringLiteral("WINDOWS"), QStringLiteral("LINUX_WS"), QStringLiteral("device-1")};
    }
};

// The notification holder over the real repository and use cases, on a scripted client and a
// manual clock; `frame` feeds it a "notify." frame as the router would.
struct NotificationHolderParts {
    ManualClock clock;
    FakeWebSocketClient client;
    ApiLogger logger;
    ApiConfig config;
    EventBus bus;
    NotificationRequestStack requests{client, config, logger};
    FixedPushDeviceId tokens;
    NotificationFrameDecoder frames;
    NotificationProvider holder{{requests.getSettings, requests.updateSettings, requests.mute, requests.unmute,
                                 requests.registerEndpoint, requests.deactivate},
                                tokens, frames, bus, clock};

    void frame(const char *type, const char *payload) {
        frames.decode(QString::fromLatin1(type), QJsonObject{{"type", type}, {"payload", jsonObject(payload)}});
    }
    QDateTime minutesFromNow(int minutes) const { return clock.now().addSecs(minutes * 60); }
};

} // namespace vintorra::testing
