#pragma once

namespace vintorra {

class ServiceLocator;

// Registers, after the update configuration (`UpdateConfig`), the update service with the
// platform's install step, the update-check use case and the update state holder, in this order.
// Needs `ApiConfig` (its logger) and `Clock` registered before.
void registerUpdaterDependencies(ServiceLocator &locator);

} // namespace vintorra
