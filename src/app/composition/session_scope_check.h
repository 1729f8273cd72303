#pragma once

namespace vintorra {

class ServiceLocator;

// Every registered type whose objects keep per-user state (SessionScoped) must have joined the
// registry's SessionScope; otherwise a sign-out would leave that state to the next user. Throws
// std::logic_error naming each one that did not (and when the scope itself is missing).
void requireSessionScopeCoversUserState(const ServiceLocator &locator);

} // namespace vintorra
