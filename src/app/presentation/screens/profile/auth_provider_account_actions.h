#pragma once

#include "presentation/providers/account_session_actions.h"
#include "presentation/providers/current_user_source.h"

#include <functional>

namespace vintorra {

class AuthProvider;

// The account screens' view of the signed-in session: the user they open with, the account
// deletion, and the sign-out (which empties every feature's state of the user first).
class AuthProviderAccountActions final : public AccountSessionActions, public CurrentUserSource {
public:
    // `isOwnSpace`: whether a space is among the user's loaded spaces.
    AuthProviderAccountActions(AuthProvider &auth, std::function<bool(const QString &)> isOwnSpace);

    std::optional<User> currentUser() const override;

    QCoro::Task<std::optional<AccountDeleteResult>> deleteAccount(QString password) override;
    QString lastError() const override;
    QCoro::Task<> signOut() override;
    bool isOwnSpace(const QString &spaceId) const override;

private:
    AuthProvider &m_auth;
    std::function<bool(const QString &)> m_isOwnSpace;
};

} // namespace vintorra
