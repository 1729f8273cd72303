#include "presentation/widgets/profile/open_member_profile.h"

#include "core/di/service_locator.h"
#include "presentation/providers/member_profile_provider.h"
#include "presentation/widgets/profile/member_profile_opener_view_model.h"

namespace vintorra {

void openMemberProfile(QObject *context, double windowWidth, const QString &userId, const QString &username,
                       const QString &displayName, const QString &avatarUrl) {
    if (!ServiceLocator::instance().isRegistered<MemberProfileProvider>()) return;
    auto *opener = new MemberProfileOpenerViewModel(context);
    opener->setProperty("windowWidth", windowWidth);
    opener->openUserProfile(userId, username, displayName, avatarUrl);
    opener->deleteLater();
}

} // namespace vintorra
