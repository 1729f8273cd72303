#include "composition/shutdown.h"

#include "core/di/service_locator.h"
#include "data/datasources/websocket/websocket_client.h"

namespace vintorra {

void closeConnectionsForShutdown(ServiceLocator &locator) {
    // Only a client that exists: the registry must not build one on the way out.
    if (auto *client = locator.find<WebSocketClient>()) client->disconnect();
}

} // namespace vintorra
