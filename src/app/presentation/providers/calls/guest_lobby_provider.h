#pragma once

#include "core/events/event_bus.h"
#include "core/session/session_scoped.h"
#include "core/utils/clock.h"
#include "domain/entities/waiting_guest.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace vintorra {

class AdmitGuestUseCase;
class CallSoundService;
class ListWaitingGuestsUseCase;
class RejectGuestUseCase;

// The lobby of one room at a time: the guests waiting to enter it, with admit and reject. It hears
// of the lobby only through events: a guest who starts waiting is appended at once (with a knock),
// any other change reloads the list 500 ms after the last notice (a burst folds into one request),
// and a new connection reloads it at once. Bound by a load or by the first lobby event while unbound;
// events of other rooms are ignored while bound.
class GuestLobbyProvider : public QObject, public SessionScoped {
    Q_OBJECT
    Q_PROPERTY(QString roomId READ roomIdText NOTIFY changed)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isAnyAdmitting READ isAnyAdmitting NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)

public:
    static constexpr Millis reloadFold{500};

    struct UseCases {
        ListWaitingGuestsUseCase &list;
        AdmitGuestUseCase &admit;
        RejectGuestUseCase &reject;
    };

    GuestLobbyProvider(EventBus &bus, UseCases useCases, CallSoundService *sounds, Clock &clock,
                       QObject *parent = nullptr);
    ~GuestLobbyProvider() override;

    QCoro::Task<> loadWaitingGuests(QString roomId);
    QCoro::Task<> admitGuest(QString roomId, QString guestId);
    QCoro::Task<> rejectGuest(QString roomId, QString guestId);
    // Admits every guest waiting at the moment of the call, all at once.
    QCoro::Task<> admitAll(QString roomId);
    void clearRoom();
    QCoro::Task<> resetForSignOut() override;
    void dispose();

    const std::optional<QString> &roomId() const { return m_roomId; }
    QString roomIdText() const { return m_roomId.value_or(QString()); }
    const QList<WaitingGuest> &waitingGuests() const { return m_guests; }
    int waitingCount() const { return int(m_guests.size()); }
    bool isLoading() const { return m_isLoading; }
    bool isAnyAdmitting() const { return !m_admittingIds.isEmpty(); }
    const QSet<QString> &admittingIds() const { return m_admittingIds; }
    const QSet<QString> &rejectingIds() const { return m_rejectingIds; }
    const std::optional<QString> &error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }

Q_SIGNALS:
    void changed();

private:
    enum class Decision { admit, reject };
    QCoro::Task<> decide(Decision decision, QString roomId, QString guestId);
    // True when an event of this room may change the holder; binds an unbound holder to it.
    bool followRoom(const QString &roomId);
    void onGuestWaiting(const QString &roomId, const QString &guestId, const QString &displayName,
                        const std::optional<QString> &inviteLabel);
    void removeGuest(const QString &guestId);

    UseCases m_useCases;
    QPointer<CallSoundService> m_sounds;
    Clock &m_clock;
    std::optional<QString> m_roomId;
    QList<WaitingGuest> m_guests;
    bool m_isLoading = false;
    QSet<QString> m_admittingIds;
    QSet<QString> m_rejectingIds;
    std::optional<QString> m_error;
    DeferredTimer m_reloadTimer;
    // Bumped at sign-out: replies of work started for the previous user are dropped.
    quint64 m_session = 0;
    std::vector<Subscription> m_subscriptions;
};

} // namespace vintorra
