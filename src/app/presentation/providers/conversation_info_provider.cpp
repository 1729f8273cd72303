/*
 * Keeps the shown conversation in one optional and reports changes by two signals, one for the
 * conversation and one for its members. open() stores the conversation, announces the panel on the
 * bus and only then lets followConversation choose between keeping, clearing and loading members.
 * A generation counter ties the asynchronous load to the panel's state: closing, switching to a
 * public conversation and starting a load each raise it, so an older answer no longer matches.
 */
#include "presentation/providers/conversation_info_provider.h"

#include <QLocale>

#include "core/utils/task.h"
#include "domain/events/right_panel_events.h"
#include "domain/use_cases/conversations/get_conversation_members_use_case.h"

#include <QPointer>

namespace vintorra {

ConversationInfoProvider::ConversationInfoProvider(EventBus &bus, GetConversationMembersUseCase *getMembers, QObject *parent)
    : QObject(parent), m_bus(bus), m_getMembers(getMembers) {
    // open() sends this same event after it has stored its conversation, so without the type test
    // the panel would close itself.
    m_rightPanelSub = bus.on<RightPanelOpenedEvent>(this, [this](const RightPanelOpenedEvent &event) {
        if (event.type == RightPanelType::conversationInfo || !m_conversation) return;
        close();
    });
}

void ConversationInfoProvider::open(const Conversation &conversation) {
    const std::optional<Conversation> previous = m_conversation;
    m_conversation = conversation;
    m_bus.emit(RightPanelOpenedEvent(RightPanelType::conversationInfo));
    Q_EMIT conversationChanged();
    followConversation(previous);
}

void ConversationInfoProvider::close() {
    m_conversation.reset();
    // An answer still on its way belongs to a panel that is gone.
    ++m_membersGeneration;
    m_members.clear();
    m_membersLoading = false;
    m_membersError.reset();
    Q_EMIT conversationChanged();
    Q_EMIT membersChanged();
}

void ConversationInfoProvider::followConversation(const std::optional<Conversation> &previous) {
    // After close() there is no previous conversation, so opening the same private one again loads
    // its members afresh.
    if (previous && previous->id == m_conversation->id) return;
    if (m_conversation->isPublic) {
        // A private conversation's load may still be running; the raised generation keeps its
        // answer out of this empty list.
        ++m_membersGeneration;
        m_members.clear();
        m_membersLoading = false;
        m_membersError.reset();
        Q_EMIT membersChanged();
        return;
    }
    spawn(loadMembers(m_conversation->id), "ConversationInfoProvider.loadMembers");
}

QCoro::Task<> ConversationInfoProvider::loadMembers(QString conversationId) {
    if (!m_getMembers) co_return;
    QPointer<ConversationInfoProvider> self(this);
    // Example: opening A takes generation 1, then B takes 2; A's late answer compares 1 with 2 and
    // is dropped, while B's is kept.
    const quint64 generation = ++m_membersGeneration;
    m_membersLoading = true;
    m_membersError.reset();
    Q_EMIT membersChanged();
    const auto result = co_await m_getMembers->execute(conversationId);
    // self comes first because the provider may have been destroyed during the wait, and the other
    // tests read its fields.
    if (!self || generation != m_membersGeneration || !m_conversation || m_conversation->id != conversationId) co_return;
    if (result.isSuccess()) m_members = result.value();
    else m_membersError = kMembersErrorText;
    m_membersLoading = false;
    Q_EMIT membersChanged();
}

QVariantList ConversationInfoProvider::membersForView() const {
    QVariantList out;
    // Guests are told by their id alone: "g_42" gives isGuest true.
    for (const ConversationMember &m : m_members)
        out.append(QVariantMap{{"userId", m.userId},
                               {"username", m.username},
                               {"displayName", m.displayName()},
                               {"avatarUrl", m.avatarUrl},
                               {"isBot", m.isBot()},
                               {"isGuest", m.userId.startsWith(QLatin1String("g_"))}});
    return out;
}

QStringList ConversationInfoProvider::memberIds() const {
    QStringList out;
    out.reserve(m_members.size());
    for (const ConversationMember &m : m_members) out.append(m.userId);
    return out;
}

QString ConversationInfoProvider::subtitle() const { return m_conversation ? subtitleFor(*m_conversation) : QString(); }

QString ConversationInfoProvider::subtitleFor(const Conversation &conversation) {
    const QString kind = conversation.isVoice()
                             ? (conversation.isPublic ? QStringLiteral("Публичный голосовой") : QStringLiteral("Приватный голосовой"))
                             : (conversation.isPublic ? QStringLiteral("Публичный канал") : QStringLiteral("Приватный канал"));
    // The fixed locale gives Russian month names whatever the system's language.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    return kind + QStringLiteral(" · Создан ") + russian.toString(conversation.createdAt.date(), QStringLiteral("d MMM yyyy 'г.'"));
}

// Ends the subscription only; a load already running is not stopped here.
void ConversationInfoProvider::dispose() { m_rightPanelSub.cancel(); }

} // namespace vintorra
