#pragma once

namespace vintorra {

class ServiceLocator;

// Ends the session's traffic before the registry is torn down: every request still in flight fails
// now, and a token refresh waiting to try again ends, while the holders and use cases that wait for
// them still live and can finish their coroutines. Torn down first, they would leave those coroutines
// suspended for good (and a late answer nowhere to go).
void closeConnectionsForShutdown(ServiceLocator &locator);

} // namespace vintorra
