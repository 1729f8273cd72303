/*
 * Turns each conversation or thread operation into one typed WebSocket request and its reply into
 * records. An operation builds its payload with a helper, awaits `request`, which throws when the
 * reply carries an error text, and hands what is left to `readRecords`, `readConversation` or a
 * fallback on an empty object. Whatever is thrown on the way lands in the operation's own catch
 * block, where `rethrowWrapped` decides by type whether it passes or is logged and wrapped. The
 * operations share just the client, the config and the logger, so none depends on another having
 * run first.
 */
#include "data/repositories/conversation_repository_impl.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/websocket_client.h"

#include <QJsonArray>

namespace vintorra {

namespace {

const auto kPayload = QLatin1StringView("payload");

// Payloads are built outside coroutine bodies: GCC 12 rejects braced JSON initialisers inside them.
QJsonObject idPayload(const char *key, const QString &id) { return {{QLatin1String(key), id}}; }

// An empty `types` still goes out, as an empty array, so the key is present in the request either
// way.
QJsonObject listPayload(const QString &spaceId, const QStringList &types) {
    return {{"space_id", spaceId}, {"types", QJsonArray::fromStringList(types)}};
}

QJsonObject updatePayload(const QString &conversationId, const QString &newName) {
    return {{"conversation_id", conversationId}, {"new_name", newName}};
}

// All four parameters are strings, so a swapped pair would compile and send a wrong request; the
// order here is that of `manageConversationAccess`.
QJsonObject accessPayload(const QString &action, const QString &conversationId, const QString &subjectId,
                          const QString &subjectType) {
    return {{"conversation_id", conversationId}, {"action", action}, {"subject_type", subjectType}, {"subject_id", subjectId}};
}

QJsonObject syncPayload(const QString &spaceId, const QString &since, int limit) {
    return {{"space_id", spaceId}, {"updated_since", since}, {"limit", limit}};
}

// Without a title the key is still sent, with JSON null as its value. A title that is present but
// empty goes as an empty string, so the two cases stay distinct on the wire.
QJsonObject threadCreatePayload(const QStringList &memberIds, const QString &parentId, const QString &rootMessageId,
                                const std::optional<QString> &title) {
    return {{"parent_conversation_id", parentId},
            {"root_message_id", rootMessageId},
            {"title", title ? QJsonValue(*title) : QJsonValue()},
            {"member_ids", QJsonArray::fromStringList(memberIds)}};
}

// The offset is fixed at 0: a call asks for the first page only, and threads beyond `limit` are
// not requested by a second call.
QJsonObject threadListPayload(const QString &spaceId, const QString &filter, int limit) {
    return {{"space_id", spaceId}, {"filter", filter}, {"limit", limit}, {"offset", 0}};
}

// The thread id comes first here, while `pinThread` takes the conversation id first. Both are
// strings, so the compiler does not notice a mix-up.
QJsonObject pinPayload(const QString &threadId, const QString &conversationId) {
    return {{"thread_id", threadId}, {"conversation_id", conversationId}};
}

QJsonObject titlePayload(const QString &threadId, const QString &title) { return {{"thread_id", threadId}, {"title", title}}; }

// Every element of the list under `key` read as a record; an element that is not an object fails
// the whole reply. Absent or null gives an empty list.
template <typename Record>
QList<Record> readRecords(const std::optional<QJsonObject> &payload, const char *key) {
    QList<Record> out;
    // No payload at all reads as an empty list, not as a failure, unlike in `readConversation`.
    if (!payload) return out;
    const auto array = json::optArray(*payload, QLatin1StringView(key));
    if (!array) return out;
    out.reserve(array->size());
    for (const QJsonValue &element : *array) {
        // The error names the list and not the position: a bare number among the threads is
        // reported against "threads[]". One bad element discards the records already read, so a
        // caller gets the whole list or an exception.
        if (!element.isObject())
            throw json::JsonTypeError(QString::fromLatin1(key) + QStringLiteral("[]"), QStringLiteral("object"),
                                      json::kindName(element));
        out.append(Record::fromJson(element.toObject()));
    }
    return out;
}

// A created or changed conversation: the payload itself. No payload is an empty response; a record
// without an id is refused (it would become a blank row).
Conversation readConversation(const std::optional<QJsonObject> &payload, const QString &requestType) {
    // This is a kind of ApiException, so `rethrowWrapped` lets it through as it stands: the caller
    // sees "Empty response from conversation.create" without the operation's prefix and nothing is
    // logged here.
    if (!payload) throw UnknownApiException(QStringLiteral("Empty response from ") + requestType);
    Conversation conversation = Conversation::fromJson(*payload);
    // A plain runtime_error, not a kind of ApiException, so that `rethrowWrapped` logs it and puts
    // the operation text in front.
    if (conversation.id.isEmpty()) throw std::runtime_error("the reply names no conversation id");
    return conversation;
}

} // namespace

ConversationRepositoryImpl::ConversationRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger)
    : m_client(client), m_config(std::move(config)), m_logger(logger) {}

