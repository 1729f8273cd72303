/*
 * Carries out member invitations, invite links and join requests as WebSocket commands. Link and
 * join-request operations send through sendLinkRequest, which maps the service's error texts to
 * typed exceptions, and then parse the body inside readReply. Pending invitations and member
 * invitations send directly because they map errors by rules of their own, and the preview is left
 * to InvitePreviewRequest. Outside the preview, failures end in raiseUnexpectedInvite, which lets
 * an ApiException through and logs and wraps the rest.
 */
#include "data/repositories/space_invite_repository_impl.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/repositories/invite_preview_request.h"
#include "domain/entities/json_text.h"

#include <QJsonArray>

namespace vintorra {

namespace {

// Shared by the reply helpers so that the direct calls and sendLinkRequest unwrap the same key.
const auto kInvitePayloadKey = QLatin1StringView("payload");

// The reply's payload object (empty when absent or null); another kind fails.
QJsonObject invitePayloadOf(const QJsonObject &reply) {
    return json::optObject(reply, kInvitePayloadKey).value_or(QJsonObject{});
}

// The reply's "error": empty when absent; another kind than text fails.
QString inviteErrorOf(const QJsonObject &payload) { return json::stringOr(payload, QLatin1StringView("error")); }

// Rethrows the stored exception to sort it by type. An ApiException goes on unchanged and
// unlogged, so a mapped permission or validation error keeps its type. Another exception is logged
// and replaced by UnknownApiException with the failure prefix before its text. The pointer must
// not be null, as rethrowing a null exception_ptr is undefined.
[[noreturn]] void raiseUnexpectedInvite(const ApiLogger &logger, const QString &failure, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        const QString text = failure + currentErrorText(std::current_exception());
        logger.logError(text);
        throw UnknownApiException(text);
    }
}

// Maps the errors of space.invite by exact, case-sensitive text; a text that matches none of them
// is thrown as UnknownApiException with its wording kept. Several messages are Russian texts that
// replace the service's English ones.
[[noreturn]] void throwInviteMemberError(const QString &error) {
    if (error == QLatin1StringView("email verification required"))
        throw ValidationException(QStringLiteral("Для приглашения участников необходимо подтвердить email"));
    if (error == QLatin1StringView("permission denied"))
        throw PermissionException::insufficientPermissions(QStringLiteral("invite member"), QStringLiteral("space"));
    // The limits 250 and 150 are fixed parts of these messages and are not read from the reply, so
    // they must be edited by hand if the service's limits change. No retry time is passed on.
    if (error == QLatin1StringView("daily invite limit exceeded"))
        throw RateLimitException(QStringLiteral("Превышен дневной лимит приглашений (250)"), std::nullopt, std::nullopt);
    if (error == QLatin1StringView("daily email limit exceeded"))
        throw RateLimitException(QStringLiteral("Превышен дневной лимит email приглашений (150)"), std::nullopt, std::nullopt);
    if (error == QLatin1StringView("already member"))
        throw ValidationException(QStringLiteral("Пользователь уже является участником этого пространства"));
    if (error == QLatin1StringView("already invited"))
        throw ValidationException(QStringLiteral("Пользователь уже приглашен в это пространство"));
    throw UnknownApiException(error);
}

// Builds the address of one link. The update call starts from this object and adds the changed
// fields to it.
QJsonObject linkIdRequest(const QString &spaceId, const QString &linkId) {
    return {{"space_id", spaceId}, {"link_id", linkId}};
}

QJsonObject requestIdRequest(const QString &spaceId, const QString &requestId) {
    return {{"space_id", spaceId}, {"request_id", requestId}};
}

QJsonObject tokenRequest(const QString &token) { return {{"token", token}}; }

// The nested record of a reply, when the reply carries one as an object.
std::optional<QJsonObject> replyRecord(const QJsonObject &payload, QLatin1StringView key) {
    const QJsonValue value = payload.value(key);
    // A missing key, null or a value of another kind gives nullopt rather than an error. This is
    // more lenient than invitePayloadOf, which fails on a payload of the wrong kind.
    if (!value.isObject()) return std::nullopt;
    return value.toObject();
}

} // namespace

