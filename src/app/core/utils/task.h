#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

// Starts a coroutine nobody awaits. Whatever it throws is caught, logged and dropped here, so no
// exception ever reaches the event loop. Use this and never drop a Task on the floor.
void spawn(QCoro::Task<> task, const char *what);

} // namespace vintorra
