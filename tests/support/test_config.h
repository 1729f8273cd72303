#pragma once

#include "core/config/api_config.h"

namespace vintorra::testing {

// The default configuration with an endpoint on loopback that nothing listens on; tests that
// talk to a stand-in service set its address.
inline ApiConfig loopbackConfig(QString wsUrl = QStringLiteral("ws://127.0.0.1:1/ws")) {
    ApiConfig config;
    config.wsUrl = std::move(wsUrl);
    return config;
}

} // namespace vintorra::testing