// The tests run from the general to the specific and each matches the exact text, case included.
// An error that none of them recognises ends as UnknownApiException with its text unchanged, so
// the function never returns.
void ConversationRepositoryImpl::throwMappedError(const QString &type, const QString &error) {
    if (error == QLatin1StringView("permission denied")) {
        // The keys must equal the type strings passed to `request`. A type that is not listed
        // falls through: "permission denied" for "conversation.list" becomes
        // UnknownApiException("permission denied"), not a PermissionException. The table is built
        // once, on the first such error.
        static const QHash<QString, QString> actions{{"conversation.create", "create"},
                                                     {"conversation.update", "update"},
                                                     {"conversation.delete", "delete"},
                                                     {"conversation.access.manage", "manage access"},
                                                     {"thread.pin", "pin thread"},
                                                     {"thread.unpin", "unpin thread"},
                                                     {"thread.update_title", "update thread title"}};
        if (const auto action = actions.constFind(type); action != actions.cend())
            throw PermissionException::insufficientPermissions(*action, QStringLiteral("conversation"));
    }
    if (type == QLatin1StringView("conversation.create") && error == QLatin1StringView("tag does not belong to the specified space"))
        throw ValidationException(QStringLiteral("Selected tag does not belong to this space"));
    // Gives a stale sync a type of its own, so that the caller of `syncConversations` can tell it
    // from other failures. The same text on another request type stays an unknown error.
    if (type == QLatin1StringView("conversation.sync") && error == QLatin1StringView("stale_sync")) throw StaleSyncException();
    throw UnknownApiException(error);
}

// The member list is sent even when it is empty, but the tag list is left out altogether when
// there are no tags.
QJsonObject ConversationRepositoryImpl::createPayload(const CreateConversationRequest &r) {
    QJsonObject payload{{"space_id", r.spaceId},
                        {"name", r.name},
                        {"type", conversationTypeName(r.type)},
                        {"is_public", r.isPublic},
                        {"is_direct", r.isDirect},
                        {"member_ids", QJsonArray::fromStringList(r.memberIds)}};
    if (!r.tagIds.isEmpty()) payload.insert("tag_ids", QJsonArray::fromStringList(r.tagIds));
    return payload;
}

// Rethrowing the stored exception lets the handlers sort it by its real type. Both branches throw,
// which is why the coroutines that call this from their catch blocks need no co_return after it.
void ConversationRepositoryImpl::rethrowWrapped(const QString &operation, std::exception_ptr failure) const {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &) {
        // A bare throw keeps the derived type, for instance PermissionException; throwing a copy
        // of the caught base would cut it down to ApiException.
        throw;
    } catch (...) {
        // The same text goes to the log and into the new exception, so a message shown to a user
        // can be found in the log.
        const QString text = operation + currentErrorText(std::current_exception());
        m_logger.logError(text);
        throw UnknownApiException(text);
    }
}

