#pragma once

#include "core/exceptions/result.h"

#include <qcoro/qcorotask.h>

namespace vintorra {

class Clock;
class EventBus;
class InvitationActivationFeed;
class LoggerInterface;

// After registration or sign-in the service may accept the e-mail invitations that waited for the
// account and say so with "space.invitations_accepted". Waits up to 10 s for the first such notice
// and publishes InvitationsActivatedEvent; no notice within the wait is a success without an event.
class WaitForInvitationActivationUseCase {
public:
    WaitForInvitationActivationUseCase(InvitationActivationFeed &feed, EventBus &bus, const LoggerInterface &logger,
                                       Clock &clock);
    QCoro::Task<Result<void>> execute();

private:
    InvitationActivationFeed &m_feed;
    EventBus &m_bus;
    const LoggerInterface &m_logger;
    Clock &m_clock;
};

} // namespace vintorra
