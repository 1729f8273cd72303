#pragma once

#include <qcoro/qcorotask.h>

namespace vintorra {

// Keeps the screen awake during calls. The desktop does not dim a window in use, so enabling and
// disabling do nothing and complete at once.
class WakeLockService {
public:
    QCoro::Task<> enable() { co_return; }
    QCoro::Task<> disable() { co_return; }
    QCoro::Task<> dispose() { co_await disable(); }
};

} // namespace vintorra
