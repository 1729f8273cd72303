#pragma once

namespace vintorra {

class Navigator;

// The pages of the account screens: profile editor, security (device sessions), debug logs, and
// the sign-in, registration, verification and recovery screens.
void registerAccountPages(Navigator &navigator);

} // namespace vintorra