// The config is moved into the repository, while the client, logger and clock are references that
// must stay alive until pending calls have finished.
SpaceInviteRepositoryImpl::SpaceInviteRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger,
                                                     Clock &clock)
    : m_client(client), m_config(std::move(config)), m_logger(logger), m_clock(clock) {}

// Throws on every path; the text picks the exception type by exact match. The phrase is used only
// for permission errors, where it names the refused action: "unauthorized" with "revoke invite
// link" becomes an insufficient-permissions error about that action on a space. The other types
// carry the service's text unchanged.
void SpaceInviteRepositoryImpl::throwInviteLinkError(const QString &error, const QString &phrase) {
    static const QStringList permission = {"insufficient permissions", "permission denied", "unauthorized"};
    static const QStringList validation = {
        "label_too_long",     "max_uses_negative",  "max_uses_too_high", "too_many_tags",
        "invalid_tag_id",     "approval_not_required", "approval_required", "already_decided",
        "not_owner",          "reason_too_long",    "bulk_too_large",    "space_id is required",
        "allow is required",  "allow must be a boolean", "link_revoked", "link_expired",
        "link_exhausted",     "pending_limit_exceeded"};
    if (permission.contains(error)) throw PermissionException::insufficientPermissions(phrase, QStringLiteral("space"));
    if (error == QLatin1StringView("rate limit exceeded")) throw RateLimitException(error, std::nullopt, std::nullopt);
    if (validation.contains(error)) throw ValidationException(error);
    // "link_not_found", "link_disabled", "feature_disabled", "request_not_found", … and every text
    // not named above: an unknown failure that keeps the service's text.
    throw UnknownApiException(error);
}

// Gives parsing the same failure treatment as sending. It is needed because sendLinkRequest has
// already returned when the body is read, so its own try block no longer covers a field of the
// wrong kind. The callback runs before this returns, so callers may capture their locals by
// reference.
template <typename T>
T SpaceInviteRepositoryImpl::readReply(const QString &failure, const std::function<T()> &read) const {
    try {
        return read();
    } catch (...) {
        raiseUnexpectedInvite(m_logger, failure, std::current_exception());
    }
}

// The shared path of the link and join-request commands: send, unwrap, test for an error text,
// return the body. The phrase goes to the error mapping, and the failure prefix is used when
// something other than an ApiException is thrown.
QCoro::Task<QJsonObject> SpaceInviteRepositoryImpl::sendLinkRequest(QString type, QJsonObject payload, QString phrase,
                                                                    QString failure) {
    std::exception_ptr error;
    try {
        const QJsonObject reply = co_await m_client.send(type, payload, m_config.requestTimeout);
        const QJsonObject body = invitePayloadOf(reply);
        // The mapped exception is thrown inside the try block and so passes through the handler
        // and raiseUnexpectedInvite as well, which sorts it by type.
        if (const QString text = inviteErrorOf(body); !text.isEmpty()) throwInviteLinkError(text, phrase);
        co_return body;
    } catch (...) {
        error = std::current_exception();
    }
    // Does not return, so the coroutine cannot run off its end without a value.
    raiseUnexpectedInvite(m_logger, failure, error);
}

// Sends directly instead of through sendLinkRequest, since just one error text has a meaning of
// its own here and the link mapping would sort the others differently.
QCoro::Task<QList<PendingInvitation>> SpaceInviteRepositoryImpl::getPendingInvitations() {
    const QString failure = QStringLiteral("Failed to get pending invitations: ");
    std::exception_ptr error;
    try {
        const QJsonObject reply =
            co_await m_client.send(QStringLiteral("space.pending_invitations"), QJsonObject{}, m_config.requestTimeout);
        const QJsonObject body = invitePayloadOf(reply);
        if (const QString text = inviteErrorOf(body); !text.isEmpty()) {
            // This text alone becomes a PermissionException, with a code that callers can test;
            // other texts stay unknown failures that keep their wording.
            if (text == QLatin1StringView("authentication required"))
                throw PermissionException(QStringLiteral("Authentication required"), QStringLiteral("authentication_required"));
            throw UnknownApiException(text);
        }
        QList<PendingInvitation> invitations;
        for (const QJsonValue &item : json::arrayOr(body, QLatin1StringView("invitations"))) {
            // An element that is not an object fails the whole call, and the error states which
            // kind was found.
            if (!item.isObject())
                throw json::JsonTypeError(QStringLiteral("invitations[]"), QStringLiteral("object"), json::kindName(item));
            invitations.append(PendingInvitation::fromJson(item.toObject()));
        }
        co_return invitations;
    } catch (...) {
        error = std::current_exception();
    }
    raiseUnexpectedInvite(m_logger, failure, error);
}

