/*
 * Connects the signals of the two frame decoders to the space list and the event bus. Some frames
 * change the list directly, some make the provider load it again, and others are just passed on as
 * events. Where a frame does change the list directly, that happens before its event goes out. The
 * connections are kept in one list so that `stop` can end them together.
 */
#include "presentation/providers/space_event_dispatcher.h"

#include "core/events/event_bus.h"
#include "data/datasources/websocket/invitation_frame_decoder.h"
#include "data/datasources/websocket/space_frame_decoder.h"
#include "domain/events/space_events.h"
#include "presentation/providers/spaces_provider.h"

#include <QDebug>

namespace vintorra {

namespace {

// Events that only need passing on to the features that react to them.
template <typename Decoder, typename Event>
QMetaObject::Connection republish(Decoder &decoder, void (Decoder::*signal)(const Event &), QObject *context, EventBus &bus) {
    // Captures the bus and not the dispatcher, since nothing but the bus is needed to pass the
    // event on. The bus must exist for as long as the connection does.
    return QObject::connect(&decoder, signal, context, [&bus](const Event &event) { bus.emit(event); });
}

} // namespace

SpaceEventDispatcher::SpaceEventDispatcher(SpacesProvider &provider, EventBus &bus, SpaceFrameDecoder &spaces,
                                           InvitationFrameDecoder &invitations)
    : m_provider(provider), m_bus(bus) {
    // With the provider as context, Qt drops these connections when it is destroyed and runs the
    // lambdas in its thread. Many of the lambdas also hold `this`, and nothing here ties the
    // connections to the dispatcher's own life, so it has to stay alive until the provider is gone
    // or `stop` has been called.
    QObject *context = &provider;
    m_connections = {
        QObject::connect(&spaces, &SpaceFrameDecoder::spaceCreated, context, [this](const Space &space) { onSpaceCreated(space); }),
        QObject::connect(&spaces, &SpaceFrameDecoder::spaceUpdated, context,
                         [this](const Space &space) { m_bus.emit(SpaceUpdatedEvent(space)); }),
        QObject::connect(&spaces, &SpaceFrameDecoder::avatarVariantsReady, context,
                         [this](const QString &spaceId) {
                             // The signal carries just the space id, without the new avatar data,
                             // so the list is loaded again after the event. The text passed to
                             // startLoad names the place that asked for the load.
                             m_bus.emit(SpaceAvatarVariantsReadyEvent(spaceId));
                             m_provider.startLoad("SpaceEventDispatcher.avatarVariantsReady");
                         }),
        QObject::connect(&spaces, &SpaceFrameDecoder::memberJoined, context,
                         [this](const SpaceMemberJoinedEvent &event) {
                             qDebug().noquote() << "SpacesProvider: Received space.member_joined notification";
                             qDebug().noquote() << "  - Space ID: " + event.spaceId;
                             qDebug().noquote() << "  - Request ID: " + event.requestId;
                             qDebug().noquote() << "  - Join type: " + event.joinType;
                             // Published before the load is started, so a subscriber can't count
                             // on the space list showing the new membership yet.
                             m_bus.emit(event);
                             m_provider.startLoad("SpaceEventDispatcher.memberJoined");
                         }),
        QObject::connect(&spaces, &SpaceFrameDecoder::allowInviteLinksUpdated, context,
                         [this](const SpaceAllowInviteLinksUpdatedEvent &event) { onAllowInviteLinksUpdated(event); }),
        QObject::connect(&invitations, &InvitationFrameDecoder::invitationsActivated, context,
                         [this](const InvitationsActivatedEvent &event) {
                             qDebug().noquote() << "SpacesProvider: Received space.invitations_accepted notification";
                             qDebug().noquote() << "  - Accepted count: " + QString::number(event.acceptedCount);
                             qDebug().noquote() << "  - Space IDs: [" + event.spaceIds.join(QStringLiteral(", ")) + "]";
                             // Passes the count and ids on without touching the space list;
                             // bringing in the newly accepted spaces is left to whoever handles
                             // the event.
                             m_bus.emit(event);
                         }),
        QObject::connect(&invitations, &InvitationFrameDecoder::invitationReceived, context,
                         [this](const SpaceInvitationReceivedEvent &event) {
                             qDebug().noquote() << "SpacesProvider: Received space.invitation_received notification";
                             qDebug().noquote() << QStringLiteral("  - Space: %1 (%2)").arg(event.spaceName, event.spaceId);
                             qDebug().noquote() << "  - Inviter: " + event.inviterId;
                             m_bus.emit(event);
                         }),
        republish(invitations, &InvitationFrameDecoder::inviteLinkCreated, context, bus),
        republish(invitations, &InvitationFrameDecoder::inviteLinkUpdated, context, bus),
        republish(invitations, &InvitationFrameDecoder::inviteLinkUsed, context, bus),
        republish(invitations, &InvitationFrameDecoder::inviteLinkRevoked, context, bus),
        republish(invitations, &InvitationFrameDecoder::joinRequested, context, bus),
        QObject::connect(&invitations, &InvitationFrameDecoder::joinApproved, context,
                         [this](const SpaceJoinApprovedEvent &event) {
                             m_bus.emit(event);
                             // An approval without a space id is still published, but starts no
                             // load.
                             if (!event.spaceId.isEmpty()) m_provider.startLoad("SpaceEventDispatcher.joinApproved");
                         }),
        republish(invitations, &InvitationFrameDecoder::joinRejected, context, bus),
    };
}

void SpaceEventDispatcher::stop() {
    // std::as_const keeps the loop from detaching, and so copying, the implicitly shared list.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections)) QObject::disconnect(connection);
    // Emptying the list makes a second `stop` do nothing.
    m_connections.clear();
}

void SpaceEventDispatcher::onSpaceCreated(const Space &space) {
    // The list comes first, so a subscriber that looks the new space up in the provider while
    // handling the event finds it.
    m_provider.addOrReplaceSpace(space);
    m_bus.emit(SpaceCreatedEvent(space));
}

void SpaceEventDispatcher::onAllowInviteLinksUpdated(const SpaceAllowInviteLinksUpdatedEvent &event) {
    const QString &spaceId = event.spaceId;
    const bool allow = event.allow;
    // Same order as for a created space: the provider holds the new setting before others hear of
    // it. The event sent on is built anew from the id and the flag.
    m_provider.setAllowInviteLinks(spaceId, allow);
    m_bus.emit(SpaceAllowInviteLinksUpdatedEvent(spaceId, allow));
}

} // namespace vintorra
