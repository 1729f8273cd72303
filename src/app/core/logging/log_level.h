#pragma once

namespace vintorra {

// Ascending severity; a logger writes a line when its level is at or above the logger's minimum.
enum class LogLevel { debug, info, warning, error };

} // namespace vintorra