// Both parameters are taken by value because a coroutine keeps its parameters in its frame: `type`
// is needed after the wait, when a caller's temporary would be gone if only a reference had been
// kept.
QCoro::Task<std::optional<QJsonObject>> ConversationRepositoryImpl::request(QString type, QJsonObject payload) {
    const QJsonObject reply = co_await m_client.send(type, std::move(payload), m_config.requestTimeout);
    std::optional<QJsonObject> body = json::optObject(reply, kPayload);
    if (body) {
        // An empty error text counts as success. A non-empty one throws here, inside the caller's
        // try block, before any record is read from the body.
        const QString error = json::stringOr(*body, QLatin1StringView("error"));
        if (!error.isEmpty()) throwMappedError(type, error);
    }
    co_return body;
}

QCoro::Task<QList<Conversation>> ConversationRepositoryImpl::loadConversations(QString spaceId, QStringList types) {
    // Built before the try block because the handler needs it too.
    const QString op = QStringLiteral("Failed to load conversations: ");
    try {
        const auto payload = co_await request(QStringLiteral("conversation.list"), listPayload(spaceId, types));
        co_return readRecords<Conversation>(payload, "conversations");
    } catch (...) {
        rethrowWrapped(op, std::current_exception());
    }
}

// The records come from the "chats" list here, not from "conversations" as in `loadConversations`.
QCoro::Task<QList<DirectChat>> ConversationRepositoryImpl::loadDirectChats(QString spaceId) {
    const QString op = QStringLiteral("Failed to load direct chats: ");
    try {
        const auto payload =
            co_await request(QStringLiteral("conversation.direct_list"), idPayload("space_id", spaceId));
        co_return readRecords<DirectChat>(payload, "chats");
    } catch (...) {
        rethrowWrapped(op, std::current_exception());
    }
}

QCoro::Task<Conversation> ConversationRepositoryImpl::createConversation(CreateConversationRequest r) {
    const QString op = QStringLiteral("Failed to create conversation: ");
    try {
        // Kept in a local because it is used twice: to send the request, and by `readConversation`
        // to name it when the reply is empty.
        const QString type = QStringLiteral("conversation.create");
        const auto payload = co_await request(type, createPayload(r));
        co_return readConversation(payload, type);
    } catch (...) {
        rethrowWrapped(op, std::current_exception());
    }
}

QCoro::Task<Conversation> ConversationRepositoryImpl::updateConversation(QString conversationId, QString newName) {
    const QString op = QStringLiteral("Failed to update conversation: ");
    try {
        const QString type = QStringLiteral("conversation.update");
        const auto payload = co_await request(type, updatePayload(conversationId, newName));
        // The result is built from the reply and not from `newName`, so a caller gets the name the
        // service recorded.
        co_return readConversation(payload, type);
    } catch (...) {
        rethrowWrapped(op, std::current_exception());
    }
}

QCoro::Task<QList<DeletedConversation>> ConversationRepositoryImpl::deleteConversation(QString conversationId) {
    const QString op = QStringLiteral("Failed to delete conversation: ");
    try {
        const auto payload =
            co_await request(QStringLiteral("conversation.delete"), idPayload("conversation_id", conversationId));
        // One deletion may report several records. A reply without the list gives an empty result
        // and still counts as a success.
        co_return readRecords<DeletedConversation>(payload, "deleted_conversations");
    } catch (...) {
        rethrowWrapped(op, std::current_exception());
    }
}

QCoro::Task<QList<ConversationMember>> ConversationRepositoryImpl::getConversationMembers(QString conversationId) {
    const QString op = QStringLiteral("Failed to load conversation members: ");
    try {
        const auto payload =
            co_await request(QStringLiteral("conversation.members"), idPayload("conversation_id", conversationId));
        co_return readRecords<ConversationMember>(payload, "members");
    } catch (...) {
        rethrowWrapped(op, std::current_exception());
    }
}

// Success means only that no error came back: the reply's payload is dropped, so a caller who
// needs the new state has to ask for it separately.
QCoro::Task<> ConversationRepositoryImpl::manageConversationAccess(QString action, QString conversationId,
                                                                   QString subjectId, QString subjectType) {
    const QString op = QStringLiteral("Failed to manage conversation access: ");
    try {
        co_await request(QStringLiteral("conversation.access.manage"),
                         accessPayload(action, conversationId, subjectId, subjectType));
    } catch (...) {
        rethrowWrapped(op, std::current_exception());
    }
}

