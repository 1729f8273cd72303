/*
 * Turns voice operations into WebSocket requests and their replies into payloads, parsed entities
 * or typed exceptions. Most operations only build a request and hand it to sendCommand, which
 * sorts replies into success, an already running room, or an error. The room state, the waiting
 * guests and the id of a new producer are then read out of the payload it returns. voiceSync sends
 * its request itself, because it judges error codes by rules of its own.
 */
#include "data/repositories/rtc_repository_impl.h"

#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/websocket_client.h"
#include "domain/entities/voice_sync_mapper.h"

namespace vintorra {

using namespace json;

namespace {

QString rtcKey(const char *name) { return QString::fromLatin1(name); }

// The reply's "payload": an object, or an empty object when the reply carries none.
QJsonObject rtcPayloadOf(const QJsonObject &reply) {
    const QJsonValue value = reply.value(QLatin1StringView("payload"));
    // A missing and a null "payload" both count as empty. Any other non-object, such as an array,
    // throws JsonTypeError, which the catch-all handlers of sendCommand and voiceSync turn into an
    // UnknownApiException.
    if (value.isUndefined() || value.isNull()) return {};
    if (!value.isObject()) throw JsonTypeError(rtcKey("payload"), QStringLiteral("object"), kindName(value));
    return value.toObject();
}

// A reply that names a running room: the room id to join, or none.
std::optional<QString> runningRoomOf(const QJsonObject &payload, const std::optional<QString> &code, const QString &error) {
    const bool busyPrefix = error.startsWith(QLatin1StringView("BUSY:"));
    // The code must match exactly, including case. An absent code differs from both names, so such
    // a reply gets past this line only through the "BUSY:" prefix in its error text.
    if (code != QLatin1StringView("BUSY") && code != QLatin1StringView("ROOM_EXISTS") && !busyPrefix) return std::nullopt;
    QString roomId = stringOr(payload, QLatin1StringView("room_id"));
    // The payload's own "room_id" wins, and the error text is only the fallback: "BUSY:r42" gives
    // "r42", and "BUSY:r42:x" gives "r42" as well. With no id in either place the reply is treated
    // as an ordinary error.
    if (roomId.isEmpty() && busyPrefix) roomId = error.section(QLatin1Char(':'), 1, 1);
    if (roomId.isEmpty()) return std::nullopt;
    return roomId;
}

} // namespace

// The client, configuration and logger are held by reference and used again after a coroutine
// resumes, so they must outlive this object and its pending calls. The clock may be null; it is
// only passed on to the parsers that read dates.
RtcRepositoryImpl::RtcRepositoryImpl(WebSocketClient &client, const ApiConfig &config, const ApiLogger &logger,
                                     const Clock *clock)
    : m_client(client), m_config(config), m_logger(logger), m_clock(clock) {}

std::optional<std::shared_ptr<const ApiException>> RtcRepositoryImpl::mapVoiceCommandError(
    const std::optional<QString> &code, const QString &message) {
    // " forbidden " becomes "FORBIDDEN" and so matches below. The exception carries this
    // normalised code, while the fallback text on the next line uses the code as received.
    const std::optional<QString> normalised = code ? std::optional<QString>(code->trimmed().toUpper()) : std::nullopt;
    const QString text = message.isEmpty() ? code.value_or(QString()) : message;
    if (normalised == QLatin1StringView("PERMISSION_DENIED") || normalised == QLatin1StringView("FORBIDDEN") ||
        normalised == QLatin1StringView("UNAUTHORIZED"))
        return std::make_shared<PermissionException>(text, normalised);
    return std::nullopt;
}

// The parameters are taken by value because they are needed after the suspension: method goes into
// the failure text once the request has ended. The checks run in a fixed order: running room,
// permission codes, generic error, and "grpc_code" only when "error" is empty.
QCoro::Task<QJsonObject> RtcRepositoryImpl::sendCommand(QString method, QJsonObject request) {
    try {
        const QJsonObject reply = co_await m_client.send(method, request, m_config.requestTimeout);
        const QJsonObject payload = rtcPayloadOf(reply);
        const QString error = stringOr(payload, QLatin1StringView("error"));
        if (!error.isEmpty()) {
            const std::optional<QString> code = optString(payload, QLatin1StringView("code"));
            // This has to come before the error mapping, or a busy room would end in an exception
            // instead of a room to join. The returned payload still holds its "error" field;
            // "room_id" is added or overwritten, so the caller can rely on it being there.
            if (auto roomId = runningRoomOf(payload, code, error)) {
                QJsonObject joined = payload;
                joined.insert(QStringLiteral("room_id"), *roomId);
                co_return joined;
            }
            // This case is recognised by the exact text, and the payload goes back unchanged.
            // Unlike the branch above, it does not make sure that a "room_id" is present.
            if (error == QLatin1StringView("Room already exists in this conversation")) co_return payload;
            if (auto mapped = mapVoiceCommandError(code, error)) (*mapped)->raise();
            // The code goes with the text: callers tell a media lock or a share limit by it.
            throw UnknownApiException(error, ErrorDetails{code, {}, {}});
        }
        const QString grpcCode = stringOr(payload, QLatin1StringView("grpc_code"));
        if (!grpcCode.isEmpty()) {
            const std::optional<QString> grpcError = optString(payload, QLatin1StringView("grpc_error"));
            // A missing "grpc_error" is passed as an empty message, so the exception text becomes
            // the code itself, for example "PERMISSION_DENIED".
            if (auto mapped = mapVoiceCommandError(grpcCode, grpcError.value_or(QString()))) (*mapped)->raise();
            if (grpcCode == QLatin1StringView("RATE_LIMIT"))
                throw RateLimitException(grpcError.value_or(QStringLiteral("Rate limit exceeded")), std::nullopt, std::nullopt);
            // The server's text is used when there is one. Without it, a code of "INTERNAL" gives
            // "Server error: INTERNAL". The code also travels in the details, unchanged.
            throw UnknownApiException(grpcError.value_or(QStringLiteral("Server error: ") + grpcCode), ErrorDetails{grpcCode, {}, {}});
        }
        co_return payload;
    } catch (const ApiException &) {
        // The exceptions thrown above pass through with their type and code intact. Without this
        // handler the next one would log them and reduce them all to UnknownApiException.
        throw;
    } catch (...) {
        // Both values go into a single arg() call, so a "%1" or "%2" inside the error text is not
        // taken for a placeholder.
        const QString text = QStringLiteral("Voice command %1 failed: %2").arg(method, currentErrorText(std::current_exception()));
        m_logger.logError(text);
        throw UnknownApiException(text);
    }
}

// Uses the same "voice.join" command as joinRoom, but names a conversation, user or space instead
// of a room id. An argument that is not given leaves its key out of the request altogether, rather
// than sending null. When a room is already running, the result is that room's payload and not an
// exception.
QCoro::Task<QJsonObject> RtcRepositoryImpl::createRoom(std::optional<QString> conversationId,
                                                       std::optional<QString> targetUserId,
                                                       std::optional<QString> spaceId,
                                                       std::optional<qint64> maxParticipants) {
    QJsonObject request;
    if (conversationId) request.insert(rtcKey("conversation_id"), *conversationId);
    if (targetUserId) request.insert(rtcKey("target_user_id"), *targetUserId);
    if (spaceId) request.insert(rtcKey("space_id"), *spaceId);
    if (maxParticipants) request.insert(rtcKey("max_participants"), *maxParticipants);
    co_return co_await sendCommand(QStringLiteral("voice.join"), request);
}

QCoro::Task<QJsonObject> RtcRepositoryImpl::joinRoom(QString roomId) {
    const QJsonObject request1{{rtcKey("room_id"), roomId}};
    co_return co_await sendCommand(QStringLiteral("voice.join"), request1);
}

QCoro::Task<QJsonObject> RtcRepositoryImpl::leaveRoom(QString roomId) {
    const QJsonObject request2{{rtcKey("room_id"), roomId}};
    co_return co_await sendCommand(QStringLiteral("voice.leave"), request2);
}

QCoro::Task<RtcRoom> RtcRepositoryImpl::getRoomState(QString roomId) {
    const QJsonObject request3{{rtcKey("room_id"), roomId}};
    // Stays outside the try block: sendCommand has already logged and wrapped its own failures, so
    // the handlers below deal only with parsing.
    const QJsonObject payload = co_await sendCommand(QStringLiteral("voice.state.get"), request3);
    try {
        const std::optional<QJsonObject> nested = optObject(payload, QLatin1StringView("room"));
        // The room may sit under "room" or be the payload itself. The two call thread ids below
        // are read from the outer payload in both cases.
        RtcRoom room = RtcRoom::fromJson(nested.value_or(payload), m_clock);
        const std::optional<QString> anchor = optString(payload, QLatin1StringView("call_thread_anchor_id"));
        const std::optional<QString> thread = optString(payload, QLatin1StringView("call_thread_conversation_id"));
        const bool none = (!anchor || anchor->isEmpty()) && (!thread || thread->isEmpty());
        // With both ids missing or empty, the room keeps whatever fromJson gave it. If either one
        // is set, both fields are overwritten: an anchor "a1" without a thread id gives "a1" and
        // an empty conversation id.
        if (!none) {
            room.callThreadAnchorId = anchor.value_or(QString());
            room.callThreadConversationId = thread.value_or(QString());
        }
        co_return room;
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        const QString text = QStringLiteral("Voice command voice.state.get failed: ") + currentErrorText(std::current_exception());
        m_logger.logError(text);
        throw UnknownApiException(text);
    }
}

QCoro::Task<QJsonArray> RtcRepositoryImpl::listParticipants(QString roomId) {
    // The limit of 200 goes with a single request, and no further page is asked for.
    const QJsonObject request4{{rtcKey("room_id"), roomId}, {rtcKey("limit"), kParticipantsLimit}};
    const QJsonObject payload = co_await sendCommand(QStringLiteral("voice.participants.list"), request4);
    co_return arrayOr(payload, QLatin1StringView("participants"));
}

// The payload is dropped, so the call reports failure only by throwing. The resume, pause, close,
// metadata, revoke and reject commands below work the same way.
QCoro::Task<> RtcRepositoryImpl::connectTransport(QString roomId, QString transportId, QJsonObject dtlsParameters) {
    const QJsonObject request5{{rtcKey("room_id"), roomId},
                                                                    {rtcKey("transport_id"), transportId},
                                                                    {rtcKey("dtls_parameters"), dtlsParameters}};
    co_await sendCommand(QStringLiteral("voice.transport.connect"), request5);
}

QCoro::Task<QString> RtcRepositoryImpl::produce(QString roomId, QString transportId, QString kind,
                                                QJsonObject rtpParameters, std::optional<QJsonObject> appData) {
    QJsonObject request{{rtcKey("room_id"), roomId},
                        {rtcKey("transport_id"), transportId},
                        {rtcKey("kind"), kind},
                        {rtcKey("rtp_parameters"), rtpParameters}};
    // The key is sent only when the caller supplies data; an empty object still counts as
    // supplied.
    if (appData) request.insert(rtcKey("app_data"), *appData);
    const QJsonObject payload = co_await sendCommand(QStringLiteral("voice.produce"), request);
    const QJsonValue id = payload.value(QLatin1StringView("producer_id"));
    // A reply without a string "producer_id" gives an empty string rather than an exception, so
    // callers must check the result before using it as an id.
    co_return id.isString() ? id.toString() : QString();
}

QCoro::Task<QJsonObject> RtcRepositoryImpl::consume(QString roomId, QString transportId, QString producerId,
                                                    QJsonObject rtpCapabilities) {
    const QJsonObject request6{{rtcKey("room_id"), roomId},
                                                                    {rtcKey("transport_id"), transportId},
                                                                    {rtcKey("producer_id"), producerId},
                                                                    {rtcKey("rtp_capabilities"), rtpCapabilities}};
    co_return co_await sendCommand(QStringLiteral("voice.consume"), request6);
}

QCoro::Task<> RtcRepositoryImpl::resumeConsumer(QString consumerId) {
    const QJsonObject request7{{rtcKey("consumer_id"), consumerId}};
    co_await sendCommand(QStringLiteral("voice.consumer.resume"), request7);
}

QCoro::Task<> RtcRepositoryImpl::resumeProducer(QString producerId) {
    const QJsonObject request8{{rtcKey("producer_id"), producerId}};
    co_await sendCommand(QStringLiteral("voice.producer.resume"), request8);
}

QCoro::Task<> RtcRepositoryImpl::pauseProducer(QString producerId) {
    const QJsonObject request9{{rtcKey("producer_id"), producerId}};
    co_await sendCommand(QStringLiteral("voice.producer.pause"), request9);
}

// Sends the room id along with the producer id, whereas pausing and resuming a producer send the
// producer id alone.
QCoro::Task<> RtcRepositoryImpl::closeProducer(QString roomId, QString producerId) {
    const QJsonObject request10{{rtcKey("room_id"), roomId}, {rtcKey("producer_id"), producerId}};
    co_await sendCommand(QStringLiteral("voice.producer.close"), request10);
}

QCoro::Task<> RtcRepositoryImpl::updateProducerMetadata(QString producerId, QJsonObject appData) {
    const QJsonObject request11{{rtcKey("producer_id"), producerId}, {rtcKey("app_data"), appData}};
    co_await sendCommand(QStringLiteral("voice.producer.update_metadata"), request11);
}

QCoro::Task<QJsonObject> RtcRepositoryImpl::generateInviteLink(QString roomId, GuestPermissions permissions,
                                                               std::optional<QString> label, qint64 maxUses,
                                                               qint64 ttlMinutes) {
    // "auto_admit" is fixed to false and cannot be changed by the caller. All four permissions are
    // sent, including those that are false, while "label" is left out when there is none.
    QJsonObject request{{rtcKey("room_id"), roomId},
                        {rtcKey("max_uses"), maxUses},
                        {rtcKey("ttl_minutes"), ttlMinutes},
                        {rtcKey("auto_admit"), false},
                        {rtcKey("permissions"), QJsonObject{{rtcKey("can_audio"), permissions.canAudio},
                                                         {rtcKey("can_video"), permissions.canVideo},
                                                         {rtcKey("can_screen_share"), permissions.canScreenShare},
                                                         {rtcKey("can_chat"), permissions.canChat}}}};
    if (label) request.insert(rtcKey("label"), *label);
    co_return co_await sendCommand(QStringLiteral("voice.invite.generate"), request);
}

QCoro::Task<QJsonArray> RtcRepositoryImpl::listInviteLinks(QString roomId) {
    const QJsonObject request12{{rtcKey("room_id"), roomId}};
    const QJsonObject payload = co_await sendCommand(QStringLiteral("voice.invite.list"), request12);
    co_return arrayOr(payload, QLatin1StringView("invites"));
}

QCoro::Task<> RtcRepositoryImpl::revokeInviteLink(QString inviteToken) {
    const QJsonObject request13{{rtcKey("invite_token"), inviteToken}};
    co_await sendCommand(QStringLiteral("voice.invite.revoke"), request13);
}

QCoro::Task<QList<WaitingGuest>> RtcRepositoryImpl::listWaitingGuests(QString roomId) {
    const QJsonObject request14{{rtcKey("room_id"), roomId}};
    const QJsonObject payload = co_await sendCommand(QStringLiteral("voice.guest.list"), request14);
    QList<WaitingGuest> guests;
    // Reading is lenient here: a missing or non-array "guests" gives an empty list, and an entry
    // that is not an object or has no usable "guest_id" is skipped without failing the others.
    for (const QJsonValue &item : payload.value(QLatin1StringView("guests")).toArray()) {
        if (!item.isObject()) continue;
        const QJsonObject guest = item.toObject();
        const QJsonValue id = guest.value(QLatin1StringView("guest_id"));
        if (!id.isString() || id.toString().isEmpty()) continue;
        const QJsonValue joined = guest.value(QLatin1StringView("joined_at"));
        // "requested_at" is used only when "joined_at" is absent. A "joined_at" that is present
        // but null is still the value passed to the date parser.
        const QJsonValue when = joined.isUndefined() ? guest.value(QLatin1StringView("requested_at")) : joined;
        const QJsonValue name = guest.value(QLatin1StringView("display_name"));
        const QJsonValue label = guest.value(QLatin1StringView("invite_label"));
        guests.append(WaitingGuest{id.toString(), name.isString() ? name.toString() : QString(),
                                   parseParticipantDate(when, m_clock),
                                   label.isString() ? std::optional<QString>(label.toString()) : std::nullopt});
    }
    co_return guests;
}

QCoro::Task<QJsonObject> RtcRepositoryImpl::admitGuest(QString roomId, QString guestId) {
    const QJsonObject request15{{rtcKey("room_id"), roomId}, {rtcKey("guest_id"), guestId}};
    co_return co_await sendCommand(QStringLiteral("voice.guest.admit"), request15);
}

QCoro::Task<> RtcRepositoryImpl::rejectGuest(QString roomId, QString guestId) {
    const QJsonObject request16{{rtcKey("room_id"), roomId}, {rtcKey("guest_id"), guestId}};
    co_await sendCommand(QStringLiteral("voice.guest.reject"), request16);
}

// The action is sent under its wire name, so moderationActionWireName must cover each action a
// caller can pass. A refusal with a permission code arrives as a PermissionException from
// sendCommand.
QCoro::Task<QJsonObject> RtcRepositoryImpl::applyModeration(QString roomId, QString targetUserId, ModerationAction action) {
    const QJsonObject request17{{rtcKey("room_id"), roomId},
                                    {rtcKey("target_user_id"), targetUserId},
                                    {rtcKey("action"), moderationActionWireName(action)}};
    co_return co_await sendCommand(QStringLiteral("voice.moderation.apply"), request17);
}

// Does not go through sendCommand, so busy rooms and "grpc_code" get no special handling here.
QCoro::Task<VoiceSyncSnapshot> RtcRepositoryImpl::voiceSync(QString spaceId) {
    try {
        const QJsonObject request{{rtcKey("space_id"), spaceId}};
        const QJsonObject reply = co_await m_client.send(QStringLiteral("voice.sync"), request, m_config.requestTimeout);
        const QJsonObject payload = rtcPayloadOf(reply);
        const QString error = stringOr(payload, QLatin1StringView("error"));
        const QString code = stringOr(payload, QLatin1StringView("code"));
        // Success needs both fields to be empty; a code without an error text is already a
        // failure. The mapper runs inside the try block, so a parsing error is logged and wrapped
        // like a failed request.
        if (error.isEmpty() && code.isEmpty()) co_return VoiceSyncMapper::fromJson(payload, m_clock);
        // Logged here because the ApiException handler below rethrows without logging.
        m_logger.logError(QStringLiteral("voice.sync failed for space %1: code=%2, error=%3").arg(spaceId, code, error));
        const QString message = error.isEmpty() ? code : error;
        // The codes are compared as sent: "forbidden" in lower case ends as UnknownApiException
        // here, though sendCommand would map it to a PermissionException. The rate limit code also
        // differs from sendCommand's "RATE_LIMIT".
        if (code == QLatin1StringView("RATE_LIMITED"))
            throw RateLimitException(message, std::nullopt, std::nullopt, ErrorDetails{code, {}, {}});
        if (code == QLatin1StringView("UNAUTHORIZED") || code == QLatin1StringView("PERMISSION_DENIED") ||
            code == QLatin1StringView("FORBIDDEN"))
            throw PermissionException(message, code);
        throw UnknownApiException(message, ErrorDetails{code, {}, {}});
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        const QString error = currentErrorText(std::current_exception());
        m_logger.logError(QStringLiteral("voice.sync transport error: ") + error);
        throw UnknownApiException(QStringLiteral("voice.sync failed: ") + error);
    }
}

} // namespace vintorra
