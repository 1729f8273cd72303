#pragma once

#include "presentation/providers/invites/joined_space_selector.h"

#include <QMetaObject>

namespace vintorra {

class AuthProvider;
class SpaceInviteJoinProvider;
class SpacesProvider;

// The join flow's view of the user's space list, over SpacesProvider.
class SpacesProviderJoinedSelector final : public JoinedSpaceSelector {
public:
    explicit SpacesProviderJoinedSelector(SpacesProvider &spaces) : m_spaces(spaces) {}
    bool hasSpaces() const override;
    bool isLoading() const override;
    QCoro::Task<> loadSpaces() override;
    bool contains(const QString &spaceId) const override;
    void select(const QString &spaceId) override;

private:
    SpacesProvider &m_spaces;
};

// Hands the sign-in state to the join flow whenever it settles: signed in (with whether the
// address is verified) or signed out. The passing states (checking, signing in, a lost
// connection) move nothing. Once now, and then on every change of the holder.
QMetaObject::Connection feedInviteFlowAuthState(AuthProvider &auth, SpaceInviteJoinProvider &flow);

} // namespace vintorra
