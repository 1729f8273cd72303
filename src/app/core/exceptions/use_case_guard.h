#pragma once

#include "core/exceptions/result.h"

#include <qcoro/qcorotask.h>

namespace vintorra {

// The one way use cases turn thrown failures into a Result: kinds of ApiException pass through
// unchanged, anything else becomes an UnknownApiException "<prefix><error text>" (the prefix is the
// operation's own, e.g. "Unexpected error loading spaces: ").
template <typename T, typename Body>
QCoro::Task<Result<T>> guardResult(QString prefix, Body body) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await body();
            co_return Result<void>::success();
        } else {
            co_return Result<T>::success(co_await body());
        }
    } catch (const ApiException &e) {
        co_return Result<T>::failure(e);
    } catch (const std::exception &e) {
        co_return Result<T>::failure(UnknownApiException(prefix + errorText(e)));
    } catch (...) {
        co_return Result<T>::failure(UnknownApiException(prefix + QStringLiteral("unknown error")));
    }
}

} // namespace vintorra
