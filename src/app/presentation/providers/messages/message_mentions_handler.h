#pragma once

#include "domain/entities/mention.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class MessagesProvider;

// Mention candidates for the composer, and the read mark of the current user's mentions: each
// message is marked once; a mark the service did not take is tried again on the next activation
// or connection (`retryFailed`).
class MessageMentionsHandler {
public:
    explicit MessageMentionsHandler(MessagesProvider &provider) : m_provider(provider) {}

    // Asks at once (no pause: the composer calls it as the query changes); only the reply to the
    // newest query counts. Nothing without an open conversation.
    QCoro::Task<> searchMentions(QString query, QString spaceId);
    // People and bots the service named without a name or picture get those the conversation's
    // members already hold (by user id); other candidates stay as they are.
    static QList<MentionTarget> withMemberData(QList<MentionTarget> targets, const QHash<QString, QString> &names,
                                               const QHash<QString, QString> &avatarUrls);
    void clearSuggestions();
    QCoro::Task<> markMentionRead(QString messageId);
    void retryFailed();

    const QList<MentionTarget> &suggestions() const { return m_suggestions; }
    bool isSearching() const { return m_isSearching; }
    const QSet<QString> &failedMarks() const { return m_failedMarks; }
    void clear();

private:
    MessagesProvider &m_provider;
    QList<MentionTarget> m_suggestions;
    bool m_isSearching = false;
    std::optional<QString> m_pendingQuery;
    QSet<QString> m_marking;
    QSet<QString> m_failedMarks;
};

} // namespace vintorra
