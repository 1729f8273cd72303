/*
 * Checks form fields one rule at a time and returns the message of the first rule that fails, so
 * the order of checks decides what the user reads. Presence comes first in each validator, which
 * also makes the later dereferences of the optional valid.
 */
#include "presentation/utils/validators.h"

#include "domain/use_cases/auth/account_input.h"

namespace vintorra {

using namespace account_input;

namespace {
// Covers an absent value and an empty string; text made of spaces is not blank here and goes on to
// the next check.
bool isBlank(const std::optional<QString> &text) { return !text || text->isEmpty(); }
} // namespace

std::optional<QString> Validators::email(const std::optional<QString> &text) {
    if (isBlank(text)) return QStringLiteral("Email обязателен");
    if (!matchesWhole(*text, emailPattern())) return QStringLiteral("Введите корректный адрес email");
    return std::nullopt;
}

std::optional<QString> Validators::password(const std::optional<QString> &text) {
    if (isBlank(text)) return QStringLiteral("Пароль обязателен");
    if (text->size() < 8) return QStringLiteral("Пароль должен содержать не менее 8 символов");
    return std::nullopt;
}

std::optional<QString> Validators::username(const std::optional<QString> &text) {
    if (isBlank(text)) return QStringLiteral("Никнейм обязателен");
    if (text->size() < 3) return QStringLiteral("Никнейм должен содержать не менее 3 символов");
    if (text->size() > 50) return QStringLiteral("Никнейм должен быть менее 50 символов");
    // Runs after the length checks, so "a!" is reported as too short rather than for its
    // characters.
    if (!matchesWhole(*text, nicknamePattern()))
        return QStringLiteral("Никнейм может содержать только латинские буквы, цифры и _");
    return std::nullopt;
}

std::optional<QString> Validators::spaceSlug(const std::optional<QString> &text) {
    if (isBlank(text)) return QStringLiteral("Slug обязателен");
    if (text->size() > 64) return QStringLiteral("Slug должен быть менее 64 символов");
    if (!matchesWhole(*text, slugPattern()))
        return QStringLiteral("Slug может содержать только строчные буквы, цифры и подчёркивание");
    return std::nullopt;
}

Validators::Rule Validators::passwordConfirmWithController(std::function<QString()> passwordText) {
    return [passwordText = std::move(passwordText)](const std::optional<QString> &text) -> std::optional<QString> {
        // Tested before the comparison, so an empty confirmation is refused even when the password
        // is empty too.
        if (isBlank(text)) return QStringLiteral("Подтвердите пароль");
        if (*text != passwordText()) return QStringLiteral("Пароли не совпадают");
        return std::nullopt;
    };
}

} // namespace vintorra