// Uses throwInviteMemberError rather than the link mapping, so a text such as "already member"
// reaches the caller as a validation error with its own message.
QCoro::Task<QString> SpaceInviteRepositoryImpl::inviteMember(QString spaceId, QString email) {
    const QJsonObject request{{"space_id", spaceId}, {"invitee_email", email}};
    std::exception_ptr error;
    try {
        const QJsonObject reply = co_await m_client.send(QStringLiteral("space.invite"), request, m_config.requestTimeout);
        const QJsonObject body = invitePayloadOf(reply);
        if (const QString text = inviteErrorOf(body); !text.isEmpty()) throwInviteMemberError(text);
        // A reply without a status still counts as a successful invitation and is reported as
        // "pending".
        co_return json::stringOr(body, QLatin1StringView("status"), QStringLiteral("pending"));
    } catch (...) {
        error = std::current_exception();
    }
    raiseUnexpectedInvite(m_logger, QStringLiteral("Failed to invite member: "), error);
}

// The status filter and the limit are passed on as given, with no range check on this side.
QCoro::Task<QList<SpaceInviteLink>> SpaceInviteRepositoryImpl::listInviteLinks(QString spaceId, QString status, qint64 limit) {
    const QString failure = QStringLiteral("Failed to list invite links: ");
    const QJsonObject request{{"space_id", spaceId}, {"status", status}, {"limit", limit}};
    const QJsonObject body =
        co_await sendLinkRequest(QStringLiteral("space.invite_link.list"), request, QStringLiteral("list invite links"), failure);
    // Parsing runs inside readReply, so one link that cannot be read fails the list under the same
    // prefix as a failed send.
    co_return readReply<QList<SpaceInviteLink>>(failure, [&] {
        QList<SpaceInviteLink> links;
        for (const QJsonObject &item : json::objectElements(body, QLatin1StringView("links")))
            links.append(SpaceInviteLink::fromJson(item));
        return links;
    });
}

// The settings are sent without local checks. Limits are enforced by the service, whose answers
// such as "max_uses_too_high" or "too_many_tags" come back as ValidationException.
QCoro::Task<GenerateSpaceInviteLinkResult> SpaceInviteRepositoryImpl::generateInviteLink(InviteLinkSettings settings) {
    const QString failure = QStringLiteral("Failed to generate invite link: ");
    QJsonObject request{{"space_id", settings.spaceId},
                        {"ttl_minutes", settings.ttlMinutes},
                        {"require_approval", settings.requireApproval},
                        {"tag_ids", QJsonArray::fromStringList(settings.tagIds)},
                        {"max_uses", settings.maxUses},
                        {"is_default", settings.isDefault}};
    // The label is trimmed before sending: "  Friends " goes out as "Friends", and one made only
    // of spaces is left out like a missing one.
    if (settings.label && !settings.label->trimmed().isEmpty()) request.insert("label", settings.label->trimmed());
    const QJsonObject body = co_await sendLinkRequest(QStringLiteral("space.invite_link.generate"), request,
                                                      QStringLiteral("create invite link"), failure);
    co_return readReply<GenerateSpaceInviteLinkResult>(failure, [&] { return GenerateSpaceInviteLinkResult::fromJson(body); });
}

// A result of nullopt means the command succeeded but the reply held no link object. Failures are
// thrown instead, so callers must not read nullopt as an error.
QCoro::Task<std::optional<SpaceInviteLink>> SpaceInviteRepositoryImpl::revokeInviteLink(QString spaceId, QString linkId) {
    const QString failure = QStringLiteral("Failed to revoke invite link: ");
    const QJsonObject body = co_await sendLinkRequest(QStringLiteral("space.invite_link.revoke"), linkIdRequest(spaceId, linkId),
                                                      QStringLiteral("revoke invite link"), failure);
    // The return type is spelled out because the two return statements have different types, which
    // a lambda cannot deduce.
    co_return readReply<std::optional<SpaceInviteLink>>(failure, [&]() -> std::optional<SpaceInviteLink> {
        if (auto link = replyRecord(body, QLatin1StringView("link"))) return SpaceInviteLink::fromJson(*link);
        return std::nullopt;
    });
}

