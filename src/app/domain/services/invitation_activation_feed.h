#pragma once

#include "domain/events/space_events.h"

#include <QMetaObject>
#include <QObject>

#include <functional>

namespace vintorra {

// How the account flows hear that the service accepted the e-mail invitations that waited for the
// user ("invitations accepted"), decoded once below them.
class InvitationActivationFeed {
public:
    using Listener = std::function<void(const InvitationsActivatedEvent &)>;

    virtual ~InvitationActivationFeed() = default;

    // Calls `listener` for every such notice from now on, until the connection is disconnected or
    // `context` is destroyed.
    virtual QMetaObject::Connection onActivation(QObject *context, Listener listener) = 0;
};

} // namespace vintorra
