#pragma once

#include "core/exceptions/result.h"

#include <exception>

namespace vintorra {

// The call use cases' failure rule: kinds of ApiException pass unchanged, anything else becomes an
// UnknownApiException whose message is `prefix` followed by the error's own text (no prefix as a rule).
// A plain function called from each use case's own catch: a coroutine wrapper taking the body as a
// lambda would put a capturing temporary inside a co_await, which GCC 12 destroys twice.
template <typename T>
Result<T> rtcFailure(const std::exception_ptr &error, const QString &prefix = QString()) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return Result<T>::failure(e);
    } catch (const std::exception &e) {
        return Result<T>::failure(UnknownApiException(prefix + errorText(e)));
    } catch (...) {
        return Result<T>::failure(UnknownApiException(prefix + QStringLiteral("unknown error")));
    }
}

} // namespace vintorra
