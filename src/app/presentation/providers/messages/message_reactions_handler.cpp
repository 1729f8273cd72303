/*
 * Keeps message reactions and per-space preset lists in step with the service. A toggle changes
 * the loaded message at once and is settled by the reply, while batch loads and reaction events
 * overwrite the reactions of messages still loaded. The methods that use the provider after a wait
 * hold a QPointer to it and look messages up again, since the list may have changed meanwhile.
 * Presets are cached by space and dropped when they are edited or the service reports a change.
 */
#include "presentation/providers/messages/message_reactions_handler.h"

#include "domain/events/conversation_events.h"
#include "domain/use_cases/messages/message_use_cases.h"
#include "presentation/providers/messages/messages_provider.h"

#include <QPointer>

namespace vintorra {

std::optional<QList<ReactionPreset>> MessageReactionsHandler::getPresets(const QString &spaceId) const {
    for (const auto &[space, presets] : m_presets)
        if (space == spaceId) return presets;
    return std::nullopt;
}

void MessageReactionsHandler::clearPresetsCache(const QString &spaceId) {
    m_presets.removeIf([&](const auto &entry) { return entry.first == spaceId; });
}

QString MessageReactionsHandler::resolveReactionValue(const QString &key) const {
    for (const auto &[space, presets] : m_presets)
        for (const ReactionPreset &p : presets)
            if (p.reactionKey == key) return p.reactionValue;
    for (const ReactionPreset &p : defaultReactions())
        if (p.reactionKey == key) return p.reactionValue;
    return key;
}

QList<ReactionSummary> MessageReactionsHandler::applyOptimisticToggle(const QList<ReactionSummary> &list, const QString &key) const {
    QList<ReactionSummary> out = list;
    for (qsizetype i = 0; i < out.size(); ++i) {
        ReactionSummary &r = out[i];
        if (r.reactionKey != key) continue;
        if (r.reactedByMe) {
            // Taking back the last reaction removes the entry: count 1 with reactedByMe goes away,
            // while count 3 becomes 2 with reactedByMe false.
            if (r.count <= 1) out.removeAt(i);
            else r.count -= 1, r.reactedByMe = false;
        } else {
            r.count += 1;
            r.reactedByMe = true;
        }
        return out;
    }
    ReactionSummary added;
    added.reactionKey = key;
    added.reactionValue = resolveReactionValue(key);
    added.count = 1;
    added.reactedByMe = true;
    out.append(added);
    return out;
}

QCoro::Task<> MessageReactionsHandler::toggleReaction(QString messageId, QString reactionKey) {
    MessagesProvider &p = m_provider;
    const Message *loaded = p.getMessageById(messageId);
    if (!loaded || p.isDisposed()) co_return;
    // A full copy, because replaceMessage frees the record that `loaded` points at, and the copy
    // is still needed after the wait.
    const Message kept = *loaded;
    Message::Changes optimistic;
    optimistic.reactions = applyOptimisticToggle(kept.reactions, reactionKey);
    p.replaceMessage(kept.copyWith(optimistic));
    p.notifyStateChanged();

    QPointer<MessagesProvider> alive(&p);
    const auto result = co_await p.deps().toggleReaction.execute(messageId, reactionKey);
    if (!alive || p.isDisposed()) co_return;
    // Looked up again: the earlier pointer is stale by now, and the message may have left the
    // list.
    const Message *now = p.getMessageById(messageId);
    if (!now) co_return;
    if (result.isSuccess()) {
        Message::Changes c;
        // The service's list replaces the guess, so reactions others made in the meantime come in
        // too.
        c.reactions = result.value();
        p.replaceMessage(now->copyWith(c));
    } else {
        p.replaceMessage(kept);
    }
    p.notifyStateChanged();
}

QCoro::Task<> MessageReactionsHandler::loadReactionsBatch(QString conversationId, QStringList messageIds) {
    MessagesProvider &p = m_provider;
    if (messageIds.isEmpty() || p.isDisposed()) co_return;
    QPointer<MessagesProvider> alive(&p);
    const auto result = co_await p.deps().getReactionsBatch.execute(conversationId, messageIds);
    // The user may have opened another conversation during the wait; the reply belongs to the one
    // it was asked for.
    if (!alive || !p.isBoundTo(conversationId) || result.isFailure()) co_return;
    bool changed = false;
    for (const QString &id : messageIds) {
        const Message *m = p.getMessageById(id);
        if (!m) continue;
        const auto it = result.value().constFind(id);
        Message::Changes c;
        // A message missing from the reply and one with an empty list are treated alike: it has no
        // reactions. A count of 3 is then set to 0, and a message already at 0 is left untouched,
        // which saves a notification.
        if (it == result.value().cend() || it->isEmpty()) {
            if (m->reactionCount <= 0) continue;
            c.reactionCount = 0;
            c.reactions = QList<ReactionSummary>();
        } else {
            c.reactions = *it;
        }
        p.replaceMessage(m->copyWith(c));
        changed = true;
    }
    if (changed) p.notifyStateChanged();
}

QCoro::Task<> MessageReactionsHandler::retryMissingReactions(QString conversationId) {
    MessagesProvider &p = m_provider;
    if (!p.isBoundTo(conversationId)) co_return;
    QStringList ids;
    for (qsizetype i = 0; i < p.list().count(); ++i) {
        const Message &m = p.list().at(i);
        // A positive count with an empty list means the details never came in, for example because
        // an earlier batch failed.
        if (m.reactionCount > 0 && m.reactions.isEmpty()) ids.append(m.id);
    }
    if (!ids.isEmpty()) co_await loadReactionsBatch(conversationId, ids);
}

QCoro::Task<QList<ReactionSummary>> MessageReactionsHandler::loadFullReactions(QString messageId) {
    // The provider is not touched after the wait, so no guard is needed. A failure looks the same
    // to the caller as a message without reactions.
    const auto result = co_await m_provider.deps().getReactions.execute(messageId);
    co_return result.isSuccess() ? result.value() : QList<ReactionSummary>();
}

QCoro::Task<QList<ReactionPreset>> MessageReactionsHandler::loadPresets(QString spaceId) {
    if (auto cached = getPresets(spaceId)) co_return *cached;
    QPointer<MessagesProvider> alive(&m_provider);
    const auto result = co_await m_provider.deps().getPresets.execute(spaceId);
    if (result.isFailure()) co_return QList<ReactionPreset>();
    QList<ReactionPreset> unique;
    for (const ReactionPreset &preset : result.value()) {
        const auto same = std::find_if(unique.begin(), unique.end(), [&](const ReactionPreset &p) { return p.reactionKey == preset.reactionKey; });
        // A repeated key keeps its first place but takes the last value: a=1, b=2, a=3 gives a=3,
        // b=2.
        if (same != unique.end()) same->reactionValue = preset.reactionValue;
        else unique.append(preset);
    }
    // The caller gets the list even if the provider is gone; only the caching is skipped.
    if (alive && !m_provider.isDisposed()) {
        // Two loads for one space can overlap, so the old entry is removed first to keep one entry
        // per space. The refreshed space moves to the end of the cache order.
        clearPresetsCache(spaceId);
        m_presets.append({spaceId, unique});
    }
    co_return unique;
}

QCoro::Task<Result<ReactionPreset>> MessageReactionsHandler::upsertPreset(QString spaceId, ReactionPreset preset) {
    QPointer<MessagesProvider> alive(&m_provider);
    auto result = co_await m_provider.deps().upsertPreset.execute(spaceId, preset);
    // The cached list is dropped rather than patched, so the next loadPresets asks the service
    // again.
    if (result.isSuccess() && alive && !m_provider.isDisposed()) clearPresetsCache(spaceId);
    co_return result;
}

void MessageReactionsHandler::handleReactionUpdated(const ReactionsUpdatedFrame &f) {
    MessagesProvider &p = m_provider;
    // Reaction events for other conversations are ignored; their messages are not in this list.
    if (f.conversationId.isEmpty() || !p.isBoundTo(f.conversationId)) return;
    const Message *m = p.getMessageById(f.messageId);
    if (!m) return;
    Message::Changes c;
    c.reactions = f.reactions;
    p.replaceMessage(m->copyWith(c));
    p.notifyStateChanged();
}

void MessageReactionsHandler::handlePresetsUpdated(const QString &spaceId) {
    if (m_provider.isDisposed()) return;
    // Dropped before the event goes out, so a listener that calls loadPresets in response does not
    // get the old list.
    clearPresetsCache(spaceId);
    m_provider.bus().emit(PresetsUpdatedEvent(spaceId));
}

} // namespace vintorra
