/*
 * Gathers the state of calls from the provider and the names of people from the conversations
 * list, and hands both to the banner rules, which decide what the strips show. Every change,
 * whether from the provider, the lists or a property setter, goes through refresh, which rebuilds
 * both banners from scratch and emits the one signal all properties share. The buttons check the
 * banner last built and then start an operation on the provider; they change no banner themselves,
 * so the strip moves on only with a later refresh.
 */
#include "presentation/widgets/calls/call_banner_model.h"

#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/utils/task.h"
#include "domain/events/call_events.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/providers/conversations_provider.h"

namespace vintorra {

// The conversation is tried first, and the caller only when that conversation is absent or not
// among the direct chats. A deleted companion is skipped in the search by caller but still
// returned for a matching conversation. The result is a copy, so it stays valid when the list
// changes.
std::optional<DirectChatCompanion> callPeer(const ConversationsProvider *conversations,
                                            const std::optional<QString> &conversationId,
                                            const std::optional<QString> &callerId) {
    if (!conversations) return std::nullopt;
    const QList<DirectChat> &chats = conversations->directChats();
    if (conversationId)
        for (const DirectChat &chat : chats)
            if (chat.id == *conversationId) return chat.companion;
    // A call that made its direct chat just now rings before the chat is listed.
    if (callerId)
        for (const DirectChat &chat : chats)
            if (chat.companion.id == *callerId && !chat.companion.isDeleted) return chat.companion;
    return std::nullopt;
}

// Passes on whatever the registry finds; the other constructor and the methods check each pointer
// for null before using it.
CallBannerModel::CallBannerModel(QObject *parent)
    : CallBannerModel(ServiceLocator::instance().find<RtcProvider>(), ServiceLocator::instance().find<ConversationsProvider>(),
                      ServiceLocator::instance().find<EventBus>(), parent) {}

// The provider and the conversations are held by QPointer and turn null when destroyed. The bus is
// a plain pointer, so it has to outlive the model.
CallBannerModel::CallBannerModel(RtcProvider *provider, ConversationsProvider *conversations, EventBus *bus, QObject *parent)
    : QObject(parent), m_provider(provider), m_conversations(conversations), m_bus(bus) {
    if (provider) connect(provider, &RtcProvider::callChanged, this, &CallBannerModel::refresh);
    if (conversations) connect(conversations, &ConversationsProvider::listsChanged, this, &CallBannerModel::refresh);
    // Builds the first banners at once, since the provider may already be in a call when the strip
    // is created.
    refresh();
}

void CallBannerModel::setConversationId(const QString &id) {
    // Without this check an equal id would rebuild the banners and emit the change signal for
    // nothing.
    if (m_conversationId == id) return;
    m_conversationId = id;
    refresh();
}

void CallBannerModel::setFollowsCall(bool follows) {
    if (m_followsCall == follows) return;
    m_followsCall = follows;
    refresh();
}

void CallBannerModel::refresh() {
    callbanner::Inputs in;
    in.conversationId = m_conversationId;
    if (m_provider) {
        const RtcCallState &state = m_provider->state();
        // The followed call replaces the conversation of this one rebuild only; m_conversationId
        // is kept, so the strip returns to the open conversation once the call is idle. With chat
        // A open and a call in B, the rules get B.
        if (m_followsCall && state.status != RtcCallStatus::idle && state.conversationId)
            in.conversationId = *state.conversationId;
        in.status = state.status;
        in.isInVoiceChannel = m_provider->isInVoiceChannel();
        in.stateConversationId = state.conversationId;
        in.roomId = state.roomId;
        in.callerName = state.callerName;
        in.callerAvatarUrl = state.callerAvatarUrl;
        for (const RtcParticipant &p : m_provider->participants()) in.participants.append({p.userId, p.displayName()});
        if (const std::optional<User> me = m_provider->currentUser()) in.currentUserId = me->userId;
        in.duration = m_provider->callDuration();
        // A running room is looked up for the conversation settled above, so in follow mode it is
        // the call's conversation and not the open one.
        if (!in.conversationId.isEmpty()) in.activeRoom = m_provider->activeRoomForConversation(in.conversationId);
        // Without a listed chat the companion fields stay empty, and the rules still have the
        // caller name and avatar taken from the call state.
        if (const std::optional<DirectChatCompanion> peer = callPeer(m_conversations, state.conversationId, state.callerId)) {
            in.companionName = peer->displayName();
            in.companionAvatarUrl = peer->avatarUrl;
        }
        // The waiting call has its own conversation and creator, so its person is looked up
        // separately from that of the running call.
        const std::optional<PendingMediaInteraction> &pending = m_provider->pendingInteraction();
        std::optional<QString> pendingName;
        if (pending)
            if (const auto peer = callPeer(m_conversations, pending->conversationId, pending->createdBy)) pendingName = peer->displayName();
        m_pending = callbanner::pendingBannerFor(pending, pendingName);
    } else {
        // With no provider the waiting strip is cleared, and the main banner is built from inputs
        // that hold only the conversation id.
        m_pending = {};
    }
    m_banner = callbanner::bannerFor(in);
    // Kept together with the banner, so join sends a room and a conversation that come from the
    // same rebuild.
    m_joinConversationId = in.conversationId;
    // Emitted without comparing old and new, because the microphone and camera getters read the
    // provider directly and need this signal to be read again.
    Q_EMIT changed();
}

QString CallBannerModel::kind() const {
    // There is no default branch, so a compiler that checks enum switches can point out a new kind
    // without a name here.
    switch (m_banner.kind) {
    case callbanner::Kind::none: break;
    case callbanner::Kind::incoming: return QStringLiteral("incoming");
    case callbanner::Kind::outgoing: return QStringLiteral("outgoing");
    case callbanner::Kind::connecting: return QStringLiteral("connecting");
    case callbanner::Kind::active: return QStringLiteral("active");
    case callbanner::Kind::ended: return QStringLiteral("ended");
    case callbanner::Kind::joinable: return QStringLiteral("joinable");
    }
    return QStringLiteral("none");
}

bool CallBannerModel::isMicMuted() const { return m_provider && m_provider->state().isMicMuted; }
bool CallBannerModel::showCamera() const { return m_provider && !m_provider->state().isAudioOnly; }
bool CallBannerModel::isCameraPaused() const { return m_provider && m_provider->state().isCameraPaused; }

void CallBannerModel::accept() {
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine frame. Captures would die with the temporary lambda, and the copied room id stays
    // the same even if a refresh replaces m_banner while the join is waiting.
    if (m_provider && m_banner.kind == callbanner::Kind::incoming && !m_banner.roomId.isEmpty())
        spawn([](QPointer<RtcProvider> p, QString room) -> QCoro::Task<> { co_await p->joinCall(room); }(m_provider, m_banner.roomId),
              "accept call");
}

void CallBannerModel::decline() {
    if (m_provider && m_banner.kind == callbanner::Kind::incoming && !m_banner.roomId.isEmpty())
        spawn(m_provider->declineCall(m_banner.roomId), "decline call");
}

void CallBannerModel::endCall() {
    // The banner kind is not checked, so the request reaches the provider whatever the strip
    // shows.
    if (m_provider) spawn(m_provider->endCall(), "end call");
}

void CallBannerModel::toggleMic() {
    if (m_provider) m_provider->requestToggleMic();
}

void CallBannerModel::toggleCamera() {
    if (m_provider) m_provider->requestToggleCamera();
}

void CallBannerModel::openCall() {
    // Only a running call has a screen to open; while it rings or connects, a press does nothing.
    if (!m_bus || !m_provider || m_banner.kind != callbanner::Kind::active) return;
    const RtcCallState &state = m_provider->state();
    // An id the state does not have goes out as an empty string, so listeners have to expect that.
    m_bus->emit(OpenCallScreenEvent(state.roomId.value_or(QString()), state.conversationId.value_or(QString())));
}

void CallBannerModel::join() {
    if (!m_provider || m_banner.kind != callbanner::Kind::joinable) return;
    // Room and conversation travel as coroutine parameters for the same reason as in accept.
    spawn([](QPointer<RtcProvider> p, QString room, QString conversation) -> QCoro::Task<> {
        co_await p->rejoinRoom(room, conversation);
    }(m_provider, m_banner.roomId, m_joinConversationId),
          "join running call");
}

void CallBannerModel::acceptPending() {
    // Depends on the waiting strip and not on m_banner, so it works while the user's own call goes
    // on.
    if (m_provider && m_pending.shown) spawn(m_provider->acceptPendingInteraction(), "accept waiting call");
}

void CallBannerModel::declinePending() {
    if (m_provider && m_pending.shown) spawn(m_provider->declinePendingInteraction(), "decline waiting call");
}

} // namespace vintorra
