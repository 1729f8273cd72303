#include "presentation/screens/profile/auth_provider_account_actions.h"

#include "presentation/providers/auth_provider.h"

namespace vintorra {

AuthProviderAccountActions::AuthProviderAccountActions(AuthProvider &auth, SignOutCascade cascade,
                                                       std::function<bool(const QString &)> isOwnSpace)
    : m_auth(auth), m_cascade(std::move(cascade)), m_isOwnSpace(std::move(isOwnSpace)) {}

std::optional<User> AuthProviderAccountActions::currentUser() const { return m_auth.user(); }

QCoro::Task<std::optional<AccountDeleteResult>> AuthProviderAccountActions::deleteAccount(QString password) {
    return m_auth.deleteAccount(std::move(password));
}

QString AuthProviderAccountActions::lastError() const { return m_auth.errorMessageText(); }

QCoro::Task<> AuthProviderAccountActions::signOutCascade() { return m_cascade.run(); }

bool AuthProviderAccountActions::isOwnSpace(const QString &spaceId) const { return m_isOwnSpace && m_isOwnSpace(spaceId); }

} // namespace vintorra
