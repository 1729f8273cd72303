#include "presentation/providers/conversations/conversation_creation.h"

#include "domain/events/voice_channel_events.h"
#include "domain/use_cases/conversations/create_conversation_use_case.h"
#include "domain/use_cases/conversations/create_thread_use_case.h"
#include "presentation/providers/conversations/conversation_list_loader.h"
#include "presentation/providers/conversations/direct_chat_controller.h"
#include "presentation/providers/conversations_provider.h"

#include <QPointer>

namespace vintorra {

void ConversationCreation::beginCreating() {
    m_provider.m_isCreating = true;
    m_provider.m_createError.reset();
    m_provider.notifyListeners();
}

void ConversationCreation::endCreating(std::optional<QString> error) {
    m_provider.m_isCreating = false;
    if (error) m_provider.m_createError = std::move(error);
    m_provider.notifyListeners();
}

QCoro::Task<Result<Conversation>> ConversationCreation::createConversation(bool isPublic, QString name, QString spaceId,
                                                                           QString currentUserId,
                                                                           std::optional<QStringList> memberIds,
                                                                           std::optional<QStringList> tagIds,
                                                                           ConversationType type) {
    ConversationsProvider &p = m_provider;
    QPointer<ConversationsProvider> self(&p);
    const quint64 session = p.m_session;
    beginCreating();
    CreateConversationUseCase::Input input;
    input.spaceId = spaceId;
    input.name = name;
    input.type = type;
    input.isPublic = isPublic;
    input.memberIds = memberIds;
    input.currentUserId = currentUserId;
    input.tagIds = tagIds;
    Result<Conversation> result = co_await p.m_useCases.createConversation.execute(input);
    if (!self || session != p.m_session) co_return result;
    if (result.isFailure()) {
        endCreating(result.errorMessage());
        co_return result;
    }
    const Conversation &created = result.value();
    // A conversation created for a space that is no longer shown joins its list at the next load.
    if (p.m_currentSpaceId == spaceId) {
        if (created.isVoice()) {
            if (!p.m_voiceChannels.contains(created.id)) p.appendVoiceChannel(created);
            p.m_bus.emit(VoiceChannelsLoadedEvent(spaceId, p.m_voiceChannels.items()));
        } else {
            if (!p.m_conversations.contains(created.id)) p.appendConversation(created);
            p.setSelected(created);
        }
    }
    endCreating();
    co_return result;
}

QCoro::Task<> ConversationCreation::openDirectChatFromMember(QString avatarUrl, QString userId, QString displayName,
                                                             QString spaceId) {
    ConversationsProvider &p = m_provider;
    QPointer<ConversationsProvider> self(&p);
    const quint64 session = p.m_session;
    if (p.m_currentSpaceId != spaceId) {
        // Opening a chat of another space switches to that space's lists first; otherwise the chat
        // would be opened among (and remembered with) the previous space's lists.
        co_await p.loadConversations(spaceId);
        if (!self || session != p.m_session || p.m_currentSpaceId != spaceId) co_return;
    }
    const qint64 waitStarted = p.m_clock.monotonicMs();
    while (p.m_isLoading && p.m_clock.monotonicMs() - waitStarted < ConversationsProvider::kLoadWaitLimit.count()) {
        co_await p.m_clock.delay(ConversationsProvider::kLoadWaitStep);
        if (!self || session != p.m_session) co_return;
    }
    if (p.m_currentSpaceId != spaceId) co_return;

    const qsizetype before = p.m_directChats.size();
    const DirectChatOpenResult opened =
        DirectChatController::openFromMember(p.m_directChats, avatarUrl, userId, displayName, spaceId, p.m_clock.now());
    if (p.m_directChats.size() != before) {
        p.m_directModel.putRow(p.rowFor(p.m_directChats.at(p.m_directChats.size() - 1)));
        p.m_listsDirty = true;
    }
    p.setSelected(opened.conversation);
    if (opened.persistId) p.writeLastConversation(spaceId, *opened.persistId);
    p.tellMessages(p.m_selected);
    p.notifyListeners();
}

QCoro::Task<std::optional<Conversation>> ConversationCreation::createDirectConversation(QString peerName,
                                                                                      QString peerUserId,
                                                                                      QString spaceId) {
    ConversationsProvider &p = m_provider;
    const std::optional<QString> me = p.m_currentUserId ? p.m_currentUserId() : std::nullopt;
    if (!me) co_return std::nullopt;
    const QString pendingId = DirectChat::kPendingPrefix + peerUserId;
    if (const qsizetype real = DirectChatController::findRealByPeer(p.m_directChats, peerUserId, spaceId); real >= 0) {
        const Conversation existing = p.m_directChats.at(real).toConversation(p.m_clock.now());
        if (p.m_directChats.removeIf([&](const DirectChat &chat) { return chat.id == pendingId; }) > 0) {
            p.setDirectChats(p.m_directChats.items());
        }
        p.notifyListeners();
        co_return existing;
    }

    QPointer<ConversationsProvider> self(&p);
    const quint64 session = p.m_session;
    beginCreating();
    CreateConversationUseCase::Input input;
    input.spaceId = spaceId;
    input.name = peerName;
    input.type = ConversationType::chat;
    input.isPublic = false;
    input.memberIds = QStringList{peerUserId};
    input.currentUserId = *me;
    input.isDirect = true;
    const Result<Conversation> result = co_await p.m_useCases.createConversation.execute(input);
    if (!self || session != p.m_session) co_return std::nullopt;
    if (result.isFailure()) {
        endCreating(result.errorMessage());
        co_return std::nullopt;
    }
    const Conversation created = result.value();
    if (p.m_currentSpaceId == spaceId) {
        RecordList<DirectChat> chats = p.m_directChats;
        const std::optional<Conversation> selection =
            DirectChatController::applyCreatedConversation(created, chats, peerName, peerUserId, p.m_selected, spaceId);
        p.setDirectChats(chats.items());
        p.m_loader->noteAdded(created.id);
        p.setSelected(selection);
    }
    endCreating();
    co_return created;
}

QString ConversationCreation::threadTitleFor(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("Thread");
    if (trimmed.size() <= ConversationsProvider::kThreadTitleLimit) return trimmed;
    qsizetype cut = ConversationsProvider::kThreadTitleLimit;
    // Never half a character: a cut between the two halves of a surrogate pair drops the first half too.
    if (trimmed.at(cut - 1).isHighSurrogate() && trimmed.at(cut).isLowSurrogate()) --cut;
    return trimmed.left(cut) + QStringLiteral("...");
}

QCoro::Task<std::optional<QString>> ConversationCreation::createThread(ThreadRootMessage root) {
    ConversationsProvider &p = m_provider;
    const std::optional<QString> me = p.m_currentUserId ? p.m_currentUserId() : std::nullopt;
    if (!p.m_currentSpaceId || !me) co_return std::nullopt;
    QPointer<ConversationsProvider> self(&p);
    const quint64 session = p.m_session;
    beginCreating();

    QStringList members{*me};
    auto add = [&](const QString &id) {
        if (!id.isEmpty() && !members.contains(id)) members.append(id);
    };
    add(root.authorId);
    for (const MentionDetail &mention : root.mentions)
        if (mention.type == QLatin1String("user")) add(mention.targetId);

    const Result<Conversation> result =
        co_await p.m_useCases.createThread.execute(members, root.conversationId, root.id, threadTitleFor(root.text));
    if (!self || session != p.m_session) co_return std::nullopt;
    if (result.isFailure()) {
        endCreating(result.errorMessage());
        co_return std::nullopt;
    }
    endCreating();
    co_return result.value().id;
}

} // namespace vintorra
