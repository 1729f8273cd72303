#pragma once

#include "core/exceptions/result.h"

#include <exception>

namespace vintorra {

// The soundboard use cases' failure rule: kinds of ApiException pass unchanged, anything else
// becomes an UnknownApiException carrying the error's own text.
template <typename T>
Result<T> soundboardFailure(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return Result<T>::failure(e);
    } catch (const std::exception &e) {
        return Result<T>::failure(UnknownApiException(errorText(e)));
    } catch (...) {
        return Result<T>::failure(UnknownApiException(QStringLiteral("unknown error")));
    }
}

} // namespace vintorra
