#pragma once

#include "core/exceptions/result.h"
#include "domain/entities/conversation.h"
#include "domain/entities/thread_root_message.h"

#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;

// Brings new conversations into ConversationsProvider's lists: chats, channels and voice channels
// the user creates, direct chats (a member's chat opens at once as a pending one that lives only in
// the lists until it is created) and threads started on a message; each creation sets the holder's
// creation status. One per holder, created by it; its coroutines check the holder.
class ConversationCreation {
public:
    explicit ConversationCreation(ConversationsProvider &provider) : m_provider(provider) {}

    QCoro::Task<Result<Conversation>> createConversation(bool isPublic, QString name, QString spaceId,
                                                         QString currentUserId, std::optional<QStringList> memberIds,
                                                         std::optional<QStringList> tagIds, ConversationType type);
    QCoro::Task<> openDirectChatFromMember(QString avatarUrl, QString userId, QString displayName, QString spaceId);
    QCoro::Task<std::optional<Conversation>> createDirectConversation(QString peerName, QString peerUserId,
                                                                      QString spaceId);
    QCoro::Task<std::optional<QString>> createThread(ThreadRootMessage root);

    static QString threadTitleFor(const QString &text);

private:
    void beginCreating();
    // The creation ended, with the reason when it failed.
    void endCreating(std::optional<QString> error = std::nullopt);

    ConversationsProvider &m_provider;
};

} // namespace vintorra
