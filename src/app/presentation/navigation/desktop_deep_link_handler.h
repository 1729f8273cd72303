#pragma once

#include "presentation/navigation/desktop_deep_link_parser.h"

#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class EventBus;

// Receives invite links: from the program's arguments at start and, while the client runs, from
// the deep-link channel that the program serves hand-offs through. The last accepted link stays
// pending until the invite-join flow takes it.
class DesktopDeepLinkHandler {
public:
    static constexpr const char *kChannelName = "com.vintorraapp.quorvalin/deep_links";

    explicit DesktopDeepLinkHandler(EventBus &eventBus) : m_eventBus(eventBus) {}
    ~DesktopDeepLinkHandler();
    DesktopDeepLinkHandler(const DesktopDeepLinkHandler &) = delete;
    DesktopDeepLinkHandler &operator=(const DesktopDeepLinkHandler &) = delete;

    // Once per process: installs the channel handler, then takes every argument in order. Later
    // calls do nothing.
    QCoro::Task<> initialize(QStringList arguments);
    // True when the text was an invite link; it then becomes the pending invite and is announced.
    bool handleRawUri(const QString &text, bool isInitial = false);
    // Drops the pending invite only when it carries this token.
    void clearPendingInvite(const QString &token);

    const std::optional<DesktopInviteDeepLink> &pendingInvite() const { return m_pendingInvite; }
    bool isInitialized() const { return m_initialized; }

private:
    EventBus &m_eventBus;
    std::optional<DesktopInviteDeepLink> m_pendingInvite;
    bool m_initialized = false;
};

} // namespace vintorra
