#pragma once

#include "domain/entities/user.h"

#include <optional>

namespace vintorra {

// The signed-in user, for views that open with it (the profile editor, the profile menu) without
// depending on the whole authentication holder.
class CurrentUserSource {
public:
    virtual ~CurrentUserSource() = default;
    virtual std::optional<User> currentUser() const = 0;
};

} // namespace vintorra