// Sends a partial change: a field left unset is absent from the request, so just the given ones
// are named to the service.
QCoro::Task<std::optional<SpaceInviteLink>> SpaceInviteRepositoryImpl::updateInviteLink(InviteLinkChange change) {
    const QString failure = QStringLiteral("Failed to update invite link: ");
    QJsonObject request = linkIdRequest(change.spaceId, change.linkId);
    // These tests ask whether a value was given, not what it is. A false flag is therefore sent,
    // and an empty tag list goes out as an empty array, which differs from leaving the tags out.
    if (change.requireApproval) request.insert("require_approval", *change.requireApproval);
    if (change.tagIds) request.insert("tag_ids", QJsonArray::fromStringList(*change.tagIds));
    if (change.enabled) request.insert("enabled", *change.enabled);
    const QJsonObject body = co_await sendLinkRequest(QStringLiteral("space.invite_link.update"), request,
                                                      QStringLiteral("update invite link"), failure);
    co_return readReply<std::optional<SpaceInviteLink>>(failure, [&]() -> std::optional<SpaceInviteLink> {
        if (auto link = replyRecord(body, QLatin1StringView("link"))) return SpaceInviteLink::fromJson(*link);
        return std::nullopt;
    });
}

// Returns the setting the service reports, which may differ from the one requested.
QCoro::Task<bool> SpaceInviteRepositoryImpl::updateAllowInviteLinks(QString spaceId, bool allow) {
    const QString failure = QStringLiteral("Failed to update invite link setting: ");
    const QJsonObject request{{"space_id", spaceId}, {"allow", allow}};
    const QJsonObject body = co_await sendLinkRequest(QStringLiteral("space.allow_invite_links.update"), request,
                                                      QStringLiteral("update invite link setting"), failure);
    // When the reply does not repeat the setting, the requested value is taken as the new one.
    co_return readReply<bool>(failure, [&] { return json::boolOr(body, QLatin1StringView("allow_invite_links"), allow); });
}

// Fetches one page. The cursor is sent only when it is set and not empty, so both nullopt and an
// empty string ask without a position.
QCoro::Task<SpaceJoinRequestsPage> SpaceInviteRepositoryImpl::listJoinRequests(QString spaceId, QString status, qint64 limit,
                                                                               std::optional<QString> cursor) {
    const QString failure = QStringLiteral("Failed to list join requests: ");
    QJsonObject request{{"space_id", spaceId}, {"status", status}, {"limit", limit}};
    if (cursor && !cursor->isEmpty()) request.insert("cursor", *cursor);
    const QJsonObject body = co_await sendLinkRequest(QStringLiteral("space.join_request.list"), request,
                                                      QStringLiteral("list join requests"), failure);
    co_return readReply<SpaceJoinRequestsPage>(failure, [&] { return SpaceJoinRequestsPage::fromJson(body); });
}

// One phrase serves both the failure prefix, here "Failed to approve join request: ", and the
// action named in a permission error, so the two cannot drift apart.
QCoro::Task<std::optional<SpaceJoinRequest>> SpaceInviteRepositoryImpl::approveJoinRequest(QString spaceId, QString requestId) {
    const QString phrase = QStringLiteral("approve join request");
    const QString failure = QStringLiteral("Failed to ") + phrase + QStringLiteral(": ");
    const QJsonObject body = co_await sendLinkRequest(QStringLiteral("space.join_request.approve"),
                                                      requestIdRequest(spaceId, requestId), phrase, failure);
    co_return readReply<std::optional<SpaceJoinRequest>>(failure, [&]() -> std::optional<SpaceJoinRequest> {
        // The updated record is optional in the reply; without it the approval still counts as
        // done and the caller gets nullopt.
        if (auto record = replyRecord(body, QLatin1StringView("request"))) return SpaceJoinRequest::fromJson(*record);
        return std::nullopt;
    });
}

