#pragma once

#include "core/exceptions/result.h"
#include "domain/entities/guest_invite_link.h"
#include "domain/repositories/rtc_repository.h"

#include <QList>

namespace vintorra {

class Clock;

// Creates a guest invite link for a room. Bad settings fail with a ValidationException and send
// nothing: a time to live of 1 to 43200 minutes, 1 to 100 uses, a given label of 1 to 50 characters.
class GenerateGuestInviteUseCase {
public:
    GenerateGuestInviteUseCase(RtcRepository &repository, Clock &clock) : m_repository(repository), m_clock(clock) {}
    QCoro::Task<Result<GuestInviteLinkEntity>> execute(QString roomId, bool canAudio, bool canChat, bool canScreenShare,
                                                       bool canVideo, std::optional<QString> label, qint64 maxUses,
                                                       qint64 ttlMinutes);

private:
    RtcRepository &m_repository;
    Clock &m_clock;
};

// The guest invite links of a room, in reply order.
class ListGuestInvitesUseCase {
public:
    ListGuestInvitesUseCase(RtcRepository &repository, Clock &clock) : m_repository(repository), m_clock(clock) {}
    QCoro::Task<Result<QList<GuestInviteLinkEntity>>> execute(QString roomId);

private:
    RtcRepository &m_repository;
    Clock &m_clock;
};

class RevokeGuestInviteUseCase {
public:
    explicit RevokeGuestInviteUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString inviteToken);

private:
    RtcRepository &m_repository;
};

// The waiting guests of a room's lobby.
class ListWaitingGuestsUseCase {
public:
    explicit ListWaitingGuestsUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<WaitingGuest>>> execute(QString roomId);

private:
    RtcRepository &m_repository;
};

class AdmitGuestUseCase {
public:
    explicit AdmitGuestUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString roomId, QString guestId);

private:
    RtcRepository &m_repository;
};

class RejectGuestUseCase {
public:
    explicit RejectGuestUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString roomId, QString guestId);

private:
    RtcRepository &m_repository;
};

} // namespace vintorra
