#pragma once

#include "core/events/app_event.h"

#include <chrono>
#include <optional>

namespace vintorra {

// The session connection opened: the first connection of a session (isReconnected false, from the
// WebSocket client) or a reconnection (true, from the connection manager, with the time offline).
class WebSocketConnectedEvent : public AppEvent {
    VINTORRA_APP_EVENT(WebSocketConnectedEvent)
public:
    explicit WebSocketConnectedEvent(bool isReconnected,
                                     std::optional<std::chrono::milliseconds> disconnectDuration = std::nullopt)
        : isReconnected(isReconnected), disconnectDuration(disconnectDuration) {}
    const bool isReconnected;
    const std::optional<std::chrono::milliseconds> disconnectDuration;  // none when unknown

    QString toString() const override {
        using eventtext::of;
        return describe({{"isReconnected", of(isReconnected)}, {"disconnectDuration", of(disconnectDuration)}});
    }
};

class WebSocketDisconnectedEvent : public AppEvent {
    VINTORRA_APP_EVENT(WebSocketDisconnectedEvent)
};

class WebSocketReconnectingEvent : public AppEvent {
    VINTORRA_APP_EVENT(WebSocketReconnectingEvent)
public:
    WebSocketReconnectingEvent(qint64 attempt, qint64 maxAttempts) : attempt(attempt), maxAttempts(maxAttempts) {}
    const qint64 attempt;      // from 1
    const qint64 maxAttempts;  // -1: no limit

    QString toString() const override {
        using eventtext::of;
        return describe({{"attempt", of(attempt)}, {"maxAttempts", of(maxAttempts)}});
    }
};

class WebSocketReconnectExhaustedEvent : public AppEvent {
    VINTORRA_APP_EVENT(WebSocketReconnectExhaustedEvent)
};

class SeqGapDetectedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SeqGapDetectedEvent)
};

// A "sync.status" frame said no catch-up is needed.
class SyncNotNeededEvent : public AppEvent {
    VINTORRA_APP_EVENT(SyncNotNeededEvent)
};

} // namespace vintorra
