#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace vintorra {

// Runs `fn` after the current frame has been built (the next turn of the event loop), and only
// while `context` still exists. Screens navigate this way, never from inside a build.
template <typename Fn>
void afterFrame(QObject *context, Fn &&fn) {
    QMetaObject::invokeMethod(context, std::forward<Fn>(fn), Qt::QueuedConnection);
}

} // namespace vintorra
