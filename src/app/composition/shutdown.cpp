#include "composition/shutdown.h"

#include "core/di/service_locator.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/services/auth_token_refresher.h"

namespace vintorra {

void closeConnectionsForShutdown(ServiceLocator &locator) {
    // Only what exists: the registry must not build anything on the way out.
    if (auto *client = locator.find<WebSocketClient>()) client->disconnect();
    // A refresh that keeps failing (the service unreachable) waits between attempts; it ends now.
    if (auto *refresher = locator.find<AuthTokenRefresher>()) refresher->close();
}

} // namespace vintorra
