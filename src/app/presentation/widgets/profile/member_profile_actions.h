#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// What opening a person's profile needs of the call screens and the call engine: the guest test
// that comes before every profile, and the direct call of "Позвонить". The call features provide it.
class ProfileCallActions {
public:
    virtual ~ProfileCallActions() = default;
    // Shows the guest sheet when the person is a guest of the current call; answers whether it did.
    virtual bool tryShowGuestParticipantSheet(const QString &userId, const QString &displayName) = 0;
    // The call or voice channel the user is in, if any.
    virtual std::optional<QString> currentMediaActivity() const = 0;
    // Asks whether to leave that activity for a new call.
    virtual QCoro::Task<bool> confirmMediaSwitch(QString activity) = 0;
    // A call in the direct chat, or (without one) to the person in the current space.
    virtual void startCall(std::optional<QString> conversationId, QString avatarUrl, QString displayName,
                           std::optional<QString> targetUserId, std::optional<QString> spaceId) = 0;
};

// What "Написать" and the call need of the conversations: the direct chats with a person.
class ProfileChatActions {
public:
    virtual ~ProfileChatActions() = default;
    // Selects the direct chat with the person in the space, or prepares a pending one.
    virtual void openDirectChatFromMember(const QString &avatarUrl, const QString &userId, const QString &displayName,
                                          const QString &spaceId) = 0;
    // The first direct chat, in list order, with this person in this space.
    virtual std::optional<QString> findDmConversationId(const QString &userId, const QString &spaceId) const = 0;
};

} // namespace vintorra
