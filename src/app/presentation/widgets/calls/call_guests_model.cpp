/*
 * Decides when a voice channel's page offers guest controls and keeps the shared lobby on the
 * matching room. Signals from the call, conversation and permission holders all lead to refresh(),
 * which works everything out again from their current state and then stores the result. The
 * lobby's own signal is only passed on, since it affects nothing but the waiting count. The lobby
 * can be bound to another room by other code, so its room is compared with m_boundRoom before it
 * is counted or cleared.
 */
#include "presentation/widgets/calls/call_guests_model.h"

#include "core/utils/task.h"
#include "presentation/providers/calls/guest_lobby_provider.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/current_user_source.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/utils/registered.h"

namespace vintorra {

bool guestControlsOffered(bool connectedHere, const std::optional<QString> &channelSpaceId,
                          const std::optional<QString> &permissionsSpaceId, bool canModerateVoice) {
    // The space id must be present and non-empty before the comparison, because two absent
    // optionals would compare equal. Rights loaded for another space do not count, even if they
    // allow moderation.
    return connectedHere && channelSpaceId && !channelSpaceId->isEmpty() && permissionsSpaceId == channelSpaceId &&
           canModerateVoice;
}

namespace {

CallGuestsModel::Sources registeredCallGuestSources() {
    CallGuestsModel::Sources sources{registeredOrNull<RtcProvider>(), registeredOrNull<ConversationsProvider>(),
                                     registeredOrNull<SpaceTagsProvider>(), registeredOrNull<GuestLobbyProvider>(), {}};
    // Looks the user up at each call instead of storing the id, so a user who signs in after this
    // model is built is still found.
    sources.currentUserId = []() -> std::optional<QString> {
        const CurrentUserSource *users = registeredOrNull<CurrentUserSource>();
        if (!users) return std::nullopt;
        const std::optional<User> user = users->currentUser();
        return user ? std::optional<QString>(user->userId) : std::nullopt;
    };
    return sources;
}

} // namespace

CallGuestsModel::CallGuestsModel(QObject *parent) : CallGuestsModel(registeredCallGuestSources(), parent) {}

CallGuestsModel::CallGuestsModel(Sources sources, QObject *parent)
    : QObject(parent),
      m_calls(sources.calls),
      m_conversations(sources.conversations),
      m_permissions(sources.permissions),
      m_lobby(sources.lobby),
      m_currentUserId(std::move(sources.currentUserId)) {
    if (m_calls) connect(m_calls, &RtcProvider::callChanged, this, &CallGuestsModel::refresh);
    if (m_conversations) connect(m_conversations, &ConversationsProvider::listsChanged, this, &CallGuestsModel::refresh);
    if (m_permissions) connect(m_permissions, &SpaceTagsProvider::permissionsChanged, this, &CallGuestsModel::refresh);
    if (m_lobby) connect(m_lobby, &GuestLobbyProvider::changed, this, &CallGuestsModel::changed);
}

CallGuestsModel::~CallGuestsModel() {
    // Clears the lobby only if it still shows the room bound here; otherwise closing this page
    // would empty a lobby now used for another room.
    if (m_boundRoom && m_lobby && m_lobby->roomId() == m_boundRoom) m_lobby->clearRoom();
}

void CallGuestsModel::setConversationId(const QString &id) {
    if (m_conversationId == id) return;
    m_conversationId = id;
    refresh();
}

int CallGuestsModel::waitingCount() const {
    // A lobby bound to a different room reads as 0, not as that room's count.
    return m_boundRoom && m_lobby && m_lobby->roomId() == m_boundRoom ? m_lobby->waitingCount() : 0;
}

std::optional<QString> CallGuestsModel::channelSpaceId() const {
    if (!m_conversations) return std::nullopt;
    for (const Conversation &channel : m_conversations->voiceChannels())
        if (channel.id == m_conversationId) return channel.spaceId;
    return std::nullopt;
}

void CallGuestsModel::refresh() {
    const bool connectedHere = m_calls && m_calls->isInVoiceChannel() && !m_conversationId.isEmpty() &&
                               m_calls->currentVoiceChannelConversationId() == m_conversationId;
    const std::optional<QString> space = channelSpaceId();
    // The rights of the channel's space are asked once per space while the user is in its call.
    if (connectedHere && space && m_permissions && m_permissions->spaceId() != space && m_permissionsAsked != space) {
        // The space is marked as asked only once a user id is known, so a refresh without a user
        // leaves the request for a later one. It is marked before the load starts, which keeps
        // refreshes during the load from starting another. Only the last space is remembered.
        if (const std::optional<QString> user = m_currentUserId ? m_currentUserId() : std::nullopt) {
            m_permissionsAsked = space;
            spawn(m_permissions->ensurePermissionsLoaded(*space, *user), "guest controls permissions");
        }
    }
    const bool offered =
        guestControlsOffered(connectedHere, space, m_permissions ? m_permissions->spaceId() : std::nullopt,
                             m_permissions && m_permissions->permissions().canModerateVoice());
    std::optional<QString> room;
    // `offered` implies connectedHere, which requires m_calls, so the pointer needs no check here.
    // An empty room id counts as no room.
    if (offered && m_calls->state().roomId && !m_calls->state().roomId->isEmpty()) room = m_calls->state().roomId;
    const bool roomChanged = room != m_boundRoom;
    if (roomChanged && m_lobby) {
        // The old room is released before the new one is loaded; the reverse order could clear the
        // room just requested.
        if (m_boundRoom && m_lobby->roomId() == m_boundRoom) m_lobby->clearRoom();
        if (room) spawn(m_lobby->loadWaitingGuests(*room), "guest lobby follows the call");
    }
    // Compared before the members are overwritten, and emitted after, so that listeners read the
    // new values.
    const bool changedNow = roomChanged || offered != m_available;
    m_boundRoom = room;
    m_available = offered;
    if (changedNow) Q_EMIT changed();
}

} // namespace vintorra
