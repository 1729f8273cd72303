#pragma once

#include <QJSValue>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

// `AfterFrame.run(context, fn)` for views: calls `fn` in the next turn of the event loop, and only
// while `context` (the page or item that asked) still exists; what the C++ `afterFrame` does. Views
// use it instead of `Qt.callLater`, which Qt 6.4 describes to qmllint as a plain value rather than a
// method, and which would still call into a page that is gone.
class QmlAfterFrame : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AfterFrame)
    QML_SINGLETON

public:
    explicit QmlAfterFrame(QObject *parent = nullptr) : QObject(parent) {}

    // A script error thrown by `fn` is logged, never thrown into the event loop.
    Q_INVOKABLE void run(QObject *context, const QJSValue &fn);
};

} // namespace vintorra
