#pragma once

#include <QtGlobal>

#include <memory>

namespace vintorra {

// The count on the application's icon. Linux docks read it from the launcher-entry signal on the
// session bus; Windows shows no badge, and every call there does nothing.
class AppBadgeService {
public:
    virtual ~AppBadgeService() = default;
    // The user's preference, applied once at start: a disabled badge is cleared.
    virtual void applyEnabled(bool enabled) = 0;
    virtual void setCount(qint64 count) = 0;
    virtual void clear() = 0;
};

// Does nothing: the platforms without a badge.
class NoopAppBadgeService final : public AppBadgeService {
public:
    void applyEnabled(bool) override {}
    void setCount(qint64) override {}
    void clear() override {}
};

// The platform's implementation.
std::unique_ptr<AppBadgeService> createAppBadgeService();

} // namespace vintorra
