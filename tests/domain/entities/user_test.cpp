/*
 * Checks the User record and the AvatarUrls it can hold. User is read with fromJson, written with
 * toJson, changed through copyWith and compared by id. Several fields are optional, and the tests
 * keep "absent" apart from a plain default through all of these steps. The last test covers how
 * AvatarUrls picks an address for a given display size.
 */
#include "domain/entities/user.h"

#include "json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::jsonObject;

TEST(User, ReadsEveryFieldAndItsDefaults) {
    const User full = User::fromJson(jsonObject(R"({
        "user_id": "u1", "username": "ann", "email": "a@x.io", "email_verified": true,
        "first_name": "Ann", "last_name": "Lee", "timezone": "Europe/Moscow", "avatar_url": "http://a/1",
        "avatar_urls": {"large": "L", "medium": "M", "small": "S"}, "is_deleted": true})"));
    EXPECT_EQ(full.userId, "u1");
    EXPECT_EQ(full.username, "ann");
    EXPECT_EQ(full.email, "a@x.io");
    EXPECT_TRUE(full.emailVerified);
    EXPECT_EQ(full.firstName, "Ann");
    EXPECT_EQ(full.lastName, "Lee");
    EXPECT_EQ(full.timezone, "Europe/Moscow");
    EXPECT_EQ(full.avatarUrl, "http://a/1");
    ASSERT_TRUE(full.avatarUrls.has_value());
    // The braces list the addresses in the order large, medium, small.
    EXPECT_EQ(*full.avatarUrls, (AvatarUrls{"L", "M", "S"}));
    EXPECT_TRUE(full.isDeleted);

    // An empty object and one full of nulls must give the same user, so both run through the same
    // checks.
    for (const char *text : {"{}", R"({"user_id": null, "username": null, "email": null, "email_verified": null,
                                       "first_name": null, "avatar_urls": null, "is_deleted": null})"}) {
        const User empty = User::fromJson(jsonObject(text));
        EXPECT_EQ(empty.userId, "") << text;
        EXPECT_EQ(empty.username, "Unknown") << text;
        EXPECT_EQ(empty.email, "") << text;
        EXPECT_FALSE(empty.emailVerified) << text;
        // The first name and avatar addresses have no default value: they stay unset, whereas the
        // username falls back to "Unknown".
        EXPECT_FALSE(empty.firstName.has_value()) << text;
        EXPECT_FALSE(empty.avatarUrls.has_value()) << text;
        EXPECT_FALSE(empty.isDeleted) << text;
    }
}

TEST(User, ValuesOfTheWrongKindFailTheRead) {
    // An array in avatar_urls fails here, although Space reads a non-object there as absent. A
    // number does not pass for a boolean either, so is_deleted must not be sent as 0.
    for (const char *text : {R"({"first_name": 5})", R"({"email_verified": "true"})", R"({"avatar_urls": []})",
                             R"({"user_id": 12})", R"({"avatar_urls": {"small": 1}})", R"({"is_deleted": 0})"}) {
        EXPECT_THROW(User::fromJson(jsonObject(text)), json::JsonTypeError) << text;
    }
}

TEST(User, WritesOptionalKeysOnlyWhenPresent) {
    User user = User::fromJson(jsonObject(R"({"user_id": "u1", "username": "ann", "first_name": "Ann",
                                              "avatar_urls": {"large": "L"}})"));
    QJsonObject json = user.toJson();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical, not in writing
    // order. The avatar addresses were read but are not written, and is_deleted is missing because
    // it is false.
    EXPECT_EQ(json.keys(), (QStringList{"email", "email_verified", "first_name", "user_id", "username"}));
    EXPECT_EQ(json.value("email_verified"), QJsonValue(false));

    user.isDeleted = true;
    user.timezone = "UTC";
    json = user.toJson();
    EXPECT_EQ(json.value("is_deleted"), QJsonValue(true));
    EXPECT_EQ(json.value("timezone"), QJsonValue("UTC"));
    // The addresses are still held by the user at this point, so a round trip through JSON loses
    // them.
    EXPECT_FALSE(json.contains("avatar_urls"));
    // What is written reads back as the same person with the same names.
    const User back = User::fromJson(json);
    EXPECT_EQ(back.firstName, user.firstName);
    EXPECT_TRUE(back.isDeleted);
}

