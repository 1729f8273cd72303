#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace vintorra {

// The form-field rules of the sign-in, registration and password-recovery forms (and the space
// slug of the space editor). Each takes the field's text (which may be absent) and gives the
// message to show, or nothing when the text is valid.
class Validators {
public:
    using Rule = std::function<std::optional<QString>(const std::optional<QString> &)>;

    Validators() = delete;

    static std::optional<QString> email(const std::optional<QString> &text);
    static std::optional<QString> password(const std::optional<QString> &text);
    static std::optional<QString> username(const std::optional<QString> &text);
    static std::optional<QString> spaceSlug(const std::optional<QString> &text);
    // Compares with the password field's text at the moment of validation, so changing the password
    // later makes a confirmation entered before fail on the next validation.
    static Rule passwordConfirmWithController(std::function<QString()> passwordText);
};

} // namespace vintorra