QCoro::Task<ConversationSyncResult> ConversationRepositoryImpl::syncConversations(QString spaceId, QString updatedSince,
                                                                                 int limit) {
    const QString op = QStringLiteral("Failed to sync conversations: ");
    try {
        const auto payload =
            co_await request(QStringLiteral("conversation.sync"), syncPayload(spaceId, updatedSince, limit));
        // Without a payload the result is read from an empty object, so
        // `ConversationSyncResult::fromJson` decides what an empty reply means.
        co_return ConversationSyncResult::fromJson(payload.value_or(QJsonObject{}));
    } catch (...) {
        rethrowWrapped(op, std::current_exception());
    }
}

QCoro::Task<QJsonObject> ConversationRepositoryImpl::getThread(QString threadId) {
    const QString op = QStringLiteral("Failed to get thread: ");
    try {
        const auto payload = co_await request(QStringLiteral("thread.get"), idPayload("thread_id", threadId));
        // The payload is returned unread, for the caller to interpret. A missing payload becomes
        // an empty object, so the two look the same to the caller.
        co_return payload.value_or(QJsonObject{});
    } catch (...) {
        rethrowWrapped(op, std::current_exception());
    }
}

QCoro::Task<Conversation> ConversationRepositoryImpl::createThread(QStringList memberIds, QString parentConversationId,
                                                                   QString rootMessageId, std::optional<QString> title) {
    const QString op = QStringLiteral("Failed to create thread: ");
    try {
        const QString type = QStringLiteral("thread.create");
        const auto payload =
            co_await request(type, threadCreatePayload(memberIds, parentConversationId, rootMessageId, title));
        // Unlike `getThread`, this insists on a record with an id, since the caller goes on to use
        // the new thread.
        co_return readConversation(payload, type);
    } catch (...) {
        rethrowWrapped(op, std::current_exception());
    }
}

// The filter comes before the space id here, the reverse of `threadListPayload`. The page size is
// the class constant of 100 and cannot be chosen by the caller.
QCoro::Task<QList<ThreadInfo>> ConversationRepositoryImpl::listThreads(QString filter, QString spaceId) {
    const QString op = QStringLiteral("Failed to list threads: ");
    try {
        const auto payload =
            co_await request(QStringLiteral("thread.list"), threadListPayload(spaceId, filter, kThreadListLimit));
        co_return readRecords<ThreadInfo>(payload, "threads");
    } catch (...) {
        rethrowWrapped(op, std::current_exception());
    }
}

QCoro::Task<QJsonObject> ConversationRepositoryImpl::pinThread(QString conversationId, QString threadId) {
    const QString op = QStringLiteral("Failed to pin thread: ");
    try {
        // The arguments change places on purpose, to fit the order of `pinPayload`.
        const auto payload = co_await request(QStringLiteral("thread.pin"), pinPayload(threadId, conversationId));
        co_return payload.value_or(QJsonObject{});
    } catch (...) {
        rethrowWrapped(op, std::current_exception());
    }
}

QCoro::Task<> ConversationRepositoryImpl::unpinThread(QString threadId) {
    const QString op = QStringLiteral("Failed to unpin thread: ");
    try {
        // The thread id alone is sent, whereas pinning also names the conversation.
        co_await request(QStringLiteral("thread.unpin"), idPayload("thread_id", threadId));
    } catch (...) {
        rethrowWrapped(op, std::current_exception());
    }
}

QCoro::Task<> ConversationRepositoryImpl::updateThreadTitle(QString threadId, QString title) {
    const QString op = QStringLiteral("Failed to update thread title: ");
    try {
        // An empty title is sent as it is; nothing here refuses it.
        co_await request(QStringLiteral("thread.update_title"), titlePayload(threadId, title));
    } catch (...) {
        rethrowWrapped(op, std::current_exception());
    }
}

} // namespace vintorra
