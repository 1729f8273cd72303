/*
 * Finds a conversation by its id among those the registered provider holds and shows it through an
 * information provider owned by this model. Setting the id drives it all: a match opens the
 * information, no match closes it.
 */
#include "presentation/widgets/conversations/conversation_info_screen_model.h"

#include "core/di/service_locator.h"
#include "domain/use_cases/conversations/get_conversation_members_use_case.h"
#include "presentation/providers/conversations_provider.h"

namespace vintorra {

namespace {

// Gives null when the use case is not registered, so the page can be built without it.
GetConversationMembersUseCase *registeredMembersLookup() {
    auto &locator = ServiceLocator::instance();
    return locator.isRegistered<GetConversationMembersUseCase>() ? &locator.get<GetConversationMembersUseCase>() : nullptr;
}

// The chat or channel of the current lists with that id (the selected one first: the page opens on it).
std::optional<Conversation> listedConversation(const QString &id) {
    auto &locator = ServiceLocator::instance();
    if (id.isEmpty() || !locator.isRegistered<ConversationsProvider>()) return std::nullopt;
    const ConversationsProvider &conversations = locator.get<ConversationsProvider>();
    if (const auto &selected = conversations.selectedConversation(); selected && selected->id == id) return selected;
    // Direct chats are not in these two lists, so one is found only while it is selected. The
    // result is a copy and does not depend on the lists afterwards.
    for (const QList<Conversation> *list : {&conversations.conversations(), &conversations.voiceChannels()})
        for (const Conversation &conversation : *list)
            if (conversation.id == id) return conversation;
    return std::nullopt;
}

} // namespace

// m_info takes the bus, so m_pageBus must stay declared before it: it is then built first and
// destroyed last.
ConversationInfoScreenModel::ConversationInfoScreenModel(QObject *parent)
    : QObject(parent), m_info(m_pageBus, registeredMembersLookup()) {}

ConversationInfoScreenModel::~ConversationInfoScreenModel() { m_info.dispose(); }

void ConversationInfoScreenModel::setConversationId(const QString &id) {
    if (id == m_conversationId) return;
    m_conversationId = id;
    Q_EMIT conversationIdChanged();
    if (const std::optional<Conversation> conversation = listedConversation(id)) m_info.open(*conversation);
    else m_info.close();
}

} // namespace vintorra
