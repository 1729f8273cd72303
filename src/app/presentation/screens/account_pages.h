#pragma once

namespace vintorra {

class Navigator;

// The pages of the account screens: profile editor, security (device sessions), debug logs, and
// the sign-in, registration and recovery screens as they land.
void registerAccountPages(Navigator &navigator);

} // namespace vintorra
