/*
 * Checks the arguments, then hands the script function to afterFrame.
 */
#include "presentation/utils/after_frame_qml.h"

#include "presentation/utils/after_frame.h"

#include <QDebug>

namespace vintorra {

void QmlAfterFrame::run(QObject *context, const QJSValue &fn) {
    if (!context || !fn.isCallable()) {
        qWarning() << "AfterFrame.run needs the object that asks and a function";
        return;
    }
    // The function is captured by value because it runs after this method has returned.
    afterFrame(context, [fn]() mutable {
        const QJSValue result = fn.call();
        // A script exception arrives as an error value.
        if (result.isError()) qWarning().noquote() << "AfterFrame.run:" << result.toString();
    });
}

} // namespace vintorra
