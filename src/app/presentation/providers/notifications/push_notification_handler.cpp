/*
 * Turns pushes from the frame decoder into desktop notifications and bus events, and a click on
 * such a notification back into an event. The way out and the way back meet in the payload: each
 * handler packs the ids a click will need into a JSON object, show() hands it on as text, and
 * onNotificationTapped() parses that text and reads the same keys. Messages can be held back by
 * the open view or the settings; calls and join decisions skip that check.
 */
#include "presentation/providers/notifications/push_notification_handler.h"

#include "core/events/event_bus.h"
#include "core/exceptions/api_exception.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/notification_frame_decoder.h"
#include "domain/events/notification_events.h"
#include "domain/events/space_events.h"
#include "platform/desktop_notifications.h"

#include <QDebug>
#include <QJsonDocument>

namespace vintorra {

using namespace json;

namespace {
bool isJoinDecisionType(const QString &type) {
    return type == QLatin1StringView("join_approved") || type == QLatin1StringView("join_rejected");
}
void putPushTextIfPresent(QJsonObject &out, const QJsonObject &from, const char *key) {
    if (auto value = optString(from, QLatin1StringView(key))) out.insert(QLatin1StringView(key), *value);
}
} // namespace

PushNotificationHandler::PushNotificationHandler(DesktopNotifications &notifications, EventBus &bus,
                                                 NotificationFrameDecoder &frames, QObject *parent)
    : QObject(parent), m_notifications(notifications), m_bus(bus) {
    // Goes through handlePush() and not straight to the single handlers, so that one place catches
    // what they throw.
    connect(&frames, &NotificationFrameDecoder::pushReceived, this, &PushNotificationHandler::handlePush);
}

// A value of another kind than text where text is read ends the handling without a notification.
void PushNotificationHandler::handlePush(PushKind kind, const QJsonObject &push) {
    // This runs as a slot, and Qt does not support exceptions passing through signal delivery, so
    // a malformed push is logged and dropped here.
    try {
        switch (kind) {
        case PushKind::message: handlePushMessage(push); break;
        case PushKind::call: handlePushCall(push); break;
        // Both kinds share one handler, which tells them apart by the push's own event_type and
        // not by the kind.
        case PushKind::joinApproved:
        case PushKind::joinRejected: handleInviteJoinPush(push); break;
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "PushNotificationHandler: dropped a push: " + errorText(error);
    }
}

void PushNotificationHandler::handlePushMessage(const QJsonObject &push) {
    const QString conversationId = stringOr(push, QLatin1StringView("conversation_id"));
    const QString spaceId = stringOr(push, QLatin1StringView("space_id"));
    const std::optional<QString> messageId = optString(push, QLatin1StringView("message_id"));
    const std::optional<QString> parentId = optString(push, QLatin1StringView("parent_conversation_id"));
    // The flag arrives as text: exactly "true" counts as a mention, while "True" or "1" does not.
    const bool mention = stringOr(push, QLatin1StringView("mention")) == QLatin1StringView("true");
    // A notification without both ids would lead nowhere, since onNotificationTapped() ignores
    // such a payload.
    if (conversationId.isEmpty() || spaceId.isEmpty()) {
        qDebug().noquote() << "PushNotificationHandler: skipped — empty conversationId or spaceId";
        return;
    }
    notificationrules::MessageFacts facts;
    // Has to come before openInActiveWindow is set, because the assignment replaces the whole
    // struct. With no callback installed the default facts stand.
    if (m_settingsFacts) facts = m_settingsFacts(conversationId, spaceId, mention);
    // An open conversation or thread holds back only while the user can see it.
    facts.openInActiveWindow = m_windowActive && (conversationId == m_activeConversationId ||
                                                  conversationId == m_activeThreadId ||
                                                  (parentId && parentId == m_activeConversationId));
    if (const auto reason = notificationrules::holdBack(facts)) {
        qDebug().noquote() << (*reason == notificationrules::HoldBack::openView
                                   ? "PushNotificationHandler: suppressed — active conversation/thread"
                                   : "PushNotificationHandler: suppressed — notification settings");
        return;
    }
    // These are the keys onNotificationTapped() reads back. The two optional ones are left out
    // when the push lacks them.
    QJsonObject payload{{QStringLiteral("conversation_id"), conversationId}, {QStringLiteral("space_id"), spaceId}};
    if (messageId) payload.insert(QStringLiteral("message_id"), *messageId);
    if (parentId) payload.insert(QStringLiteral("parent_conversation_id"), *parentId);
    show(stringOr(push, QLatin1StringView("title")), stringOr(push, QLatin1StringView("body")), payload);
}

void PushNotificationHandler::handlePushCall(const QJsonObject &push) {
    qDebug().noquote() << "📞 PushNotificationHandler.handlePushCall: payload=" +
                              QString::fromUtf8(QJsonDocument(push).toJson(QJsonDocument::Compact));
    const QString roomId = stringOr(push, QLatin1StringView("room_id"));
    const QString conversationId = stringOr(push, QLatin1StringView("conversation_id"));
    const QString spaceId = stringOr(push, QLatin1StringView("space_id"));
    // A call without its room cannot be answered: ringing for it would only confuse.
    if (roomId.isEmpty()) {
        qDebug().noquote() << "PushNotificationHandler: skipped call — empty roomId";
        return;
    }
    // The fallbacks chain: with neither title nor caller_name both texts become "Incoming Call";
    // with only the title "Anna" the caller is "Anna" too.
    const QString title = stringOr(push, QLatin1StringView("title"), QStringLiteral("Incoming Call"));
    const QString caller = stringOr(push, QLatin1StringView("caller_name"), title);
    // Published before the body is read, so a body that is not text costs the notification but not
    // the event.
    m_bus.emit(IncomingPushCallEvent(roomId, caller, conversationId));
    // This payload has no event_type, so a click on it takes the message path: it needs a
    // conversation and a space, and the room is not read there.
    show(title, stringOr(push, QLatin1StringView("body")),
         QJsonObject{{QStringLiteral("conversation_id"), conversationId},
                     {QStringLiteral("space_id"), spaceId},
                     {QStringLiteral("room_id"), roomId}});
}

// handlePush() leaves isForeground false: a notification is shown and the event waits for the
// click. With true the event goes out at once and nothing is shown.
void PushNotificationHandler::handleInviteJoinPush(const QJsonObject &push, bool isForeground) {
    const QString eventType = stringOr(push, QLatin1StringView("event_type"));
    if (!isJoinDecisionType(eventType)) return;
    if (isForeground) {
        emitInviteJoinEvent(push);
        return;
    }
    QJsonObject payload{{QStringLiteral("event_type"), eventType},
                        {QStringLiteral("space_id"), push.value(QLatin1StringView("space_id"))}};
    if (payload.value(QLatin1StringView("space_id")).isUndefined()) payload.remove(QStringLiteral("space_id"));
    // Copied so that a click can rebuild the event without the original push; absent keys stay
    // absent.
    for (const char *key : {"space_name", "request_id", "reason", "reason_code"}) putPushTextIfPresent(payload, push, key);
    const bool approved = eventType == QLatin1StringView("join_approved");
    const QString spaceName = stringOr(push, QLatin1StringView("space_name"));
    const QString title = stringOr(push, QLatin1StringView("title"),
                                   approved ? QStringLiteral("Заявка одобрена") : QStringLiteral("Заявка отклонена"));
    // Picked in order: the push's own body, the space's name, a general hint. A push without a
    // body but with space_name "Chess" shows "Chess".
    const QString body = stringOr(push, QLatin1StringView("body"),
                                  spaceName.isEmpty() ? QStringLiteral("Откройте Quorvalin, чтобы посмотреть детали.")
                                                      : spaceName);
    show(title, body, payload);
}

// Takes a raw push or a clicked payload, so both must use the same keys. Without a space nothing
// is published; a missing request id does not stop the event.
void PushNotificationHandler::emitInviteJoinEvent(const QJsonObject &payload) {
    const QString eventType = stringOr(payload, QLatin1StringView("event_type"));
    const QString spaceId = stringOr(payload, QLatin1StringView("space_id"));
    if (spaceId.isEmpty()) return;
    const QString requestId = stringOr(payload, QLatin1StringView("request_id"));
    if (eventType == QLatin1StringView("join_approved")) {
        m_bus.emit(SpaceJoinApprovedEvent(spaceId, requestId));
    } else if (eventType == QLatin1StringView("join_rejected")) {
        m_bus.emit(SpaceJoinRejectedEvent(spaceId, requestId, stringOr(payload, QLatin1StringView("reason")),
                                          stringOr(payload, QLatin1StringView("reason_code"))));
    }
}

void PushNotificationHandler::onNotificationTapped(const QString &payload) {
    if (payload.isEmpty()) return;
    QString error;
    const auto parsed = parseObject(payload.toUtf8(), &error);
    if (!parsed) {
        qDebug().noquote() << "PushNotificationHandler: failed to parse tap payload: " + error;
        return;
    }
    try {
        // Join payloads are sorted out first: they carry no conversation_id, so the check further
        // down would drop them.
        if (isJoinDecisionType(stringOr(*parsed, QLatin1StringView("event_type")))) {
            emitInviteJoinEvent(*parsed);
            return;
        }
        const QString conversationId = stringOr(*parsed, QLatin1StringView("conversation_id"));
        const QString spaceId = stringOr(*parsed, QLatin1StringView("space_id"));
        if (conversationId.isEmpty() || spaceId.isEmpty()) return;
        m_bus.emit(PushNotificationTappedEvent(conversationId, spaceId, optString(*parsed, QLatin1StringView("message_id")),
                                               optString(*parsed, QLatin1StringView("parent_conversation_id"))));
    } catch (const std::exception &e) {
        qDebug().noquote() << "PushNotificationHandler: failed to parse tap payload: " + errorText(e);
    }
}

// The counter itself keeps growing in 64 bits and only the remainder is used as the id: after
// 99999 comes 100000 % 100000 = 0, the first notification's id again.
int PushNotificationHandler::nextNotificationId() { return static_cast<int>(m_counter++ % 100000); }

void PushNotificationHandler::show(const QString &title, const QString &body, const QJsonObject &payload) {
    m_notifications.show(nextNotificationId(), title, body,
                         QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
}

} // namespace vintorra
