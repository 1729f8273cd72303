/*
 * Event records for who is online, whether the app has focus, and saved profiles. Presence comes
 * either as one change or as a batch, so a listener that keeps presence has to take in both. The
 * data sits in const public members.
 */
#pragma once

#include "core/events/app_event.h"
#include "domain/entities/user.h"
#include "domain/entities/user_presence.h"

namespace vintorra {

class UserPresenceChangedEvent : public AppEvent {
    VINTORRA_APP_EVENT(UserPresenceChangedEvent)
public:
    explicit UserPresenceChangedEvent(UserPresence presence) : presence(std::move(presence)) {}
    const UserPresence presence;

    QString toString() const override {
        // Only the user's id and the online flag are in the text, whatever else the presence
        // record holds.
        return describe({{"userId", presence.userId}, {"online", eventtext::of(presence.online)}});
    }
};

class PresencesBatchLoadedEvent : public AppEvent {
    VINTORRA_APP_EVENT(PresencesBatchLoadedEvent)
public:
    explicit PresencesBatchLoadedEvent(QList<UserPresence> presences) : presences(std::move(presences)) {}
    const QList<UserPresence> presences;

    QString toString() const override { return describe({{"presences", eventtext::of(presences)}}); }
};

class AppFocusChangedEvent : public AppEvent {
    VINTORRA_APP_EVENT(AppFocusChangedEvent)
public:
    // explicit keeps a bare bool from turning into an event by accident.
    explicit AppFocusChangedEvent(bool focused) : focused(focused) {}
    const bool focused;

    QString toString() const override { return describe({{"focused", eventtext::of(focused)}}); }
};

// A profile was saved; carries the refreshed user.
class ProfileUpdatedEvent : public AppEvent {
    VINTORRA_APP_EVENT(ProfileUpdatedEvent)
public:
    explicit ProfileUpdatedEvent(User user) : user(std::move(user)) {}
    const User user;

    QString toString() const override { return describe({{"userId", user.userId}}); }
};

} // namespace vintorra
