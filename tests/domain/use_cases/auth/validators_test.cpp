/*
 * Checks the form rules that turn a field's text into an error message, or into no value when the
 * text is acceptable. The single-field rules are plain functions of the text, while password
 * confirmation is a callable that fetches the current password on every call.
 */
#include "presentation/utils/validators.h"

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// The rules share one signature, so a function pointer in each row is enough. A missing text and
// an empty one are both tried for the address.
TEST(ValidatorsTest, FormRulesGiveTheFirstFailingMessage) {
    using Rule = std::optional<QString> (*)(const std::optional<QString> &);
    struct Case {
        Rule rule;
        std::optional<QString> text;
        std::optional<QString> message;
    };
    // Limits are tested from both sides: a user name of 50 letters passes and 51 fails. The
    // address ending in a newline must fail, although a pattern's end anchor may match before a
    // final line break.
    const QList<Case> cases{
        {Validators::email, std::nullopt, QString("Email обязателен")},
        {Validators::email, QString(""), QString("Email обязателен")},
        {Validators::email, QString("ann@x"), QString("Введите корректный адрес email")},
        {Validators::email, QString("ann@x.io\n"), QString("Введите корректный адрес email")},
        {Validators::email, QString("ann@x.io"), std::nullopt},
        {Validators::password, QString(""), QString("Пароль обязателен")},
        {Validators::password, QString("1234567"), QString("Пароль должен содержать не менее 8 символов")},
        {Validators::password, QString("12345678"), std::nullopt},
        {Validators::username, std::nullopt, QString("Никнейм обязателен")},
        {Validators::username, QString("ab"), QString("Никнейм должен содержать не менее 3 символов")},
        {Validators::username, QString(50, 'a'), std::nullopt},
        {Validators::username, QString(51, 'a'), QString("Никнейм должен быть менее 50 символов")},
        {Validators::username, QString("анна"), QString("Никнейм может содержать только латинские буквы, цифры и _")},
        {Validators::spaceSlug, QString(""), QString("Slug обязателен")},
        {Validators::spaceSlug, QString(65, 'a'), QString("Slug должен быть менее 64 символов")},
        {Validators::spaceSlug, QString("Team"), QString("Slug может содержать только строчные буквы, цифры и подчёркивание")},
        {Validators::spaceSlug, QString("my-team"), QString("Slug может содержать только строчные буквы, цифры и подчёркивание")},
        {Validators::spaceSlug, QString("my_team_2"), std::nullopt},
    };
    for (int i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].rule(cases[i].text), cases[i].message) << "case " << i;
}

TEST(ValidatorsTest, ConfirmationComparesWithThePasswordAtValidationTime) {
    QString password = "12345678";
    // The lambda holds the variable by reference, so the change below reaches the existing
    // validator: "12345678" matches at first and no longer does once the password is "87654321".
    const auto confirm = Validators::passwordConfirmWithController([&] { return password; });
    EXPECT_EQ(confirm(QString("")), QString("Подтвердите пароль"));
    EXPECT_EQ(confirm(QString("12345678")), std::nullopt);
    password = "87654321";
    EXPECT_EQ(confirm(QString("12345678")), QString("Пароли не совпадают"));
}

} // namespace
