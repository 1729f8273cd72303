#pragma once

#include "core/config/api_config.h"
#include "domain/repositories/conversation_repository.h"

namespace vintorra {

class ApiLogger;
class WebSocketClient;

// The conversation and thread requests over the WebSocket client. Keeps no state.
//
// A reply's "payload" holding a non-empty "error" is mapped by `mapError`; a reply or record of the
// wrong shape is logged and fails as UnknownApiException "<operation text><failure>"; kinds of
// ApiException (the transport's, the mapped errors) pass unchanged. A created or renamed
// conversation, or a created thread, whose record carries no id fails: an id-less record would be
// listed, selected or opened as a blank row.
class ConversationRepositoryImpl : public ConversationRepository {
public:
    static constexpr int kSyncLimit = 200;
    static constexpr int kThreadListLimit = 100;

    ConversationRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger);

    QCoro::Task<QList<Conversation>> loadConversations(QString spaceId, QStringList types) override;
    QCoro::Task<QList<DirectChat>> loadDirectChats(QString spaceId) override;
    QCoro::Task<Conversation> createConversation(CreateConversationRequest request) override;
    QCoro::Task<Conversation> updateConversation(QString conversationId, QString newName) override;
    QCoro::Task<QList<DeletedConversation>> deleteConversation(QString conversationId) override;
    QCoro::Task<QList<ConversationMember>> getConversationMembers(QString conversationId) override;
    QCoro::Task<> manageConversationAccess(QString action, QString conversationId, QString subjectId,
                                           QString subjectType) override;
    QCoro::Task<ConversationSyncResult> syncConversations(QString spaceId, QString updatedSince, int limit) override;
    QCoro::Task<QJsonObject> getThread(QString threadId) override;
    QCoro::Task<Conversation> createThread(QStringList memberIds, QString parentConversationId, QString rootMessageId,
                                           std::optional<QString> title) override;
    QCoro::Task<QList<ThreadInfo>> listThreads(QString filter, QString spaceId) override;
    QCoro::Task<QJsonObject> pinThread(QString conversationId, QString threadId) override;
    QCoro::Task<> unpinThread(QString threadId) override;
    QCoro::Task<> updateThreadTitle(QString threadId, QString title) override;

    // The failure a reply's "error" text stands for, for a request of this type.
    [[noreturn]] static void throwMappedError(const QString &requestType, const QString &error);
    static QJsonObject createPayload(const CreateConversationRequest &request);

private:
    // Sends, takes the reply's payload (none when absent or null) and throws a mapped "error".
    QCoro::Task<std::optional<QJsonObject>> request(QString type, QJsonObject payload);
    // Kinds of ApiException pass; anything else is logged and wrapped as "<operation><failure>".
    [[noreturn]] void rethrowWrapped(const QString &operation, std::exception_ptr failure) const;

    WebSocketClient &m_client;
    ApiConfig m_config;
    const ApiLogger &m_logger;
};

} // namespace vintorra
