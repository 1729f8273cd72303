#include "presentation/providers/messages/message_loading_handler.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/task.h"
#include "domain/entities/deleted_message.h"
#include "domain/events/conversation_events.h"
#include "domain/services/connection_manager.h"
#include "domain/use_cases/messages/message_use_cases.h"
#include "presentation/providers/messages/message_reactions_handler.h"
#include "presentation/providers/messages/messages_provider.h"

#include <QDebug>
#include <algorithm>
#include <QPointer>
#include <QSet>

namespace vintorra {

namespace {

bool isPendingChat(const QString &id) { return id.startsWith(QLatin1StringView("pending:")); }

const QString kNoConnection = QStringLiteral("Нет соединения с сервером");

} // namespace

void MessageLoadingHandler::forgetReadMarks() {
    m_pendingReadMark.reset();
    m_readMarksInFlight.clear();
    ++m_readMarkGeneration;
}

void MessageLoadingHandler::resetForNewConversation() {
    m_hasMore = true;
    m_isLoading = false;
    m_loadError.reset();
    m_completeThrough.reset();
}

QCoro::Task<bool> MessageLoadingHandler::awaitConnection() {
    ConnectionManager *manager = m_provider.deps().connectionManager;
    if (!manager) co_return true;
    co_return co_await manager->waitUntilConnected(10s);
}

void MessageLoadingHandler::finishLoad(const QString &conversationId) {
    if (!m_provider.isBoundTo(conversationId)) return;
    m_isLoading = false;
    m_provider.model()->pageArrived();
    m_provider.notifyStateChanged();
}

QCoro::Task<> MessageLoadingHandler::loadMessages(QString conversationId, std::optional<qint64> beforeMsgIndex) {
    MessagesProvider &p = m_provider;
    if (p.isDisposed()) co_return;
    if (isPendingChat(conversationId)) {
        p.emptyMessages();
        p.bindTo(conversationId);
        m_hasMore = false;
        m_isLoading = false;
        p.notifyStateChanged();
        co_return;
    }
    if (m_isLoading && p.currentConversationId() == conversationId) co_return;
    if (!m_hasMore && beforeMsgIndex) co_return;
    if (!beforeMsgIndex && p.currentConversationId() != conversationId) {
        p.emptyMessages();
        m_hasMore = true;
    }
    m_isLoading = true;
    m_loadError.reset();
    p.bindTo(conversationId);
    p.notifyStateChanged();

    QPointer<MessagesProvider> alive(&p);
    try {
        const bool connected = co_await awaitConnection();
        if (!alive || !p.isBoundTo(conversationId)) co_return;
        if (!connected) {
            m_loadError = kNoConnection;
            p.model()->pageFailed();
            finishLoad(conversationId);
            co_return;
        }
        const auto result = co_await p.deps().loadMessages.execute(conversationId, beforeMsgIndex);
        // A load overtaken by another binding leaves the state to the load that owns it now.
        if (!alive || !p.isBoundTo(conversationId)) co_return;
        if (result.isFailure()) {
            m_loadError = result.errorMessage();
            p.model()->pageFailed();
        } else if (!beforeMsgIndex) {
            QList<Message> page = result.value();
            if (!co_await takeFirstPage(conversationId, std::move(page))) co_return;
        } else {
            const QList<Message> &page = result.value();
            if (page.isEmpty()) {
                m_hasMore = false;
            } else {
                p.appendOlder(page);
                m_hasMore = page.size() >= kPageSize;
                loadReactionsFor(conversationId, page);
            }
        }
    } catch (...) {
        if (alive) finishLoad(conversationId);
        throw;
    }
    finishLoad(conversationId);
}

QCoro::Task<bool> MessageLoadingHandler::takeFirstPage(QString conversationId, QList<Message> page) {
    MessagesProvider &p = m_provider;
    QPointer<MessagesProvider> alive(&p);
    p.resetMessages(page);
    m_hasMore = page.size() >= kPageSize;
    // A conversation without messages is whole up to before its first.
    const Message *newest = p.newestStoredMessage();
    m_completeThrough = newest ? newest->msgIndex : 0;
    co_await loadConversationMembers(conversationId);
    if (!alive || !p.isBoundTo(conversationId)) co_return false;
    loadReactionsFor(conversationId, page);
    loadPresetsForSpace();
    extractUnreadThreads(page);
    if (p.list().count() > 0 && p.isActive()) spawn(markAsRead(conversationId, p.list().at(0).msgIndex), "markAsRead");
    co_return true;
}

QCoro::Task<> MessageLoadingHandler::loadMessagesAround(QString conversationId, qint64 msgIndex) {
    MessagesProvider &p = m_provider;
    if (p.isDisposed()) co_return;
    if (m_isLoading && p.currentConversationId() == conversationId) co_return;
    m_isLoading = true;
    m_loadError.reset();
    p.bindTo(conversationId);
    p.notifyStateChanged();

    QPointer<MessagesProvider> alive(&p);
    try {
        const bool connected = co_await awaitConnection();
        if (!alive || !p.isBoundTo(conversationId)) co_return;
        if (!connected) {
            m_loadError = kNoConnection;
            finishLoad(conversationId);
            co_return;
        }
        const auto result = co_await p.deps().loadMessages.execute(conversationId, std::nullopt, msgIndex);
        if (!alive || !p.isBoundTo(conversationId)) co_return;
        if (result.isFailure()) {
            m_loadError = result.errorMessage();
        } else {
            const QList<Message> &page = result.value();
            p.resetMessages(page);
            m_hasMore = true;
            m_completeThrough.reset();
            co_await loadConversationMembers(conversationId);
            if (!alive || !p.isBoundTo(conversationId)) co_return;
            loadReactionsFor(conversationId, page);
            loadPresetsForSpace();
            if (p.list().count() > 0 && p.isActive()) spawn(markAsRead(conversationId, p.list().at(0).msgIndex), "markAsRead");
        }
    } catch (...) {
        if (alive) finishLoad(conversationId);
        throw;
    }
    finishLoad(conversationId);
}

QCoro::Task<> MessageLoadingHandler::loadConversationMembers(QString conversationId) {
    MessagesProvider &p = m_provider;
    if (!p.deps().loadMembers) co_return;
    QPointer<MessagesProvider> alive(&p);
    try {
        const auto members = co_await p.deps().loadMembers(conversationId);
        if (!alive || !p.isBoundTo(conversationId) || !members) co_return;
        p.setMembers(*members);
        for (qsizetype i = 0; i < p.list().count(); ++i) {
            const Message &m = p.list().at(i);
            const Message enriched = p.internalEnrichMessageAuthorFromMemberCache(m);
            if (enriched.authorName != m.authorName || enriched.authorAvatarUrl != m.authorAvatarUrl)
                p.model()->replaceAt(i, enriched);
        }
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Failed to load conversation members: ") + currentErrorText(std::current_exception());
    }
}

void MessageLoadingHandler::loadReactionsFor(const QString &conversationId, const QList<Message> &messages) {
    QStringList ids;
    for (const Message &m : messages)
        if (m.reactionCount > 0) ids.append(m.id);
    if (ids.isEmpty()) return;
    spawn(m_provider.reactions().loadReactionsBatch(conversationId, ids), "loadReactionsBatch");
}

void MessageLoadingHandler::loadPresetsForSpace() {
    const auto &selected = m_provider.selectedConversation();
    if (!selected || selected->spaceId.isEmpty()) return;
    if (m_provider.getReactionPresets(selected->spaceId)) return;
    QPointer<MessagesProvider> alive(&m_provider);
    spawn([](QPointer<MessagesProvider> p, QString spaceId) -> QCoro::Task<> {
        co_await p->reactions().loadPresets(spaceId);
        if (p && !p->isDisposed()) p->notifyStateChanged();
    }(alive, selected->spaceId), "loadPresets");
}

void MessageLoadingHandler::extractUnreadThreads(const QList<Message> &page) {
    QSet<QString> ids;
    for (const Message &m : page)
        if (m.thread && m.thread->unreadCount >= 1 && !m.thread->threadId.isEmpty()) ids.insert(m.thread->threadId);
    m_provider.updateUnreadThreadIds(ids);
}

QCoro::Task<> MessageLoadingHandler::markAsRead(QString conversationId, qint64 msgIndex) {
    MessagesProvider &p = m_provider;
    if (msgIndex < 0 || p.isDisposed()) co_return;
    if (!needsReadRequest(conversationId, msgIndex)) co_return;
    if (const auto waiting = m_readMarksInFlight.find(conversationId); waiting != m_readMarksInFlight.end()) {
        *waiting = std::max(*waiting, msgIndex);
        co_return;
    }
    m_readMarksInFlight.insert(conversationId, -1);
    const quint64 generation = m_readMarkGeneration;
    QPointer<MessagesProvider> alive(&p);
    for (qint64 index = msgIndex;;) {
        const auto result = co_await p.deps().markMessageRead.execute(conversationId, index);
        if (!alive || generation != m_readMarkGeneration) co_return;
        const qint64 next = m_readMarksInFlight.take(conversationId);
        if (p.isDisposed()) co_return;
        if (result.isFailure()) {
            // The mark stays where it was and no read event goes out; the highest mark asked for is
            // tried again on the next activation or connection.
            const qint64 highest = std::max(index, next);
            if (!m_pendingReadMark || m_pendingReadMark->first != conversationId || m_pendingReadMark->second < highest)
                m_pendingReadMark = std::make_pair(conversationId, highest);
            co_return;
        }
        if (m_pendingReadMark && m_pendingReadMark->first == conversationId && m_pendingReadMark->second <= index)
            m_pendingReadMark.reset();
        if (p.currentConversationId() == conversationId && index > p.lastReadIndex()) p.setLastReadIndex(index);
        p.bus().emit(MessageReadEvent(conversationId, index));
        p.forgetReadMentionsUpTo(index);
        // One's own messages keep their delivery marks: only the other readers' read events move them.
        // Marks never go backwards: one at or below what was just taken is done.
        if (next <= index || !needsReadRequest(conversationId, next)) co_return;
        index = next;
        m_readMarksInFlight.insert(conversationId, -1);
    }
}

bool MessageLoadingHandler::needsReadRequest(const QString &conversationId, qint64 msgIndex) {
    MessagesProvider &p = m_provider;
    const bool bound = p.currentConversationId() == conversationId;
    if (bound && msgIndex <= p.lastReadIndex()) return false;
    for (qsizetype i = 0; i < p.list().count(); ++i) {
        const Message &m = p.list().at(i);
        if (m.msgIndex != msgIndex) continue;
        // One's own message is read already: the mark moves here without a request.
        if (!m.id.isEmpty() && !p.currentUserId().isEmpty() && m.authorId == p.currentUserId()) {
            if (bound) p.setLastReadIndex(msgIndex);
            return false;
        }
        break;
    }
    return true;
}

void MessageLoadingHandler::retryPendingReadMark() {
    if (!m_pendingReadMark) return;
    const auto [conversationId, index] = *m_pendingReadMark;
    if (!m_provider.isBoundTo(conversationId)) return;
    spawn(markAsRead(conversationId, index), "markAsRead retry");
}

void MessageLoadingHandler::markNewestRead(const QString &conversationId) {
    if (m_provider.list().count() == 0 || !m_provider.isActive()) return;
    if (const Message *newest = m_provider.newestStoredMessage())
        spawn(markAsRead(conversationId, newest->msgIndex), "markAsRead");
}

QCoro::Task<> MessageLoadingHandler::syncCurrentConversation(qint64 afterMsgIndex, QString conversationId, QString updatedSince) {
    MessagesProvider &p = m_provider;
    if (!p.deps().syncMessages) {
        co_await loadMessages(conversationId, std::nullopt);
        co_return;
    }
    QPointer<MessagesProvider> alive(&p);
    qint64 after = afterMsgIndex;
    int changed = 0;
    bool retried = false;
    // Set when following on cannot finish: a page filled by changes below the start (a watermark
    // that lags behind many messages the list already holds), a gap, or more pages than the
    // catch-up follows. The newest page then says what the top of the list lacks.
    bool newestPage = false;
    for (int pageNo = 0;; ++pageNo) {
        Result<QList<Message>> result = Result<QList<Message>>::success({});
        std::optional<QString> thrown;
        try {
            if (newestPage) {
                result = co_await p.deps().loadMessages.execute(conversationId, std::nullopt);
            } else {
                // Later pages ask only for what follows: the changes since the watermark came with
                // the first page, and everything the outage brought changed since then, so asking
                // for them again would fill every page with the same messages and never reach the
                // newest. (A local, not a temporary in the awaited call, which GCC 12 destroys twice.)
                QString since = pageNo == 0 ? updatedSince : QString();
                result = co_await p.deps().syncMessages->execute(conversationId, after, std::move(since));
            }
        } catch (...) {
            thrown = currentErrorText(std::current_exception());
        }
        if (!alive || !p.isBoundTo(conversationId)) co_return;
        if (thrown || result.isFailure()) {
            const QString why = thrown ? *thrown : result.error().toString();
            const bool connectionLost = !thrown && dynamic_cast<const NetworkException *>(&result.error());
            // Mostly the connection went while the page was on its way. A reload would replace the
            // list with the newest page, dropping the older messages it holds: the same page is
            // asked again once the connection is back, and without one the list stays as it is
            // (it is not marked whole, so the next catch-up starts from the same place). Lost
            // again, the catch-up that the next connection brings takes over.
            if (retried && connectionLost) {
                qDebug().noquote() << QStringLiteral("MessageLoadingHandler: Incremental sync failed, left to the next catch-up: ") + why;
                co_return;
            }
            if (!retried) {
                qDebug().noquote() << QStringLiteral("MessageLoadingHandler: Incremental sync failed, asking again: ") + why;
                retried = true;
                const bool connected = co_await awaitConnection();
                if (!alive || !p.isBoundTo(conversationId) || !connected) co_return;
                --pageNo;
                continue;
            }
            qDebug().noquote() << QStringLiteral("MessageLoadingHandler: Incremental sync failed, falling back to full reload: ") + why;
            co_await loadMessages(conversationId, std::nullopt);
            co_return;
        }
        const QList<Message> &page = result.value();
        if (newestPage) {
            // Merged when it reaches down to where the list is whole, so the older messages stay
            // and the reader keeps the place among them; across a hole it becomes the list, so
            // nothing is marked read over messages never shown.
            const bool reaches = page.size() < kPageSize ||
                                 std::any_of(page.cbegin(), page.cend(), [after](const Message &m) { return m.msgIndex <= after + 1; });
            if (!reaches) {
                QList<Message> newest = page;
                if (co_await takeFirstPage(conversationId, std::move(newest))) p.notifyStateChanged();
                co_return;
            }
            changed += mergeIncremental(conversationId, page, after);
            break;
        }
        if (!page.isEmpty()) changed += mergeIncremental(conversationId, page, afterMsgIndex);
        if (page.size() < kPageSize) break;
        // A full page may leave newer messages unread behind it. Follow on from its newest message
        // when the new ones continue the list without a gap.
        qint64 newest = after;
        QList<qint64> fresh;
        for (const Message &m : page) {
            if (m.msgIndex > after) fresh.append(m.msgIndex);
            newest = std::max(newest, m.msgIndex);
        }
        std::sort(fresh.begin(), fresh.end());
        bool contiguous = !fresh.isEmpty() && fresh.first() == after + 1;
        for (qsizetype i = 1; contiguous && i < fresh.size(); ++i) contiguous = fresh.at(i) <= fresh.at(i - 1) + 1;
        if (!contiguous || pageNo + 1 >= kMaxCatchUpPages) {
            newestPage = true;
            continue;
        }
        after = newest;
    }
    // Everything above the start that the service held when it answered is in the list now, and
    // so is every live message that came before that answer: the list is whole up to its newest.
    if (m_completeThrough)
        if (const Message *newest = p.newestStoredMessage()) m_completeThrough = std::max(*m_completeThrough, newest->msgIndex);
    if (changed > 0) markNewestRead(conversationId);
}

std::optional<qint64> MessageLoadingHandler::catchUpStart() const {
    const Message *newest = m_provider.newestStoredMessage();
    if (!newest) return std::nullopt;
    if (!m_completeThrough) return newest->msgIndex;
    // Live messages that continue the whole part without a gap extend it.
    QSet<qint64> above;
    const auto &list = m_provider.list();
    for (qsizetype i = 0; i < list.count(); ++i) {
        const Message &m = list.at(i);
        if (!m.isLocal() && m.msgIndex > *m_completeThrough) above.insert(m.msgIndex);
    }
    qint64 through = *m_completeThrough;
    while (above.contains(through + 1)) ++through;
    return through;
}

int MessageLoadingHandler::mergeIncremental(const QString &conversationId, const QList<Message> &incoming, qint64 after) {
    MessagesProvider &p = m_provider;
    int inserted = 0, replaced = 0;
    // Missing means above where the catch-up started, not above the newest stored message: a live
    // message may have arrived on top of the outage's hole before this page, and the page's older
    // messages belong below it. (What changed since the watermark but lies at or below the start is
    // either loaded or older than the loaded window, where it does not belong.)
    QList<Message> fresh;
    for (const Message &raw : incoming) {
        const Message message = p.internalEnrichMessageAuthorFromMemberCache(raw);
        const Message *loaded = p.getMessageById(message.id);
        if (!loaded) {
            if (message.isDeleted || message.msgIndex <= after) continue;
            if (std::any_of(fresh.cbegin(), fresh.cend(), [&](const Message &f) { return f.id == message.id; })) continue;
            fresh.append(message);
            continue;
        }
        p.replaceMessage(message.isDeleted ? deletedCopyOf(*loaded) : message);
        ++replaced;
    }
    // Oldest first, each in its place: below live messages that arrived before the page.
    std::stable_sort(fresh.begin(), fresh.end(), [](const Message &a, const Message &b) { return a.msgIndex < b.msgIndex; });
    for (const Message &message : fresh) {
        p.insertInOrder(message);
        ++inserted;
    }
    if (inserted + replaced == 0) return 0;
    p.sortMessages();
    loadReactionsFor(conversationId, incoming);
    p.notifyStateChanged();
    return inserted + replaced;
}

} // namespace vintorra
