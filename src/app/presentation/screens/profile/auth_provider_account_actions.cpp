/*
 * Forwards account calls to the auth provider and the space question to a callback, keeping no
 * session state of its own.
 */
#include "presentation/screens/profile/auth_provider_account_actions.h"

#include "presentation/providers/auth_provider.h"

namespace vintorra {

// `auth` is held by reference and must outlive this object.
AuthProviderAccountActions::AuthProviderAccountActions(AuthProvider &auth, std::function<bool(const QString &)> isOwnSpace)
    : m_auth(auth), m_isOwnSpace(std::move(isOwnSpace)) {}

std::optional<User> AuthProviderAccountActions::currentUser() const { return m_auth.user(); }

QCoro::Task<std::optional<AccountDeleteResult>> AuthProviderAccountActions::deleteAccount(QString password) {
    return m_auth.deleteAccount(std::move(password));
}

QString AuthProviderAccountActions::lastError() const { return m_auth.errorMessageText(); }

QCoro::Task<> AuthProviderAccountActions::signOut() { return m_auth.logout(); }

// Without a callback the answer is false; calling an empty std::function would throw.
bool AuthProviderAccountActions::isOwnSpace(const QString &spaceId) const { return m_isOwnSpace && m_isOwnSpace(spaceId); }

} // namespace vintorra
