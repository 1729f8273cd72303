#pragma once

#include "presentation/providers/member_profile_data.h"

#include <QObject>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class MemberProfileProvider;
class ProfileCallActions;
class ProfileChatActions;

// Turns a tap on a person (in a list, on a message's author, on a mention) into a profile: the
// guest sheet for a guest of the current call, else the member profile in the right-hand panel
// when the window has room for it, else in a bottom sheet. The profile itself lives in
// MemberProfileProvider; this keeps no state.
class MemberProfileOpener : public QObject {
    Q_OBJECT
public:
    // Left column, divider and the smallest message panel: at least 945 logical pixels in all.
    static bool canShowRightPanel(double windowWidth) { return windowWidth - 240 - 5 - 400 >= 300; }

    enum class Shown { nothing, guestSheet, rightPanel, bottomSheet };

    struct Author {
        QString userId;
        QString name;
        std::optional<QString> firstName;
        std::optional<QString> lastName;
        std::optional<QString> avatarUrl;
        QString type;  // "bot" for bots
    };

    struct Dependencies {
        MemberProfileProvider &profiles;
        // The loaded member of the current space with this id.
        std::function<std::optional<MemberProfileData>(const QString &userId)> loadedMember;
        std::function<std::optional<User>()> currentUser;
        std::function<std::optional<QString>()> currentSpaceId;
        // None until the call and conversation features provide them: no guests, no calls or chats.
        ProfileCallActions *calls = nullptr;
        ProfileChatActions *chats = nullptr;
    };

    explicit MemberProfileOpener(Dependencies deps, QObject *parent = nullptr);

    Shown onUserProfileTap(const QString &userId, const QString &username, const QString &displayName,
                           const QString &avatarUrl, double windowWidth);
    Shown onAuthorTap(const Author &author, double windowWidth);
    // A "user" mention; the mention's display name carries its "@".
    Shown onUserMentionTap(const QString &targetId, const QString &mentionDisplayName, double windowWidth);

    MemberProfileData resolveProfileData(const Author &author) const;
    bool isSelf(const QString &userId) const;
    // The panel's actions for a person: none for oneself, no call for a bot.
    bool canWriteTo(const MemberProfileData &data) const { return !isSelf(data.userId); }
    bool canCall(const MemberProfileData &data) const { return !isSelf(data.userId) && !data.isBot; }

    void performWriteMessage(const MemberProfileData &data);
    // `switchConfirmed`: the view already asked whether to leave the running call or channel (the
    // panel's "Позвонить" asks before it gets here), so asking again would only say no.
    QCoro::Task<> performCall(MemberProfileData data, bool switchConfirmed = false);

private:
    bool isGuestShown(const QString &userId, const QString &displayName);
    // Loaded member, then the signed-in user, then what the tap carried.
    MemberProfileData resolve(const QString &userId, const std::function<MemberProfileData()> &fromTap) const;
    Shown open(const MemberProfileData &data, double windowWidth);

    Dependencies m_deps;
};

} // namespace vintorra
