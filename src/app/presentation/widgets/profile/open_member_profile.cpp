/*
 * Each function creates a short-lived opener under the given context, passes it one tap and
 * schedules its deletion. The registration check has to come first, because the opener's
 * constructor fetches the profile holder. The Shown result is dropped, so callers learn nothing of
 * the surface chosen.
 */
#include "presentation/widgets/profile/open_member_profile.h"

#include "core/di/service_locator.h"
#include "presentation/providers/member_profile_provider.h"
#include "presentation/widgets/profile/member_profile_opener_view_model.h"

namespace vintorra {

void openMemberProfile(QObject *context, double windowWidth, const QString &userId, const QString &username,
                       const QString &displayName, const QString &avatarUrl) {
    if (!ServiceLocator::instance().isRegistered<MemberProfileProvider>()) return;
    auto *opener = new MemberProfileOpenerViewModel(context);
    // The width field is private and reachable only as a property. It must be set before the next
    // call, which reads it; the other two functions pass the width as an argument.
    opener->setProperty("windowWidth", windowWidth);
    opener->openUserProfile(userId, username, displayName, avatarUrl);
    // Deletion waits for the event loop; if the context dies sooner, it takes the opener with it
    // as its child.
    opener->deleteLater();
}

void openAuthorProfile(QObject *context, double windowWidth, const MemberProfileOpener::Author &author) {
    if (!ServiceLocator::instance().isRegistered<MemberProfileProvider>()) return;
    auto *opener = new MemberProfileOpenerViewModel(context);
    opener->onAuthorTap(author, windowWidth);
    opener->deleteLater();
}

void openMentionedProfile(QObject *context, double windowWidth, const QString &userId, const QString &mentionText) {
    if (!ServiceLocator::instance().isRegistered<MemberProfileProvider>()) return;
    auto *opener = new MemberProfileOpenerViewModel(context);
    opener->onUserMentionTap(userId, mentionText, windowWidth);
    opener->deleteLater();
}

} // namespace vintorra
