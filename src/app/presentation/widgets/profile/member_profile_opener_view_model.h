#pragma once

#include "presentation/widgets/profile/member_profile_opener.h"

#include <qqmlintegration.h>

namespace vintorra {

// The opener for the views that show people, on the registry's holders: the member profile, the
// current space's loaded members, the signed-in user and, when their features have registered
// them, the call and chat actions.
class MemberProfileOpenerViewModel : public vintorra::MemberProfileOpener {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double windowWidth MEMBER m_windowWidth)
public:
    explicit MemberProfileOpenerViewModel(QObject *parent = nullptr);

    // What the view shows next: "guestSheet", "rightPanel", "bottomSheet" or "" (nothing).
    Q_INVOKABLE QString openUserProfile(const QString &userId, const QString &username, const QString &displayName,
                                        const QString &avatarUrl);
    // The panel's actions for the profile the holder shows.
    Q_INVOKABLE bool canWriteToShown() const;
    Q_INVOKABLE bool canCallShown() const;
    Q_INVOKABLE void writeToShown();
    // Only after the view asked whether to leave the running call or channel.
    Q_INVOKABLE void callShown();

private:
    static QString nameOf(Shown shown);

    double m_windowWidth = 0;
};

} // namespace vintorra
