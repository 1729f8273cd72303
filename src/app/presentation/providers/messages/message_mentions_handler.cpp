/*
 * Looks up mention candidates for a query and records which mentions were read, while
 * MessagesProvider holds the read ids and the signals. A search stores its query before it waits,
 * and its reply counts only while that query is still the stored one. A read mark goes to the
 * provider before the service answers; on failure it is taken back and its id waits in the failed
 * set for retryFailed.
 */
#include "presentation/providers/messages/message_mentions_handler.h"

#include "core/utils/task.h"
#include "domain/events/conversation_events.h"
#include "domain/use_cases/messages/message_use_cases.h"
#include "presentation/providers/messages/messages_provider.h"

#include <QPointer>

namespace vintorra {

QCoro::Task<> MessageMentionsHandler::searchMentions(QString query, QString spaceId) {
    MessagesProvider &p = m_provider;
    if (p.isDisposed() || p.currentConversationIdText().isEmpty()) co_return;
    m_pendingQuery = query;
    m_isSearching = true;
    Q_EMIT p.mentionSuggestionsChanged();
    QPointer<MessagesProvider> alive(&p);
    const auto result = co_await p.deps().searchMentions.execute(p.currentConversationId(), query, spaceId);
    if (!alive || p.isDisposed() || m_pendingQuery != query) co_return;  // a newer query owns the state
    m_isSearching = false;
    m_suggestions = result.isSuccess() ? withMemberData(result.value(), p.memberNames(), p.memberAvatarUrls()) : QList<MentionTarget>();
    Q_EMIT p.mentionSuggestionsChanged();
}

QList<MentionTarget> MessageMentionsHandler::withMemberData(QList<MentionTarget> targets, const QHash<QString, QString> &names,
                                                            const QHash<QString, QString> &avatarUrls) {
    if (names.isEmpty() && avatarUrls.isEmpty()) return targets;
    for (MentionTarget &t : targets) {
        if (t.type != QLatin1String("user") && t.type != QLatin1String("bot")) continue;
        // A name is only filled in, never replaced: a target named "Ann" stays "Ann" even if the
        // member list calls her "Anna".
        if (const QString name = names.value(t.id); t.name.isEmpty() && !name.isEmpty()) t.name = name;
        if (const QString avatar = avatarUrls.value(t.id); (!t.avatarUrl || t.avatarUrl->isEmpty()) && !avatar.isEmpty())
            t.avatarUrl = avatar;
    }
    return targets;
}

void MessageMentionsHandler::clearSuggestions() {
    // With no pending query, the reply to a search still under way matches nothing and is dropped,
    // so it cannot bring the list back.
    m_pendingQuery.reset();
    m_isSearching = false;
    m_suggestions.clear();
    Q_EMIT m_provider.mentionSuggestionsChanged();
}

void MessageMentionsHandler::clear() {
    m_pendingQuery.reset();
    m_isSearching = false;
    m_suggestions.clear();
    m_failedMarks.clear();
}

QCoro::Task<> MessageMentionsHandler::markMentionRead(QString messageId) {
    MessagesProvider &p = m_provider;
    // Ids already read or still waiting for the service are skipped, so repeated calls for one
    // message send one request.
    if (p.isDisposed() || p.readMentionIds().contains(messageId) || m_marking.contains(messageId)) co_return;
    m_marking.insert(messageId);
    p.addReadMention(messageId);
    QPointer<MessagesProvider> alive(&p);
    const auto result = co_await p.deps().markMentionRead.execute(messageId);
    if (!alive || p.isDisposed()) co_return;
    m_marking.remove(messageId);
    if (result.isFailure()) {
        // Not read on the service: the mark is taken back, no event goes out, and it is tried again.
        p.forgetReadMention(messageId);
        m_failedMarks.insert(messageId);
        co_return;
    }
    m_failedMarks.remove(messageId);
    const Message *m = p.getMessageById(messageId);
    // The message may have left the list during the wait; the event then names the open
    // conversation instead.
    const QString conversationId = m && !m->conversationId.isEmpty() ? m->conversationId : p.currentConversationIdText();
    p.bus().emit(MentionReadEvent(messageId, conversationId));
}

void MessageMentionsHandler::retryFailed() {
    // Loops over a copy, because a retried mark removes its id from the set or inserts it again
    // when it ends.
    const QSet<QString> again = m_failedMarks;
    for (const QString &id : again) spawn(markMentionRead(id), "markMentionRead retry");
}

} // namespace vintorra
