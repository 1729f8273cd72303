/*
 * Races a notice from the activation feed against a time limit and suspends until one of them
 * decides. Both handlers share a flag, so the first one wins, and both resume the coroutine
 * through the event loop. A notice is then published on the event bus; a timeout publishes
 * nothing, and either way the Result is a success.
 */
#include "domain/use_cases/auth/wait_for_invitation_activation_use_case.h"

#include "core/events/event_bus.h"
#include "core/logging/logger_interface.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "domain/events/space_events.h"
#include "domain/services/invitation_activation_feed.h"

#include <QCoreApplication>
#include <QPointer>

namespace vintorra {

namespace {
const QString kPrefix = QStringLiteral("WaitForInvitationActivationUseCase: ");
constexpr Millis kWaitLimit = 10s;

// What is kept of the notice until the coroutine resumes; an empty optional in its place means the
// time limit won.
struct Activation {
    qint64 acceptedCount = 0;
    QStringList spaceIds;
};
using Arrival = Completer<std::optional<Activation>>;

// Resumes the waiting coroutine from the event loop, never from inside the signal or timer that
// decided: the wait's scope (and with it that timer and subscription) ends as soon as it resumes.
void completeLater(const std::shared_ptr<Arrival> &arrival, QObject *scope, std::optional<Activation> activation) {
    // The application object is the context, so the queued call outlives the scope and must check
    // for itself whether the wait still exists. The lambda's shared_ptr keeps the completer alive
    // until then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [arrival, guard = QPointer<QObject>(scope), activation = std::move(activation)] {
            // If the waiting coroutine was destroyed in the meantime, its scope is gone, the
            // QPointer is null and nothing is resumed.
            if (guard) arrival->complete(activation);
        },
        Qt::QueuedConnection);
}
} // namespace

WaitForInvitationActivationUseCase::WaitForInvitationActivationUseCase(InvitationActivationFeed &feed, EventBus &bus,
                                                                       const LoggerInterface &logger, Clock &clock)
    : m_feed(feed), m_bus(bus), m_logger(logger), m_clock(clock) {}

QCoro::Task<Result<void>> WaitForInvitationActivationUseCase::execute() {
    m_logger.logDebug(kPrefix + "Starting to wait for invitation activation");
    auto arrived = std::make_shared<Arrival>();
    // Declared before the scope and so destroyed after it: the handlers hold a reference to this
    // flag and are tied to the scope. It covers the gap between the decision and the queued
    // resume, in which a second notice or the timer may still fire.
    bool decided = false;
    // The subscription and the time limit live exactly as long as this wait.
    QObject scope;
    m_logger.logDebug(kPrefix + "Subscribing to invitation activation notices");
    const QMetaObject::Connection subscription =
        m_feed.onActivation(&scope, [this, arrived, &decided, &scope](const InvitationsActivatedEvent &event) {
            if (decided) return;
            m_logger.logInfo(kPrefix + "Found space.invitations_accepted event!");
            decided = true;
            completeLater(arrived, &scope, Activation{event.acceptedCount, event.spaceIds});
        });
    m_logger.logDebug(kPrefix + "Waiting for space.invitations_accepted notification (timeout: 10s)");
    m_clock.singleShot(kWaitLimit, &scope, [this, arrived, &decided, &scope] {
        if (decided) return;
        decided = true;
        m_logger.logDebug(kPrefix + "Timeout waiting for space.invitations_accepted notification");
        m_logger.logDebug(kPrefix + "Proceeding anyway");
        completeLater(arrived, &scope, std::nullopt);
    });

    const std::optional<Activation> activation = co_await arrived->wait();
    // Ends the subscription before publishing, so a notice raised while the bus handlers run no
    // longer reaches this wait.
    QObject::disconnect(subscription);
    if (activation) {
        m_logger.logInfo(kPrefix + QStringLiteral("Received notification - Accepted count: %1, Space IDs: [%2]")
                                       .arg(activation->acceptedCount)
                                       .arg(activation->spaceIds.join(QStringLiteral(", "))));
        m_bus.emit(InvitationsActivatedEvent(activation->acceptedCount, activation->spaceIds));
    }
    co_return Result<void>::success();
}

} // namespace vintorra
