#pragma once

#include "core/events/event_bus.h"
#include "core/utils/clock.h"
#include "domain/entities/connection_info.h"

#include <QObject>
#include <QString>

#include <functional>

namespace vintorra {

// Turns the transport's connection events into the state of the connection banner: nothing while
// all is well, "Подключение..." once a reconnect has lasted 1.5 s, a short "Подключено" when it
// succeeds, "Ошибка подключения" with a retry when the manager has given up. Drops that heal
// within 1.5 s never show.
//
// The view (ConnectionStatusBanner) binds to the banner properties; every rule lives here.
class ConnectionStatusProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool bannerVisible READ bannerVisible NOTIFY changed)
    // "ok", "error", "reconnecting", or "hidden".
    Q_PROPERTY(QString bannerKind READ bannerKind NOTIFY changed)
    // "connection_banner_ok" … or "connection_banner_hidden": a distinct view per kind, so the view
    // can cross-fade between them.
    Q_PROPERTY(QString bannerId READ bannerId NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    // The strip's colour (shown at 90 % opacity): green, red or amber.
    Q_PROPERTY(QString bannerColor READ bannerColor NOTIFY changed)
    Q_PROPERTY(bool isReconnected READ isReconnected NOTIFY changed)
    Q_PROPERTY(bool isReconnectingVisible READ isReconnectingVisible NOTIFY changed)
    Q_PROPERTY(int reconnectAttempts READ reconnectAttempts NOTIFY changed)

public:
    ConnectionStatusProvider(EventBus &bus, Clock &clock, std::function<void()> retryAction, QObject *parent = nullptr);
    ~ConnectionStatusProvider() override;

    const ConnectionInfo &info() const { return m_info; }
    bool isReconnected() const { return m_reconnected; }
    bool isReconnectingVisible() const { return m_reconnectingVisible; }
    int reconnectAttempts() const { return static_cast<int>(m_info.reconnectAttempts); }

    bool bannerVisible() const;
    QString bannerKind() const;
    QString bannerId() const;
    QString bannerText() const;
    QString bannerColor() const;

    // Only in the error state: back to reconnecting (strip hidden) and the retry action runs.
    Q_INVOKABLE void retry();
    // Ends both timers and the event subscriptions.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void notifyListeners() { Q_EMIT changed(); }
    void onReconnecting(qint64 attempt);
    void onConnected(bool reconnection);
    void onDisconnected();
    void onExhausted();
    void cancelTimers();

    Clock &m_clock;
    std::function<void()> m_retryAction;
    ConnectionInfo m_info;
    bool m_reconnected = false;
    bool m_reconnectingVisible = false;
    DeferredTimer m_successTimer;
    DeferredTimer m_delayTimer;
    Subscription m_onReconnecting;
    Subscription m_onConnected;
    Subscription m_onDisconnected;
    Subscription m_onExhausted;
};

} // namespace vintorra
