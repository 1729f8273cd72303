#pragma once

#include "core/session/session_scoped.h"
#include "domain/entities/meme_attachment.h"
#include "domain/entities/mention.h"
#include "domain/entities/message.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vintorra {

// What the user left unsent in one conversation or thread.
struct MessageDraft {
    QString text;  // the field's Markdown, trimmed
    QList<MentionDetail> mentionDetails;
    QList<MemeAttachment> memeAttachments;
    std::optional<Message> replyContext;  // the message being answered

    bool isEmpty() const { return text.trimmed().isEmpty() && mentionDetails.isEmpty() && memeAttachments.isEmpty() && !replyContext; }
};

// The drafts of the signed-in user, one per conversation or thread id, in memory only. A sign-out
// empties it (and once more after the views closed, since a composer saves its draft as it closes),
// so no draft of one user is ever shown to the next.
class DraftService : public SessionScoped {
public:
    // An empty draft deletes the entry.
    void saveDraft(const QString &conversationId, const MessageDraft &draft);
    std::optional<MessageDraft> getDraft(const QString &conversationId) const;
    void clearDraft(const QString &conversationId) { m_drafts.remove(conversationId); }
    // Keeps the reply target with the draft (none drops it); stores nothing for an id without a
    // draft when there is no target.
    void updateReplyContext(const QString &conversationId, const std::optional<Message> &message);
    void clearAll() { m_drafts.clear(); }
    qsizetype count() const { return m_drafts.size(); }

    QCoro::Task<> resetForSignOut() override;

private:
    QHash<QString, MessageDraft> m_drafts;
};

} // namespace vintorra
