/*
 * Start-up check that compares the registry's list of per-user types with what the session scope
 * covers, and throws one error naming all the gaps together.
 */
#include "composition/session_scope_check.h"

#include "core/di/service_locator.h"
#include "core/session/session_scope.h"

#include <QStringList>

#include <stdexcept>

namespace vintorra {

void requireSessionScopeCoversUserState(const ServiceLocator &locator) {
    const SessionScope *scope = locator.find<SessionScope>();
    QStringList missing;
    for (const auto &[type, name] : locator.userStateTypes()) {
        // With no scope, every per-user type counts as missing; a registry without such types
        // passes even then.
        if (!scope || !scope->covers(type)) missing << name;
    }
    if (missing.isEmpty()) return;
    // Sorted so the message does not depend on registration order.
    missing.sort();
    throw std::logic_error(QStringLiteral("Per-user state outside the session scope (a sign-out would leave it to the "
                                          "next user): %1. Join each where its area module registers it "
                                          "(joinSessionScope).")
                               .arg(missing.join(QStringLiteral(", ")))
                               .toStdString());
}

} // namespace vintorra
