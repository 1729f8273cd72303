/*
 * Turns the bus's connection events into what a status strip shows: its kind, id, text and colour.
 * Each event handler updates `m_info` and two flags, `m_reconnectingVisible` and `m_reconnected`,
 * and the banner getters work out their answers from these on every call. The flags exist because
 * the strip doesn't follow the state directly: reconnecting shows late, and success shows briefly
 * after the state is already connected. Both waits run on the injected clock.
 */
#include "presentation/providers/connection_status_provider.h"

#include "domain/events/connection_events.h"

namespace vintorra {

namespace {
constexpr Millis kReconnectingDelay = 1500ms;
constexpr Millis kSuccessShown = 1s;
} // namespace

ConnectionStatusProvider::ConnectionStatusProvider(EventBus &bus, Clock &clock, std::function<void()> retryAction,
                                                   QObject *parent)
    : QObject(parent),
      m_clock(clock),
      m_retryAction(std::move(retryAction)),
      m_onReconnecting(bus.on<WebSocketReconnectingEvent>(this, [this](const auto &e) { onReconnecting(e.attempt); })),
      m_onConnected(bus.on<WebSocketConnectedEvent>(this, [this](const auto &e) { onConnected(e.isReconnected); })),
      m_onDisconnected(bus.on<WebSocketDisconnectedEvent>(this, [this](const auto &) { onDisconnected(); })),
      m_onExhausted(bus.on<WebSocketReconnectExhaustedEvent>(this, [this](const auto &) { onExhausted(); })) {}

ConnectionStatusProvider::~ConnectionStatusProvider() = default;

void ConnectionStatusProvider::dispose() {
    cancelTimers();
    m_onReconnecting.cancel();
    m_onConnected.cancel();
    m_onDisconnected.cancel();
    m_onExhausted.cancel();
}

void ConnectionStatusProvider::cancelTimers() {
    m_successTimer.reset();
    m_delayTimer.reset();
}

// With the strip hidden, nothing is announced until the delay has run out, so a short drop stays
// unseen: reconnecting at 0 s and connected at 1.2 s never shows it.
void ConnectionStatusProvider::onReconnecting(qint64 attempt) {
    // The success strip may still be on screen: its flag goes without a notification, so it stays
    // until the next change is shown.
    m_reconnected = false;
    m_successTimer.reset();
    m_info = m_info.copyWith(ConnectionState::reconnecting, std::nullopt, std::nullopt, attempt);
    // Once the strip is up, further attempts only update `m_info`; a new delay would have nothing
    // left to reveal.
    if (m_reconnectingVisible) return;
    m_delayTimer = m_clock.startTimer(kReconnectingDelay, false, this, [this] {
        m_delayTimer.reset();
        if (m_info.state != ConnectionState::reconnecting) return;
        m_reconnectingVisible = true;
        notifyListeners();
    });
}

void ConnectionStatusProvider::onConnected(bool reconnection) {
    m_info = m_info.copyWith(ConnectionState::connected, m_clock.now(), std::nullopt, 0);
    m_delayTimer.reset();
    // Success is confirmed only to a user who saw the reconnecting strip, so the flag has to be
    // read before it is cleared below. Reconnecting at 0 s and connected at 3 s gives the
    // reconnecting strip from 1.5 s to 3 s, then the success one until 4 s.
    if (reconnection && m_reconnectingVisible) {
        m_reconnected = true;
        m_successTimer = m_clock.startTimer(kSuccessShown, false, this, [this] {
            m_successTimer.reset();
            m_reconnected = false;
            notifyListeners();
        });
        m_reconnectingVisible = false;
        notifyListeners();
        return;
    }
    m_reconnected = false;
    m_reconnectingVisible = false;
    notifyListeners();
}

// A plain disconnection hides the strip, as `bannerVisible` doesn't count that state; a following
// reconnection waits out the full delay again.
void ConnectionStatusProvider::onDisconnected() {
    m_reconnected = false;
    m_reconnectingVisible = false;
    cancelTimers();
    m_info = m_info.copyWith(ConnectionState::disconnected, std::nullopt, m_clock.now());
    notifyListeners();
}

void ConnectionStatusProvider::onExhausted() {
    m_reconnected = false;
    m_reconnectingVisible = false;
    cancelTimers();
    m_info = m_info.copyWith(ConnectionState::error);
    notifyListeners();
}

// Works only from the error state, so a second request does nothing. The state changes before the
// action runs, so events the action raises at once aren't overwritten. The strip hides until a
// reconnecting event starts the delay.
void ConnectionStatusProvider::retry() {
    if (m_info.state != ConnectionState::error) return;
    m_info = m_info.copyWith(ConnectionState::reconnecting, std::nullopt, std::nullopt, 0);
    m_reconnectingVisible = false;
    notifyListeners();
    if (m_retryAction) m_retryAction();
}

bool ConnectionStatusProvider::bannerVisible() const {
    return m_reconnected || m_info.state == ConnectionState::error || m_reconnectingVisible;
}

// Success is tested before the state, in the same order as in `bannerText`, so kind and text agree
// while the strip is visible.
QString ConnectionStatusProvider::bannerKind() const {
    if (!bannerVisible()) return QStringLiteral("hidden");
    if (m_reconnected) return QStringLiteral("ok");
    if (m_info.state == ConnectionState::error) return QStringLiteral("error");
    return QStringLiteral("reconnecting");
}

QString ConnectionStatusProvider::bannerId() const { return QStringLiteral("connection_banner_") + bannerKind(); }

// Doesn't check visibility: a hidden strip still has the text of its state.
QString ConnectionStatusProvider::bannerText() const {
    if (m_reconnected) return QStringLiteral("Подключено");
    switch (m_info.state) {
    case ConnectionState::disconnected: return QStringLiteral("Нет соединения");
    case ConnectionState::reconnecting: return QStringLiteral("Подключение...");
    case ConnectionState::connected: return QStringLiteral("Подключено");
    case ConnectionState::error: return QStringLiteral("Ошибка подключения");
    }
    return {};
}

QString ConnectionStatusProvider::bannerColor() const {
    const QString kind = bannerKind();
    if (kind == QLatin1String("ok")) return QStringLiteral("#57F287");
    if (kind == QLatin1String("error")) return QStringLiteral("#ED4245");
    if (kind == QLatin1String("reconnecting")) return QStringLiteral("#FAA61A");
    return QStringLiteral("transparent");
}

} // namespace vintorra