// Mirrors approveJoinRequest in its request and its result; the command and the phrase differ.
QCoro::Task<std::optional<SpaceJoinRequest>> SpaceInviteRepositoryImpl::rejectJoinRequest(QString spaceId, QString requestId) {
    const QString phrase = QStringLiteral("reject join request");
    const QString failure = QStringLiteral("Failed to ") + phrase + QStringLiteral(": ");
    const QJsonObject body = co_await sendLinkRequest(QStringLiteral("space.join_request.reject"),
                                                      requestIdRequest(spaceId, requestId), phrase, failure);
    co_return readReply<std::optional<SpaceJoinRequest>>(failure, [&]() -> std::optional<SpaceJoinRequest> {
        if (auto record = replyRecord(body, QLatin1StringView("request"))) return SpaceJoinRequest::fromJson(*record);
        return std::nullopt;
    });
}

// The ids travel in one request, without splitting or removing duplicates. An empty list is sent
// as an empty array, and the answer "bulk_too_large" becomes a ValidationException.
QCoro::Task<BulkApproveJoinRequestsResult> SpaceInviteRepositoryImpl::bulkApproveJoinRequests(QString spaceId,
                                                                                              QStringList requestIds) {
    const QString failure = QStringLiteral("Failed to bulk approve join requests: ");
    const QJsonObject request{{"space_id", spaceId}, {"request_ids", QJsonArray::fromStringList(requestIds)}};
    const QJsonObject body = co_await sendLinkRequest(QStringLiteral("space.join_request.bulk_approve"), request,
                                                      QStringLiteral("bulk approve join requests"), failure);
    co_return readReply<BulkApproveJoinRequestsResult>(failure, [&] { return BulkApproveJoinRequestsResult::fromJson(body); });
}

// The token alone identifies the link, so no space id is needed. Answers such as "link_expired" or
// "approval_required" arrive as ValidationException with that text.
QCoro::Task<SpaceInviteJoinResult> SpaceInviteRepositoryImpl::joinInviteLink(QString token) {
    const QString failure = QStringLiteral("Failed to join invite link: ");
    const QJsonObject body = co_await sendLinkRequest(QStringLiteral("space.invite_link.join"), tokenRequest(token),
                                                      QStringLiteral("join invite link"), failure);
    co_return readReply<SpaceInviteJoinResult>(failure, [&] { return SpaceInviteJoinResult::fromJson(body); });
}

// Takes the same token and gives the same result type as joinInviteLink, but sends the
// request_join command.
QCoro::Task<SpaceInviteJoinResult> SpaceInviteRepositoryImpl::requestInviteJoin(QString token) {
    const QString failure = QStringLiteral("Failed to request invite join: ");
    const QJsonObject body = co_await sendLinkRequest(QStringLiteral("space.invite_link.request_join"), tokenRequest(token),
                                                      QStringLiteral("request invite join"), failure);
    co_return readReply<SpaceInviteJoinResult>(failure, [&] { return SpaceInviteJoinResult::fromJson(body); });
}

// Identified by the request id alone, unlike approve and reject, which also name the space. As
// there, nullopt means success without a record in the reply.
QCoro::Task<std::optional<SpaceJoinRequest>> SpaceInviteRepositoryImpl::cancelInviteJoinRequest(QString requestId) {
    const QString failure = QStringLiteral("Failed to cancel invite join request: ");
    const QJsonObject request{{"request_id", requestId}};
    const QJsonObject body = co_await sendLinkRequest(QStringLiteral("space.invite_link.cancel_request"), request,
                                                      QStringLiteral("cancel invite join request"), failure);
    co_return readReply<std::optional<SpaceJoinRequest>>(failure, [&]() -> std::optional<SpaceJoinRequest> {
        if (auto record = replyRecord(body, QLatin1StringView("request"))) return SpaceJoinRequest::fromJson(*record);
        return std::nullopt;
    });
}

// Does not use the WebSocket client or the error mapping above. The request object lives in the
// coroutine frame, so it stays alive until the awaited fetch has finished; returning the task
// without awaiting it would destroy the object too early.
QCoro::Task<SpaceInvitePreview> SpaceInviteRepositoryImpl::previewInviteLink(QString token) {
    InvitePreviewRequest request(m_config, m_logger, m_clock);
    co_return co_await request.fetch(token);
}

} // namespace vintorra
