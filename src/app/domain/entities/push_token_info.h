#pragma once

#include <QString>

namespace vintorra {

// The identity under which this client registers as a push endpoint.
struct PushTokenInfo {
    QString platform;
    QString transport;
    QString token;

    // The token is cut to its first 10 characters and "..." when longer: it identifies the device.
    QString toString() const;
    bool operator==(const PushTokenInfo &) const = default;
};

} // namespace vintorra
