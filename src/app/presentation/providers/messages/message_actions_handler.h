#pragma once

#include "domain/entities/message.h"
#include "presentation/providers/messages/messages_provider.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class MessagesProvider;

// The current user's writes on a list: send (creating a pending direct chat first), edit and
// delete (optimistic, undone on refusal) and the re-send of failed messages.
//
// A send that fails leaves a local copy ("local_…") marked failed; the attachments it carried wait
// here, by the copy's id, for its re-send. Its client-only keys in `systemData`: "_retryDisabled"
// (the recipient is gone) and "_outcomeUnknown" (the request may have reached the service: a
// time-out or a connection lost after it was written). Such a copy is never re-sent automatically,
// and it gives way to the stored original when that arrives (a realtime event or the catch-up), so
// nothing is posted twice.
class MessageActionsHandler {
public:
    explicit MessageActionsHandler(MessagesProvider &provider) : m_provider(provider) {}

    // True when sent (see `send`).
    QCoro::Task<bool> sendMessage(QString conversationId, QString text, QList<OutgoingAttachment> attachments,
                                  QList<MentionDetail> mentionDetails, std::optional<QString> parentMessageId);
    QCoro::Task<SendOutcome> send(QString conversationId, QString text, QList<OutgoingAttachment> attachments,
                                  QList<MentionDetail> mentionDetails, std::optional<QString> parentMessageId);
    QCoro::Task<> retryMessage(QString messageId);
    // After a reconnection: re-sends, oldest first, the failed messages that never reached the service.
    QCoro::Task<> retryFailedMessages();
    // With `attachmentsChanged`, the files and memes are the message's whole new attachment lists.
    QCoro::Task<bool> editMessage(QString messageId, QString text, bool attachmentsChanged,
                                  QList<FileAttachment> fileAttachments, QList<MemeAttachment> memeAttachments,
                                  std::optional<QList<MentionDetail>> mentionDetails);
    QCoro::Task<> deleteMessage(QString messageId);

    // A stored message of the current user arrived: a failed copy of it whose outcome was unknown
    // leaves the list. True when one was removed.
    bool absorbUnknownOutcomeCopy(const Message &stored);

    const std::optional<QString> &actionError() const { return m_actionError; }
    void clearActionError() { m_actionError.reset(); }
    bool isRetrying() const { return m_isRetrying; }

    static bool isOutcomeUnknown(const Message &message);
    static bool isRetryDisabled(const Message &message);

private:
    Message failedLocalCopy(const QString &conversationId, const QString &text, const QList<MentionDetail> &mentions,
                            const std::optional<QString> &parent, bool retryDisabled, bool outcomeUnknown) const;

    MessagesProvider &m_provider;
    std::optional<QString> m_actionError;
    bool m_isRetrying = false;
    QSet<QString> m_unknownOutcomeIds;  // listed failed copies whose request may have reached the service
    QHash<QString, QList<OutgoingAttachment>> m_retryAttachments;  // by failed copy
};

} // namespace vintorra
