#pragma once

#include "domain/entities/conversation.h"
#include "domain/entities/conversation_member.h"
#include "domain/entities/conversation_sync_result.h"
#include "domain/entities/deleted_conversation.h"
#include "domain/entities/direct_chat.h"
#include "domain/entities/thread_info.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// What "conversation.create" sends.
struct CreateConversationRequest {
    QString spaceId;
    QString name;
    ConversationType type = ConversationType::chat;
    bool isPublic = false;
    bool isDirect = false;
    QStringList memberIds;
    QStringList tagIds;  // left out of the payload when empty
};

// The "conversation." and "thread." requests. Each operation is one request that waits up to the
// request time-out; failures are thrown as kinds of ApiException.
class ConversationRepository {
public:
    virtual ~ConversationRepository() = default;

    virtual QCoro::Task<QList<Conversation>> loadConversations(QString spaceId, QStringList types) = 0;
    virtual QCoro::Task<QList<DirectChat>> loadDirectChats(QString spaceId) = 0;
    virtual QCoro::Task<Conversation> createConversation(CreateConversationRequest request) = 0;
    virtual QCoro::Task<Conversation> updateConversation(QString conversationId, QString newName) = 0;
    virtual QCoro::Task<QList<DeletedConversation>> deleteConversation(QString conversationId) = 0;
    virtual QCoro::Task<QList<ConversationMember>> getConversationMembers(QString conversationId) = 0;
    virtual QCoro::Task<> manageConversationAccess(QString action, QString conversationId, QString subjectId,
                                                   QString subjectType) = 0;
    virtual QCoro::Task<ConversationSyncResult> syncConversations(QString spaceId, QString updatedSince, int limit) = 0;
    // The reply's payload as it came.
    virtual QCoro::Task<QJsonObject> getThread(QString threadId) = 0;
    virtual QCoro::Task<Conversation> createThread(QStringList memberIds, QString parentConversationId,
                                                   QString rootMessageId, std::optional<QString> title) = 0;
    virtual QCoro::Task<QList<ThreadInfo>> listThreads(QString filter, QString spaceId) = 0;
    // The reply's payload as it came (the pinned thread).
    virtual QCoro::Task<QJsonObject> pinThread(QString conversationId, QString threadId) = 0;
    virtual QCoro::Task<> unpinThread(QString threadId) = 0;
    virtual QCoro::Task<> updateThreadTitle(QString threadId, QString title) = 0;
};

} // namespace vintorra
