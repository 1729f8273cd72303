#pragma once

#include <memory>

namespace vintorra::testing {

// Hands an object the test owns to code that wants shared ownership, without ever deleting it.
template <typename T>
std::shared_ptr<T> borrowed(T &object) {
    return std::shared_ptr<T>(&object, [](T *) {});
}

} // namespace vintorra::testing
