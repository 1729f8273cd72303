/*
 * Event records for notification settings and for notifications from the system. The settings
 * events hold no data and only tell that something changed, so a listener reads the new values
 * from where they are kept; the tap and call events carry the ids needed to open the right place.
 */
#pragma once

#include "core/events/app_event.h"

namespace vintorra {

class NotificationSettingsUpdatedEvent : public AppEvent {
    VINTORRA_APP_EVENT(NotificationSettingsUpdatedEvent)
};

class MuteUpdatedEvent : public AppEvent {
    VINTORRA_APP_EVENT(MuteUpdatedEvent)
};

class DndUpdatedEvent : public AppEvent {
    VINTORRA_APP_EVENT(DndUpdatedEvent)
};

// The user clicked a message notification.
class PushNotificationTappedEvent : public AppEvent {
    VINTORRA_APP_EVENT(PushNotificationTappedEvent)
public:
    // The last two arguments have the same type and both may be left out. To give a parent without
    // a message, pass std::nullopt for the message, or the parent's id is taken for the message's.
    PushNotificationTappedEvent(QString conversationId, QString spaceId, std::optional<QString> messageId = std::nullopt,
                                std::optional<QString> parentConversationId = std::nullopt)
        : conversationId(std::move(conversationId)),
          spaceId(std::move(spaceId)),
          messageId(std::move(messageId)),
          parentConversationId(std::move(parentConversationId)) {}
    const QString conversationId;
    const QString spaceId;
    const std::optional<QString> messageId;
    const std::optional<QString> parentConversationId;

    QString toString() const override {
        using eventtext::of;
        return describe({{"conversationId", conversationId},
                         {"spaceId", spaceId},
                         {"messageId", of(messageId)},
                         {"parentConversationId", of(parentConversationId)}});
    }
};

class IncomingPushCallEvent : public AppEvent {
    VINTORRA_APP_EVENT(IncomingPushCallEvent)
public:
    // Three strings in a row: room, caller's name, conversation. OpenCallScreenEvent takes its
    // room and conversation ids with no name between them.
    IncomingPushCallEvent(QString roomId, QString callerName, QString conversationId)
        : roomId(std::move(roomId)), callerName(std::move(callerName)), conversationId(std::move(conversationId)) {}
    const QString roomId;
    const QString callerName;
    const QString conversationId;

    QString toString() const override {
        return describe({{"roomId", roomId}, {"callerName", callerName}, {"conversationId", conversationId}});
    }
};

// Declared for the notification overlay; nothing publishes it.
class IncomingPushMessageEvent : public AppEvent {
    VINTORRA_APP_EVENT(IncomingPushMessageEvent)
};

} // namespace vintorra
