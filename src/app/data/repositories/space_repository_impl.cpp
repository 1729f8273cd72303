/*
 * Sends the space, member and tag requests over the WebSocket client and turns the replies into
 * domain records. Each call builds its JSON, awaits the reply, unwraps "payload", checks its
 * "error" text and then parses the rest. Tag calls share sendTagRequest for the steps up to the
 * error check and parse the returned body themselves. Failures end in rethrowUnexpected, which
 * lets an ApiException through and wraps the rest with a prefix; loadSpaces has its own handling,
 * built on readSpaceListError.
 */
#include "data/repositories/space_repository_impl.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/repositories/space_list_error.h"
#include "domain/entities/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vintorra {

namespace {

const auto kSpacePayload = QLatin1StringView("payload");

// The reply's "payload" as an object; none when it is absent or null. Another kind fails.
std::optional<QJsonObject> spacePayloadOf(const QJsonObject &reply) { return json::optObject(reply, kSpacePayload); }

// Built outside coroutine bodies: GCC 12 rejects braced JSON initialisers inside a co_await.
QJsonObject spaceIdRequest(const QString &spaceId) { return {{"space_id", spaceId}}; }

// Empty means no error. The text is not trimmed here, and an "error" that is not text fails
// instead of being ignored.
QString spaceNonEmptyError(const QJsonObject &payload) { return json::stringOr(payload, QLatin1StringView("error")); }

// Reads every element of a list as an object record; a non-object element is an unreadable reply.
template <typename Record>
QList<Record> readRecords(const QJsonObject &payload, QLatin1StringView key) {
    // A missing list gives an empty result, but one bad element fails the whole list, so callers
    // never get a partial one.
    QList<Record> out;
    const auto array = json::optArray(payload, key);
    if (!array) return out;
    out.reserve(array->size());
    for (const QJsonValue &element : *array) {
        // The error names the list and not the position: a number inside "members" is reported as
        // "members[]", expected "object".
        if (!element.isObject())
            throw json::JsonTypeError(QString(key) + QStringLiteral("[]"), QStringLiteral("object"), json::kindName(element));
        out.append(Record::fromJson(element.toObject()));
    }
    return out;
}

// Matches the service's text exactly, including case. Text that is not listed goes out unchanged
// as an UnknownApiException, so a rewording by the service loses the friendlier message but not
// the error.
[[noreturn]] void throwUpdateError(const QString &error) {
    if (error == QLatin1StringView("space not found")) throw UnknownApiException(QStringLiteral("Space not found"));
    if (error == QLatin1StringView("permission denied"))
        throw PermissionException(QStringLiteral("Only space owner can perform this action"), QStringLiteral("not_owner"));
    if (error == QLatin1StringView("slug already exists"))
        throw ValidationException(QStringLiteral("This slug is already taken by another space"));
    if (error == QLatin1StringView("invalid slug format"))
        throw ValidationException(QStringLiteral("Invalid slug format. Use only lowercase letters, numbers, and underscores"));
    throw UnknownApiException(error);
}

// For the tag requests that only read; sendTagRequest picks throwTagManageError when its `manage`
// flag is set.
[[noreturn]] void throwTagsError(const QString &error) {
    if (error == QLatin1StringView("space_id is required")) throw ValidationException(QStringLiteral("space_id is required"));
    if (error == QLatin1StringView("space not found")) throw UnknownApiException(QStringLiteral("Space not found"));
    if (error == QLatin1StringView("permission denied"))
        throw PermissionException::insufficientPermissions(QStringLiteral("manage tags"), QStringLiteral("space"));
    throw UnknownApiException(error);
}

[[noreturn]] void throwTagManageError(const QString &error) {
    if (error == QLatin1StringView("permission denied"))
        throw PermissionException::insufficientPermissions(QStringLiteral("manage tags"), QStringLiteral("space"));
    // Whole-text matches only: "invalid tag color" becomes "Invalid tag color format. Use
    // #RRGGBB", while a longer variant of it falls through to UnknownApiException. "space not
    // found" has no entry here, so a manage request reports it in the service's own words.
    static const QList<std::pair<QLatin1StringView, QString>> validation = {
        {QLatin1StringView("invalid action"), QStringLiteral("Invalid tag action")},
        {QLatin1StringView("tag does not belong to the specified space"),
         QStringLiteral("Selected tag does not belong to this space")},
        {QLatin1StringView("target user is not a member of this space"),
         QStringLiteral("One or more selected users are not members of this space")},
        {QLatin1StringView("tag limit exceeded"), QStringLiteral("Tag limit exceeded for this space")},
        {QLatin1StringView("tag name is too long"), QStringLiteral("Tag name is too long")},
        {QLatin1StringView("tag with this name already exists"), QStringLiteral("Tag with this name already exists")},
        {QLatin1StringView("too many permissions for tag"), QStringLiteral("Too many permissions selected for tag")},
        {QLatin1StringView("too many target users"), QStringLiteral("Too many target users in one request")},
        {QLatin1StringView("invalid tag color"), QStringLiteral("Invalid tag color format. Use #RRGGBB")},
    };
    for (const auto &[wire, text] : validation)
        if (error == wire) throw ValidationException(text);
    throw UnknownApiException(error);
}

// Used both when sending and when parsing, so the two stages of one request fail with the same
// prefix. The last line is the fallback for every other type, so a new tag request needs its own
// case or it will read as a manage failure.
QString tagFailurePrefix(const QString &type) {
    if (type == QLatin1StringView("space.tags.list")) return QStringLiteral("Failed to get space tags: ");
    if (type == QLatin1StringView("space.tags.assignments")) return QStringLiteral("Failed to get tag assignments: ");
    if (type == QLatin1StringView("space.permissions.catalog")) return QStringLiteral("Failed to get permissions catalog: ");
    return QStringLiteral("Failed to manage space tag: ");
}

// Wraps a failure that is not already an ApiException as "<prefix><text>", logged at error level.
[[noreturn]] void rethrowUnexpected(const ApiLogger &logger, const QString &prefix, std::exception_ptr failure) {
    // Rethrowing is how the stored exception's type is examined. The pointer must not be null,
    // which holds because callers get here only after their catch block has filled it.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &) {
        // Keeps the original type and text, so errors already mapped from the reply get no prefix;
        // they are not logged here either.
        throw;
    } catch (...) {
        const QString text = prefix + currentErrorText(std::current_exception());
        logger.logError(text);
        throw UnknownApiException(text);
    }
}

} // namespace

