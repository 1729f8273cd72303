/*
 * Manages guest access to a room: creating, listing and revoking invite links, and listing,
 * admitting and rejecting waiting guests. Each use case checks its input first and returns a
 * ValidationException failure without touching the repository. After that the repository call runs
 * inside a try, and rtcFailure turns whatever is thrown into a failed Result. The two use cases
 * that build link entities also need the clock, because parsing a link takes the current time.
 */
#include "domain/use_cases/rtc/guest_invite_use_cases.h"

#include "core/utils/clock.h"
#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

namespace {

// Builds the failed Result for refused input. The text must be UTF-8, as the Cyrillic messages are
// plain char literals decoded with fromUtf8.
template <typename T>
Result<T> guestInputRefused(const char *text) {
    return Result<T>::failure(ValidationException(QString::fromUtf8(text)));
}

// Shared by the use cases below so that the same missing id gives the same message.
constexpr const char *guestRoomRequired = "roomId не может быть пустым";
constexpr const char *guestIdRequired = "guestId не может быть пустым";

} // namespace

QCoro::Task<Result<GuestInviteLinkEntity>> GenerateGuestInviteUseCase::execute(QString roomId, bool canAudio, bool canChat,
                                                                               bool canScreenShare, bool canVideo,
                                                                               std::optional<QString> label,
                                                                               qint64 maxUses, qint64 ttlMinutes) {
    using Out = Result<GuestInviteLinkEntity>;
    if (roomId.isEmpty()) co_return guestInputRefused<GuestInviteLinkEntity>(guestRoomRequired);
    // Both ends are allowed: 1 and 43200 pass, 0 and 43201 are refused. 43200 minutes are 30 days.
    if (ttlMinutes < 1 || ttlMinutes > 43200)
        co_return guestInputRefused<GuestInviteLinkEntity>("ttlMinutes должен быть от 1 до 43200");
    if (maxUses < 1 || maxUses > 100) co_return guestInputRefused<GuestInviteLinkEntity>("maxUses должен быть от 1 до 100");
    // No label at all is fine, but a given one may not be empty. QString::size counts UTF-16
    // units, so an emoji outside the basic plane takes two of the 50.
    if (label && (label->isEmpty() || label->size() > 50))
        co_return guestInputRefused<GuestInviteLinkEntity>("label должен быть от 1 до 50 символов");
    try {
        // The initializer order is audio, video, screen share, chat, unlike the parameter list,
        // which puts chat second and video last. All four are bools, so a mix-up would compile and
        // grant the wrong rights.
        const GuestPermissions rights{canAudio, canVideo, canScreenShare, canChat};
        const QJsonObject reply = co_await m_repository.generateInviteLink(roomId, rights, label, maxUses, ttlMinutes);
        // The time is read after the reply has arrived, not when the request was sent.
        co_return Out::success(GuestInviteLinkEntity::fromJson(reply, m_clock.now()));
    } catch (...) {
        co_return rtcFailure<GuestInviteLinkEntity>(std::current_exception());
    }
}

QCoro::Task<Result<QList<GuestInviteLinkEntity>>> ListGuestInvitesUseCase::execute(QString roomId) {
    if (roomId.isEmpty()) co_return guestInputRefused<QList<GuestInviteLinkEntity>>(guestRoomRequired);
    try {
        // Held in a local: GCC 12 loses a range-for's temporary that comes from a co_await.
        const QJsonArray listed = co_await m_repository.listInviteLinks(roomId);
        // Read once, so that all links of one reply are parsed against the same instant.
        const QDateTime now = m_clock.now();
        QList<GuestInviteLinkEntity> links;
        for (const QJsonValue &item : listed) {
            // toObject would turn a non-object into an empty object, so it is refused instead. The
            // throw lands in the catch below: one bad element fails the whole list and no partial
            // list is returned.
            if (!item.isObject()) throw std::runtime_error("invite list element is not an object");
            links.append(GuestInviteLinkEntity::fromJson(item.toObject(), now));
        }
        co_return Result<QList<GuestInviteLinkEntity>>::success(std::move(links));
    } catch (...) {
        co_return rtcFailure<QList<GuestInviteLinkEntity>>(std::current_exception());
    }
}

QCoro::Task<Result<void>> RevokeGuestInviteUseCase::execute(QString inviteToken) {
    // Revoking needs the token alone; no room id is involved.
    if (inviteToken.isEmpty()) co_return guestInputRefused<void>("inviteToken не может быть пустым");
    try {
        co_await m_repository.revokeInviteLink(inviteToken);
        co_return Result<void>::success();
    } catch (...) {
        co_return rtcFailure<void>(std::current_exception());
    }
}

QCoro::Task<Result<QList<WaitingGuest>>> ListWaitingGuestsUseCase::execute(QString roomId) {
    if (roomId.isEmpty()) co_return guestInputRefused<QList<WaitingGuest>>(guestRoomRequired);
    try {
        QList<WaitingGuest> guests = co_await m_repository.listWaitingGuests(roomId);
        co_return Result<QList<WaitingGuest>>::success(std::move(guests));
    } catch (...) {
        co_return rtcFailure<QList<WaitingGuest>>(std::current_exception());
    }
}

QCoro::Task<Result<void>> AdmitGuestUseCase::execute(QString roomId, QString guestId) {
    if (roomId.isEmpty()) co_return guestInputRefused<void>(guestRoomRequired);
    // With both ids empty the room's message wins, since it is checked first.
    if (guestId.isEmpty()) co_return guestInputRefused<void>(guestIdRequired);
    try {
        co_await m_repository.admitGuest(roomId, guestId);
        co_return Result<void>::success();
    } catch (...) {
        co_return rtcFailure<void>(std::current_exception());
    }
}

QCoro::Task<Result<void>> RejectGuestUseCase::execute(QString roomId, QString guestId) {
    if (roomId.isEmpty()) co_return guestInputRefused<void>(guestRoomRequired);
    if (guestId.isEmpty()) co_return guestInputRefused<void>(guestIdRequired);
    try {
        // Same checks and same order as admitting; only the repository call differs.
        co_await m_repository.rejectGuest(roomId, guestId);
        co_return Result<void>::success();
    } catch (...) {
        co_return rtcFailure<void>(std::current_exception());
    }
}

} // namespace vintorra
