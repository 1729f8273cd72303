/*
 * Connects the opener to the service registry and gives QML a string and boolean interface to it.
 * The constructor collects the dependencies once; later calls go through those captured pointers,
 * while the actions on the shown profile ask the registry for the profile holder each time. A view
 * sets the window width, opens a profile, and then uses the can and do methods, which work on
 * whatever profile the holder has at that moment.
 */
#include "presentation/widgets/profile/member_profile_opener_view_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "domain/entities/space_member.h"
#include "presentation/providers/current_user_source.h"
#include "presentation/providers/member_profile_provider.h"
#include "presentation/providers/space_members_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/widgets/profile/member_profile_actions.h"

namespace vintorra {

namespace {

// Null stands for a feature that is not registered. The locator keeps ownership, so the pointer
// must not be deleted.
template <typename T>
T *registered() {
    auto &locator = ServiceLocator::instance();
    return locator.isRegistered<T>() ? &locator.get<T>() : nullptr;
}

// The optional features are looked up here, at construction: one registered later stays unknown to
// this opener. The lambdas hold plain pointers, so the registered objects must outlive it.
MemberProfileOpener::Dependencies registeredDependencies() {
    auto *members = registered<SpaceMembersProvider>();
    auto *user = registered<CurrentUserSource>();
    auto *spaces = registered<SpacesProvider>();
    return {getIt<MemberProfileProvider>(),
            [members](const QString &userId) -> std::optional<MemberProfileData> {
                if (!members) return std::nullopt;
                // A linear search over the members loaded now; the first match wins, and no match
                // lets resolve go on to the signed-in user.
                for (const SpaceMember &member : members->members()) {
                    if (member.userId == userId) return MemberProfileData::fromSpaceMember(member);
                }
                return std::nullopt;
            },
            [user]() -> std::optional<User> { return user ? user->currentUser() : std::nullopt; },
            [spaces]() -> std::optional<QString> {
                // No selected space becomes nullopt, which makes writing and calling do nothing.
                if (!spaces || !spaces->hasSelectedSpace()) return std::nullopt;
                return spaces->selectedSpaceId();
            },
            registered<ProfileCallActions>(),
            registered<ProfileChatActions>()};
}

} // namespace

MemberProfileOpenerViewModel::MemberProfileOpenerViewModel(QObject *parent)
    : MemberProfileOpener(registeredDependencies(), parent) {}

// These strings are what the view compares against, so renaming one means changing the view too.
// The switch has no default, which lets compilers warn when a new Shown value is left out.
QString MemberProfileOpenerViewModel::nameOf(Shown shown) {
    switch (shown) {
    case Shown::guestSheet: return QStringLiteral("guestSheet");
    case Shown::rightPanel: return QStringLiteral("rightPanel");
    case Shown::bottomSheet: return QStringLiteral("bottomSheet");
    case Shown::nothing: break;
    }
    return {};
}

QString MemberProfileOpenerViewModel::openUserProfile(const QString &userId, const QString &username,
                                                      const QString &displayName, const QString &avatarUrl) {
    // Until the view sets the width it is 0, which is too narrow for the panel and gives
    // "bottomSheet".
    return nameOf(onUserProfileTap(userId, username, displayName, avatarUrl, m_windowWidth));
}

// False when no profile is open, so the view needs no check of its own.
bool MemberProfileOpenerViewModel::canWriteToShown() const {
    const auto &shown = getIt<MemberProfileProvider>().profile();
    return shown && canWriteTo(*shown);
}

bool MemberProfileOpenerViewModel::canCallShown() const {
    const auto &shown = getIt<MemberProfileProvider>().profile();
    return shown && canCall(*shown);
}

void MemberProfileOpenerViewModel::writeToShown() {
    auto &profiles = getIt<MemberProfileProvider>();
    if (!profiles.profile()) return;
    // The message goes first, while the holder still has the profile. The profile is closed
    // afterwards even when performWriteMessage returned early, for instance for a guest.
    performWriteMessage(*profiles.profile());
    profiles.closeProfile();
}

void MemberProfileOpenerViewModel::callShown() {
    auto &profiles = getIt<MemberProfileProvider>();
    if (!profiles.profile()) return;
    // The view asked before it called here whether to leave the running call or channel.
    spawn(performCall(*profiles.profile(), true), "direct call from a profile");
    profiles.closeProfile();
}

} // namespace vintorra
