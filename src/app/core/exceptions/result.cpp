/*
 * Holds the throw shared by the error accessors in one non-template function.
 */
#include "core/exceptions/result.h"

namespace vintorra::detail {

void throwErrorOfSuccess() {
    throw std::logic_error("Cannot get error from successful Result. Check isFailure first.");
}

} // namespace vintorra::detail
