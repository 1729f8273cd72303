#pragma once

namespace vintorra {

// The operating system's text size setting as a factor (1.0 = 100 %), read once at start; the
// theme keeps it within its own bounds.
double systemTextScaleFactor();

} // namespace vintorra
