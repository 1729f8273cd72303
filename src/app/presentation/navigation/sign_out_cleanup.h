#pragma once

#include <functional>

namespace vintorra {

// What the start-up gate clears, in this order, when the user is no longer signed in (after the
// space list). Each feature fills its slot when its module registers; empty slots are skipped.
struct SignOutCleanup {
    std::function<void()> stopPresenceHeartbeat;
    std::function<void()> clearPresenceCache;
    std::function<void()> clearNotificationCache;
    std::function<void()> resetBadge;

    void run() const {
        for (const auto *step : {&stopPresenceHeartbeat, &clearPresenceCache, &clearNotificationCache, &resetBadge}) {
            if (*step) (*step)();
        }
    }
};

} // namespace vintorra