// The client and the logger are held by reference and must outlive this object. The object in turn
// must outlive its pending tasks, because the coroutines use its members again after they resume.
SpaceRepositoryImpl::SpaceRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger)
    : m_client(client), m_config(std::move(config)), m_logger(logger) {}

QCoro::Task<QList<Space>> SpaceRepositoryImpl::loadSpaces() {
    try {
        const QJsonObject reply =
            co_await m_client.send(QString::fromUtf8("space.list"), std::nullopt, m_config.requestTimeout);
        // A reply without a payload is an empty list; a payload that is there but null says nothing
        // of the user's spaces, and must not read as "you have none" (which offers to create one).
        if (reply.value(kSpacePayload).isNull())
            throw json::JsonTypeError(QString(kSpacePayload), QStringLiteral("object"), QStringLiteral("null"));
        // None now means a missing key: value() returns Undefined for that, whose isNull() is
        // false. So a reply of {} gets here and counts as empty, while {"payload": null} has
        // already thrown.
        const auto payload = spacePayloadOf(reply);
        m_logger.debug(QString::fromUtf8("=== SPACE.LIST RESPONSE (full) ==="));
        if (!payload) {
            m_logger.debug(QString::fromUtf8("Spaces count: 0"));
            co_return QList<Space>{};
        }
        // Must come before the list is read: an error payload without "spaces" would otherwise
        // pass as an empty list.
        if (auto failure = readSpaceListError(*payload)) {
            // Logged here because the ApiException handler below rethrows without logging.
            m_logger.logError(QString::fromUtf8("space.list backend error"), failure->exception.get(), failure->logContext);
            // Goes through raise() because throwing the dereferenced pointer would use its static
            // type, ApiException, and callers could no longer catch a NetworkException.
            failure->exception->raise();
        }
        QList<Space> spaces = readRecords<Space>(*payload, QLatin1StringView("spaces"));
        m_logger.debug(QString::fromUtf8("Spaces count: %1").arg(spaces.size()));
        co_return spaces;
    } catch (const ApiException &) {
        throw;
    } catch (const std::exception &e) {
        const QString text = errorText(e);
        // Covers failures that did not come as an error payload, such as one thrown while sending.
        // Text naming a refused connection becomes a NetworkException, so callers see the same
        // type as for an outage reported by the backend.
        if (looksLikeConnectionRefused(text)) {
            const NetworkException failure = NetworkException::fromError(text);
            m_logger.logError(QString::fromUtf8("Failed to load spaces"), &failure, QJsonObject{{"source", "space.list"}});
            throw failure;
        }
        const UnknownApiException failure(QString::fromUtf8("Failed to load spaces: ") + text, ErrorDetails{{}, text, {}});
        m_logger.logError(QString::fromUtf8("Failed to load spaces"), &failure, QJsonObject{{"source", "space.list"}});
        throw failure;
    }
}

