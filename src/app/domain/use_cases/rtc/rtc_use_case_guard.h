#pragma once

#include "core/exceptions/result.h"

#include <qcoro/qcorotask.h>

namespace vintorra {

// The call use cases' failure rule: kinds of ApiException pass unchanged, anything else becomes an
// UnknownApiException whose message is `prefix` followed by the error's own text (no prefix as a rule).
template <typename T, typename Body>
QCoro::Task<Result<T>> guardRtcResult(Body body, QString prefix = {}) {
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
