/*
 * Keeps the waiting list of one room current from bus events and carries out the host's decisions.
 * A waiting guest is appended directly, while other notices and reconnections go through
 * loadWaitingGuests, which replaces the whole list. admitGuest and rejectGuest share decide, which
 * marks the guest as in flight, waits for the use case and then removes the guest or sets an
 * error. A sign-out advances m_session, so replies awaited across it change nothing.
 */
#include "presentation/providers/calls/guest_lobby_provider.h"

#include "core/utils/task.h"
#include "data/services/call_sound_service.h"
#include "domain/events/call_events.h"
#include "domain/events/connection_events.h"
#include "domain/use_cases/rtc/guest_invite_use_cases.h"

namespace vintorra {

GuestLobbyProvider::GuestLobbyProvider(EventBus &bus, UseCases useCases, CallSoundService *sounds, Clock &clock,
                                       QObject *parent)
    : QObject(parent), m_useCases(useCases), m_sounds(sounds), m_clock(clock) {
    m_subscriptions.push_back(bus.on<GuestWaitingEvent>(this, [this](const GuestWaitingEvent &event) {
        onGuestWaiting(event.roomId, event.guestId, event.displayName, event.inviteLabel);
    }));
    m_subscriptions.push_back(bus.on<GuestLobbyUpdatedEvent>(this, [this](const GuestLobbyUpdatedEvent &event) {
        if (!followRoom(event.roomId)) return;
        const QString roomId = event.roomId;
        // A new notice puts its timer in place of the pending one: notices at 0, 200 and 400 ms
        // lead to a single reload at about 900 ms.
        m_reloadTimer = m_clock.startTimer(reloadFold, false, this, [this, roomId] {
            m_reloadTimer.reset();
            spawn(loadWaitingGuests(roomId), "guest lobby reload");
        });
    }));
    m_subscriptions.push_back(bus.on<WebSocketConnectedEvent>(this, [this](const WebSocketConnectedEvent &) {
        if (m_roomId) spawn(loadWaitingGuests(*m_roomId), "guest lobby reload after a connection");
    }));
}

GuestLobbyProvider::~GuestLobbyProvider() { dispose(); }

void GuestLobbyProvider::dispose() {
    m_reloadTimer.reset();
    m_subscriptions.clear();
}

// With no room bound, the event's room is bound; with room A bound, an event of A passes and one
// of B is refused.
bool GuestLobbyProvider::followRoom(const QString &roomId) {
    if (m_roomId && *m_roomId != roomId) return false;
    m_roomId = roomId;
    return true;
}

void GuestLobbyProvider::onGuestWaiting(const QString &roomId, const QString &guestId, const QString &displayName,
                                        const std::optional<QString> &inviteLabel) {
    if (!followRoom(roomId)) return;
    // A guest already listed is neither added twice nor announced by a second knock.
    for (const WaitingGuest &guest : std::as_const(m_guests))
        if (guest.guestId == guestId) return;
    m_guests.append(WaitingGuest{guestId, displayName, m_clock.now().toLocalTime(), inviteLabel});
    // The knock may fail without touching the lobby.
    if (m_sounds) spawn(m_sounds->playKnockSound(), "guest knock");
    Q_EMIT changed();
}

void GuestLobbyProvider::removeGuest(const QString &guestId) {
    QList<WaitingGuest> next;
    for (const WaitingGuest &guest : std::as_const(m_guests))
        if (guest.guestId != guestId) next.append(guest);
    m_guests = std::move(next);
}

QCoro::Task<> GuestLobbyProvider::loadWaitingGuests(QString roomId) {
    QPointer<GuestLobbyProvider> self(this);
    const quint64 session = m_session;
    // Unlike followRoom, an explicit load moves the binding even when another room was bound.
    m_roomId = roomId;
    m_isLoading = true;
    m_error.reset();
    Q_EMIT changed();
    Result<QList<WaitingGuest>> result = co_await m_useCases.list.execute(roomId);
    if (!self || session != m_session) co_return;
    if (result.isSuccess())
        m_guests = result.value();
    else
        m_error = QStringLiteral("Не удалось загрузить список ожидающих");
    m_isLoading = false;
    Q_EMIT changed();
}

QCoro::Task<> GuestLobbyProvider::admitGuest(QString roomId, QString guestId) {
    return decide(Decision::admit, std::move(roomId), std::move(guestId));
}

QCoro::Task<> GuestLobbyProvider::rejectGuest(QString roomId, QString guestId) {
    return decide(Decision::reject, std::move(roomId), std::move(guestId));
}

QCoro::Task<> GuestLobbyProvider::decide(Decision decision, QString roomId, QString guestId) {
    const bool admitting = decision == Decision::admit;
    // Admissions and rejections are tracked apart, so a repeat is dropped only for the same
    // decision on the same guest.
    QSet<QString> &inFlight = admitting ? m_admittingIds : m_rejectingIds;
    if (inFlight.contains(guestId)) co_return;
    QPointer<GuestLobbyProvider> self(this);
    const quint64 session = m_session;
    inFlight.insert(guestId);
    m_error.reset();
    Q_EMIT changed();
    Result<void> result = Result<void>::success();
    if (admitting)
        result = co_await m_useCases.admit.execute(roomId, guestId);
    else
        result = co_await m_useCases.reject.execute(roomId, guestId);
    if (!self || session != m_session) co_return;
    // The service answers INTERNAL_ERROR for a guest who left the lobby meanwhile: gone either way.
    if (result.isSuccess() || result.error().message().contains(QLatin1String("INTERNAL_ERROR")))
        removeGuest(guestId);
    else
        m_error = admitting ? QStringLiteral("Не удалось допустить гостя") : QStringLiteral("Не удалось отклонить гостя");
    (admitting ? m_admittingIds : m_rejectingIds).remove(guestId);
    Q_EMIT changed();
}

QCoro::Task<> GuestLobbyProvider::admitAll(QString roomId) {
    std::vector<QCoro::Task<>> admits;
    // The loop runs over a copy because admitGuest starts working as soon as it is called and
    // m_guests may change meanwhile. The tasks are all started before the first is awaited, so the
    // requests overlap.
    for (const WaitingGuest &guest : QList<WaitingGuest>(m_guests)) admits.push_back(admitGuest(roomId, guest.guestId));
    for (QCoro::Task<> &admit : admits) co_await admit;
}

// Unbinds the room too, so the next lobby event binds the provider afresh. The pending reload is
// dropped with it, or it would bind the old room again.
void GuestLobbyProvider::clearRoom() {
    m_roomId.reset();
    m_guests.clear();
    m_admittingIds.clear();
    m_rejectingIds.clear();
    m_error.reset();
    m_isLoading = false;
    m_reloadTimer.reset();
    Q_EMIT changed();
}

QCoro::Task<> GuestLobbyProvider::resetForSignOut() {
    // Goes up before clearRoom emits changed, so a load started by a slot in answer already
    // carries the new session.
    ++m_session;
    clearRoom();
    co_return;
}

} // namespace vintorra