TEST(User, DisplayName) {
    struct Case {
        std::optional<QString> first, last;
        QString expected;
    };
    // Name parts are joined with a blank when both are there, and the username steps in when
    // neither gives a name.
    const std::vector<Case> cases = {
        {"Ann", "Lee", "Ann Lee"},
        {"Ann", std::nullopt, "Ann"},
        {"", "Lee", "Lee"},
        {"", "", "ann"},
        {std::nullopt, std::nullopt, "ann"},
        {" ", std::nullopt, " "},  // blanks count as a name: nothing is trimmed
    };
    for (const auto &c : cases) {
        User user;
        user.username = "ann";
        user.firstName = c.first;
        user.lastName = c.last;
        // The first name serves as the failure label, with a marker for rows that have none.
        EXPECT_EQ(user.displayName(), c.expected) << c.first.value_or("<none>").toStdString();
    }
}

TEST(User, CopyWithTellsLeftOutFromNone) {
    User user;
    user.userId = "u1";
    user.email = "a@x.io";
    user.firstName = "Ann";
    user.lastName = "Lee";
    user.avatarUrls = AvatarUrls{"L", "M", "S"};

    // Left out: everything kept.
    const User same = user.copyWith({});
    EXPECT_EQ(same.firstName, "Ann");
    EXPECT_EQ(same.avatarUrls, user.avatarUrls);

    // None clears the five nullable fields, but keeps e-mail and its verification.
    const User cleared = user.copyWith({.email = std::nullopt, .firstName = std::nullopt, .avatarUrls = std::nullopt});
    // E-mail is not a nullable field, so passing none for it has the same effect as leaving it
    // out.
    EXPECT_EQ(cleared.email, "a@x.io");
    EXPECT_FALSE(cleared.firstName.has_value());
    // The last name was not mentioned in the call, which means keep, so it survives next to the
    // cleared first name.
    EXPECT_EQ(cleared.lastName, "Lee");
    EXPECT_FALSE(cleared.avatarUrls.has_value());

    const User changed = user.copyWith({.email = QString("b@x.io"), .emailVerified = true, .timezone = QString("UTC")});
    EXPECT_EQ(changed.email, "b@x.io");
    EXPECT_TRUE(changed.emailVerified);
    EXPECT_EQ(changed.timezone, "UTC");
    EXPECT_EQ(changed.userId, "u1");
}

TEST(User, EqualityIsByIdAndTheTextFormNamesIdAndUsername) {
    User a;
    a.userId = "u1";
    a.username = "ann";
    // The copy takes over the id, so the two stay equal despite different first names and
    // usernames. Changing the id is what separates them.
    User b = a.copyWith({.firstName = QString("Other")});
    b.username = "renamed";
    EXPECT_EQ(a, b);
    b.userId = "u2";
    EXPECT_NE(a, b);
    EXPECT_EQ(a.toString(), "User(userId: u1, username: ann)");
}

TEST(AvatarUrls, ForSizePicksBySizeAndFallsBackToLarge) {
    const AvatarUrls all{"L", "M", "S"};
    const AvatarUrls onlyLarge{"L", "", ""};
    const AvatarUrls none{"", "", ""};
    struct Case {
        // The row holds a reference, so the AvatarUrls objects must be declared before the table
        // and outlive it. A temporary placed in a row would be gone by the time the loop runs.
        const AvatarUrls &urls;
        double size;
        QString expected;
    };
    // The bounds are inclusive: sizes up to 48 take the small address, 49 to 128 the medium one,
    // and 129 the large one. When the small or medium address is missing, at 32 or 96 here, the
    // large one is used.
    const std::vector<Case> cases = {
        {all, 24, "S"},  {all, 48, "S"},       {all, 49, "M"},       {all, 128, "M"},
        {all, 129, "L"}, {onlyLarge, 32, "L"}, {onlyLarge, 96, "L"}, {none, 32, ""},
    };
    for (const auto &c : cases) EXPECT_EQ(c.urls.forSize(c.size), c.expected) << c.size;
}