// Arguments are taken by value so that the coroutine frame owns them; references could dangle once
// the call is suspended at co_await.
QCoro::Task<Space> SpaceRepositoryImpl::createSpace(QString name, QString description) {
    QJsonObject request;
    request.insert(QLatin1StringView("name"), name);
    request.insert(QLatin1StringView("description"), description);
    std::exception_ptr failure;
    try {
        const QJsonObject reply = co_await m_client.send(QString::fromUtf8("space.create"), request, m_config.requestTimeout);
        // A missing or null payload becomes an empty object, which carries no error, so it is the
        // validity check further down that turns it away.
        const QJsonObject payload = spacePayloadOf(reply).value_or(QJsonObject{});
        if (const QString error = spaceNonEmptyError(payload); !error.isEmpty()) throw UnknownApiException(error);
        Space space = Space::fromJson(payload);
        // A reply without a record must not pass as a blank space that then gets selected.
        if (!space.isValid()) throw std::runtime_error("the reply carries no space id");
        co_return space;
    } catch (...) {
        failure = std::current_exception();
    }
    // Being [[noreturn]], this call also keeps the coroutine from running off its end without a
    // value.
    rethrowUnexpected(m_logger, QString::fromUtf8("Failed to create space: "), failure);
}

QCoro::Task<Space> SpaceRepositoryImpl::updateSpace(SpaceUpdate update) {
    QJsonObject request{{"space_id", update.spaceId}};
    // Fields that are not set are left out of the request, while one set to empty text is sent as
    // "".
    if (update.name) request.insert("name", *update.name);
    if (update.slug) request.insert("slug", *update.slug);
    if (update.description) request.insert("description", *update.description);
    // Clearing wins over a new id and is sent as an empty "avatar_file_id". An empty id without
    // clearAvatar leaves the key out, so it cannot clear the avatar by accident.
    if (update.clearAvatar)
        request.insert("avatar_file_id", QString());
    else if (update.avatarFileId && !update.avatarFileId->isEmpty())
        request.insert("avatar_file_id", *update.avatarFileId);

    std::exception_ptr failure;
    try {
        const QJsonObject reply = co_await m_client.send(QString::fromUtf8("space.update"), request, m_config.requestTimeout);
        const QJsonObject payload = spacePayloadOf(reply).value_or(QJsonObject{});
        if (const QString error = spaceNonEmptyError(payload); !error.isEmpty()) throwUpdateError(error);
        // The record sits under "space" here, whereas the payload of space.create is itself the
        // record.
        Space space = Space::fromJson(json::objectOr(payload, QLatin1StringView("space")));
        if (!space.isValid()) throw std::runtime_error("the reply carries no space id");
        co_return space;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowUnexpected(m_logger, QString::fromUtf8("Failed to update space: "), failure);
}

QCoro::Task<QList<SpaceMember>> SpaceRepositoryImpl::getSpaceMembers(SpaceMembersQuery query) {
    QJsonObject request{{"space_id", query.spaceId}, {"limit", query.limit}};
    // The filter and the cursor are never sent together: a non-empty filter wins and afterUserId
    // is dropped. An empty filter list counts as no filter and lets the cursor through.
    if (query.filterUserIds && !query.filterUserIds->isEmpty())
        request.insert("filter_user_ids", QJsonArray::fromStringList(*query.filterUserIds));
    else if (query.afterUserId && !query.afterUserId->isEmpty())
        request.insert("after_user_id", *query.afterUserId);
    // "  ann " is sent as "ann", and a query of nothing but spaces is left out.
    if (query.searchQuery && !query.searchQuery->trimmed().isEmpty())
        request.insert("search_query", query.searchQuery->trimmed());

    std::exception_ptr failure;
    try {
        const QJsonObject reply = co_await m_client.send(QString::fromUtf8("space.members"), request, m_config.requestTimeout);
        const QJsonObject payload = spacePayloadOf(reply).value_or(QJsonObject{});
        if (const QString error = spaceNonEmptyError(payload); !error.isEmpty()) throw UnknownApiException(error);
        co_return readRecords<SpaceMember>(payload, QLatin1StringView("members"));
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowUnexpected(m_logger, QString::fromUtf8("Failed to get space members: "), failure);
}

QCoro::Task<QJsonObject> SpaceRepositoryImpl::sendTagRequest(QString type, QJsonObject payload, bool manage) {
    const QString prefix = tagFailurePrefix(type);
    std::exception_ptr failure;
    try {
        const QJsonObject reply = co_await m_client.send(type, payload, m_config.requestTimeout);
        const QJsonObject body = spacePayloadOf(reply).value_or(QJsonObject{});
        if (const QString error = spaceNonEmptyError(body); !error.isEmpty()) {
            // Both functions throw on every path, so a body that carries an error never reaches
            // the co_return.
            if (manage) throwTagManageError(error);
            throwTagsError(error);
        }
        co_return body;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowUnexpected(m_logger, prefix, failure);
}

QCoro::Task<SpaceTagsData> SpaceRepositoryImpl::getSpaceTags(QString spaceId) {
    const QString type = QString::fromUtf8("space.tags.list");
    // Awaited outside the try block because sendTagRequest has already mapped its failures; what
    // follows only has to wrap failures of parsing.
    const QJsonObject body = co_await sendTagRequest(type, spaceIdRequest(spaceId), false);
    std::exception_ptr failure;
    try {
        SpaceTagsData data;
        for (const QJsonObject &tag : json::objectElements(body, QLatin1StringView("tags")))
            data.tags.append(SpaceTag::fromJson(tag));
        data.canManageTags = json::boolOr(body, QLatin1StringView("can_manage_tags"));
        co_return data;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowUnexpected(m_logger, tagFailurePrefix(type), failure);
}

QCoro::Task<SpaceTagAssignmentsData> SpaceRepositoryImpl::getSpaceTagAssignments(QString spaceId,
                                                                                 std::optional<QStringList> memberUserIds) {
    const QString type = QString::fromUtf8("space.tags.assignments");
    QJsonObject request{{"space_id", spaceId}};
    // An empty list is treated like no list at all: the key is left out and no empty array is
    // sent.
    if (memberUserIds && !memberUserIds->isEmpty())
        request.insert("member_user_ids", QJsonArray::fromStringList(*memberUserIds));
    const QJsonObject body = co_await sendTagRequest(type, request, false);
    std::exception_ptr failure;
    try {
        SpaceTagAssignmentsData data;
        for (const QJsonObject &assignment : json::objectElements(body, QLatin1StringView("assignments")))
            data.assignments.append(SpaceTagAssignment::fromJson(assignment));
        data.canManageTags = json::boolOr(body, QLatin1StringView("can_manage_tags"));
        co_return data;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowUnexpected(m_logger, tagFailurePrefix(type), failure);
}

QCoro::Task<SpacePermissionsCatalog> SpaceRepositoryImpl::getSpacePermissionsCatalog(QString spaceId) {
    const QString type = QString::fromUtf8("space.permissions.catalog");
    const QJsonObject body = co_await sendTagRequest(type, spaceIdRequest(spaceId), false);
    std::exception_ptr failure;
    try {
        // Parsed inside the try block so that a body of the wrong shape is reported with the
        // catalog prefix.
        co_return SpacePermissionsCatalog::fromJson(body);
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowUnexpected(m_logger, tagFailurePrefix(type), failure);
}

QJsonObject SpaceRepositoryImpl::tagManagePayload(const QString &spaceId, const SpaceTagManageRequest &request) {
    QJsonObject payload{{"space_id", spaceId}, {"action", wireText(request.action)}};
    QJsonObject tag;
    // An empty id is dropped, but the fields below are sent whenever they are set. An empty
    // permissions list therefore goes out as [], which differs from leaving the permissions unset.
    if (request.tagId && !request.tagId->isEmpty()) tag.insert("id", *request.tagId);
    if (request.name) tag.insert("name", *request.name);
    if (request.permissions) tag.insert("permissions", QJsonArray::fromStringList(*request.permissions));
    if (request.isMentionable) tag.insert("is_mentionable", *request.isMentionable);
    // An update sends an empty colour or icon to clear it; a create leaves empty ones out.
    const bool isUpdate = request.action == SpaceTagAction::update;
    // With colour "", an update sends "color": "" and a create sends no "color" key. An unset
    // colour is left out in both cases.
    if (request.color && (isUpdate || !request.color->isEmpty())) tag.insert("color", *request.color);
    if (request.icon && (isUpdate || !request.icon->isEmpty())) tag.insert("icon", *request.icon);
    // A request that sets none of the tag fields, such as one with just target users, has no "tag"
    // key.
    if (!tag.isEmpty()) payload.insert("tag", tag);
    // Ids of "u1" and "" are sent as ["u1"]; if nothing is left after dropping the empty ones, the
    // key is omitted.
    if (request.targetUserIds) {
        QJsonArray targets;
        for (const QString &id : *request.targetUserIds)
            if (!id.isEmpty()) targets.append(id);
        if (!targets.isEmpty()) payload.insert("target_user_ids", targets);
    }
    return payload;
}

QCoro::Task<std::optional<SpaceTag>> SpaceRepositoryImpl::manageSpaceTag(QString spaceId, SpaceTagManageRequest request) {
    const QString type = QString::fromUtf8("space.tag.manage");
    const QJsonObject body = co_await sendTagRequest(type, tagManagePayload(spaceId, request), true);
    std::exception_ptr failure;
    try {
        const QJsonValue tag = body.value(QLatin1StringView("tag"));
        // A successful reply need not carry a tag: a missing, null or non-object "tag" gives none
        // and is not an error.
        if (!tag.isObject()) co_return std::nullopt;
        co_return SpaceTag::fromJson(tag.toObject());
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowUnexpected(m_logger, tagFailurePrefix(type), failure);
}

} // namespace vintorra
