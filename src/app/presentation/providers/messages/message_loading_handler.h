#pragma once

#include "domain/entities/message.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class MessagesProvider;

// Fills a message list from the service: the first page, older pages, the page around an index,
// the catch-up after a reconnection; loads the members for the author names, starts the reaction
// and preset loads, and moves the read mark.
//
// Every step re-checks, after each wait, that the list is still bound to the conversation it
// started for and not disposed; a result for another binding is dropped.
class MessageLoadingHandler {
public:
    static constexpr int kPageSize = 50;
    // How many pages a catch-up follows before it turns to the newest page instead.
    static constexpr int kMaxCatchUpPages = 20;

    explicit MessageLoadingHandler(MessagesProvider &provider) : m_provider(provider) {}

    QCoro::Task<> loadMessages(QString conversationId, std::optional<qint64> beforeMsgIndex);
    QCoro::Task<> loadMessagesAround(QString conversationId, qint64 msgIndex);
    QCoro::Task<> markAsRead(QString conversationId, qint64 msgIndex);
    // The newest messages after `afterMsgIndex` or changed since `updatedSince`, merged in place:
    // every message above `afterMsgIndex` that the list lacks is added, wherever it falls.
    QCoro::Task<> syncCurrentConversation(qint64 afterMsgIndex, QString conversationId, QString updatedSince);
    // Where a catch-up of the bound list starts: the newest index up to which the list is known to
    // hold every message, or, for a list loaded around an index, its newest stored message. None
    // for a list without stored messages (it is loaded afresh instead).
    std::optional<qint64> catchUpStart() const;
    // A read mark that failed is tried again (on activation and on a connection).
    void retryPendingReadMark();

    void resetForNewConversation();
    void clear() { resetForNewConversation(); }
    // Sign-out: the read marks waiting or to be tried again belong to the user who left.
    void forgetReadMarks();

    bool isLoading() const { return m_isLoading; }
    bool hasMore() const { return m_hasMore; }
    void setHasMore(bool more) { m_hasMore = more; }
    const std::optional<QString> &loadError() const { return m_loadError; }

private:
    QCoro::Task<bool> awaitConnection();
    QCoro::Task<> loadConversationMembers(QString conversationId);
    void loadReactionsFor(const QString &conversationId, const QList<Message> &messages);
    void loadPresetsForSpace();
    void extractUnreadThreads(const QList<Message> &page);
    // Merges catch-up messages: those missing above `after` are added, loaded ones replaced; answers
    // how many were inserted or replaced.
    int mergeIncremental(const QString &conversationId, const QList<Message> &incoming, qint64 after);
    // The newest page becomes the list: members, reactions and presets loaded for it, read up to
    // its newest. Answers whether the list is still bound to the conversation afterwards.
    QCoro::Task<bool> takeFirstPage(QString conversationId, QList<Message> page);
    void markNewestRead(const QString &conversationId);
    // Whether a read mark up to `msgIndex` has to be asked of the service (not one's own message,
    // not at or below the mark already taken for the bound list).
    bool needsReadRequest(const QString &conversationId, qint64 msgIndex);
    void finishLoad(const QString &conversationId);

    MessagesProvider &m_provider;
    bool m_isLoading = false;
    bool m_hasMore = true;
    std::optional<QString> m_loadError;
    // The newest index up to which the list holds every message of the conversation: set by a first
    // page and by a finished catch-up. A live message that arrives after an outage (or that shows a
    // gap) lies above a hole the catch-up still has to fill, so the catch-up starts here rather than
    // at the newest message. None while the list holds a page around an index (nothing newer is
    // known to be complete).
    std::optional<qint64> m_completeThrough;
    // A read mark the service did not take: the conversation and index to try again.
    std::optional<std::pair<QString, qint64>> m_pendingReadMark;
    // One read mark per conversation is with the service at a time (a burst of arrivals would
    // otherwise send one each, and parallel marks may land out of order). A conversation listed
    // here has one in flight; its value is the highest mark asked for since (-1: none), sent next.
    QHash<QString, qint64> m_readMarksInFlight;
    // Bumped at sign-out: a mark in flight from before finds it changed and sends nothing more.
    quint64 m_readMarkGeneration = 0;
};

} // namespace vintorra
