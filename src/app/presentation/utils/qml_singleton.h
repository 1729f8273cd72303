#pragma once

#include "core/di/service_locator.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <exception>

namespace vintorra {

// The `create` of a QML singleton that hands the registry's object to the view tree: the views and
// the code that reaches the object through `getIt` share one instance, which QML never deletes.
template <typename T>
T *qmlSingletonFromRegistry() {
    try {
        T &object = getIt<T>();
        QJSEngine::setObjectOwnership(&object, QJSEngine::CppOwnership);
        return &object;
    } catch (const std::exception &e) {
        qWarning().noquote() << "QML singleton unavailable:" << e.what();
        return nullptr;
    }
}

} // namespace vintorra
