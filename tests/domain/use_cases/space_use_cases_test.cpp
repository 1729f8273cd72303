/*
 * Checks what the space use cases refuse, what they send and how they report failures. The
 * validation tests run real use cases and the real repository over a fake socket, so a refusal is
 * proved both by its message and by the absence of a request. A repository that throws covers the
 * path for unexpected errors, and a recording uploader stands in for the avatar upload. Table rows
 * share one client, whose recorded requests are cleared before each row while its scripted replies
 * stay.
 */
#include "core/config/api_config.h"
#include "core/logging/api_logger.h"
#include "data/repositories/space_repository_impl.h"
#include "domain/use_cases/spaces/create_space_use_case.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "domain/use_cases/spaces/get_space_permissions_catalog_use_case.h"
#include "domain/use_cases/spaces/get_space_tag_assignments_use_case.h"
#include "domain/use_cases/spaces/get_space_tags_use_case.h"
#include "domain/use_cases/spaces/load_spaces_use_case.h"
#include "domain/use_cases/spaces/manage_space_tag_use_case.h"
#include "domain/use_cases/spaces/update_space_use_case.h"
#include "domain/use_cases/spaces/upload_space_avatar_use_case.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vintorra;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::jsonObject;
using vintorra::testing::runTask;

namespace {

// The repository is built on the client, so the client is declared first. Tests construct their
// own use case on top of the repository.
class SpaceUseCasesTest : public ::testing::Test {
protected:
    FakeWebSocketClient client;
    ApiLogger logger;
    SpaceRepositoryImpl repo{client, ApiConfig{}, logger};
};

// A QChar is one UTF-16 unit, so n is exactly the length that QString::size() reports.
QString units(int n, QChar c = QLatin1Char('a')) { return QString(n, c); }

// A repository whose every operation fails with something that is not an ApiException.
class BrokenRepository final : public SpaceRepository {
public:
    // Throws a plain standard exception, whose text must reappear at the end of the use case's
    // error message.
    [[noreturn]] static void fail() { throw std::runtime_error("disk on fire"); }
    // The co_return is never reached, but it makes the override a coroutine. The exception is then
    // kept in the returned task and comes out when the use case awaits it, as it would from a real
    // asynchronous failure. The other overrides do the same.
    QCoro::Task<QList<Space>> loadSpaces() override { fail(); co_return {}; }
    QCoro::Task<Space> createSpace(QString, QString) override { fail(); co_return {}; }
    QCoro::Task<Space> updateSpace(SpaceUpdate) override { fail(); co_return {}; }
    QCoro::Task<QList<SpaceMember>> getSpaceMembers(SpaceMembersQuery) override { fail(); co_return {}; }
    QCoro::Task<SpaceTagsData> getSpaceTags(QString) override { fail(); co_return {}; }
    QCoro::Task<SpaceTagAssignmentsData> getSpaceTagAssignments(QString, std::optional<QStringList>) override {
        fail();
        co_return {};
    }
    QCoro::Task<SpacePermissionsCatalog> getSpacePermissionsCatalog(QString) override { fail(); co_return {}; }
    QCoro::Task<std::optional<SpaceTag>> manageSpaceTag(QString, SpaceTagManageRequest) override { fail(); co_return {}; }
};

} // namespace

// Both limits are inclusive: 100 units of name and 500 of description are sent, 101 and 501 are
// refused.
TEST_F(SpaceUseCasesTest, CreateChecksLengthsInUtf16UnitsWithoutTrimming) {
    CreateSpaceUseCase create(repo);
    client.replyWith("space.create", jsonObject(R"({"space_id": "s1"})"));
    struct Case {
        QString name;
        QString description;
        const char *error;  // nullptr: sent
    };
    const QString emoji = QString::fromUtf8("😀");  // two UTF-16 units
    // An emoji counts as two: 98 + 2 = 100 passes, while 99 + 2 = 101 is refused although the user
    // sees 100 characters. A name of three blanks is sent, which shows that blanks are not
    // stripped before the check for an empty name.
    const Case cases[] = {
        {"", "", "Space name is required"},
        {units(100), units(500), nullptr},
        {units(101), "", "Space name must be less than 100 characters"},
        {units(98) + emoji, "", nullptr},
        {units(99) + emoji, "", "Space name must be less than 100 characters"},
        {"ok", units(501), "Description must be less than 500 characters"},
        {"   ", "", nullptr},
    };
    for (const auto &c : cases) {
        // Without this the counts below would include requests of earlier rows.
        client.clearRequests();
        const auto result = runTask(create.execute(c.name, c.description));
        if (c.error) {
            EXPECT_EQ(result.errorMessage(), c.error) << c.name.size();
            EXPECT_EQ(result.error().kindName(), "ValidationException");
            EXPECT_EQ(client.count("space.create"), 0);
        } else {
            EXPECT_TRUE(result.isSuccess()) << c.name.size() << " " << result.errorMessage().toStdString();
            EXPECT_EQ(client.count("space.create"), 1);
        }
    }
}

// An option that is absent is not checked, while one that is present but empty is refused for name
// and slug.
TEST_F(SpaceUseCasesTest, UpdateChecksInOrder) {
    UpdateSpaceUseCase update(repo);
    client.replyWith("space.update", jsonObject(R"({"space": {"space_id": "s1"}})"));
    using O = UpdateSpaceUseCase::Options;
    struct Case {
        QString spaceId;
        O options;
        const char *error;
    };
    // The first row breaks two rules, an empty id and an empty name, and expects the message about
    // the id, so the id is checked first. Slugs of 64 characters pass and 65 fail. "Team" fails on
    // its capital and "team-1" on its hyphen, while "team_01" passes. Clearing the avatar is
    // enough of a change to be sent by itself.
    const Case cases[] = {
        {"", {.name = QString("")}, "Space ID is required"},
        {"s1", {.name = QString("")}, "Space name cannot be empty"},
        {"s1", {.name = units(101)}, "Space name must be less than 100 characters"},
        {"s1", {.slug = QString("")}, "Slug cannot be empty"},
        {"s1", {.slug = units(65)}, "Slug must be less than 64 characters"},
        {"s1", {.slug = QString("Team")}, "Slug can only contain lowercase letters, numbers, and underscores"},
        {"s1", {.slug = QString("team-1")}, "Slug can only contain lowercase letters, numbers, and underscores"},
        {"s1", {.description = units(501)}, "Description must be less than 500 characters"},
        {"s1", {.name = QString("   "), .slug = QString("team_01")}, nullptr},
        {"s1", {.slug = units(64)}, nullptr},
        {"s1", {.clearAvatar = true}, nullptr},
    };
    for (const auto &c : cases) {
        client.clearRequests();
        const auto result = runTask(update.execute(c.spaceId, std::nullopt, c.options));
        if (c.error) {
            EXPECT_EQ(result.errorMessage(), c.error);
            EXPECT_EQ(client.count("space.update"), 0) << c.error;
        } else {
            EXPECT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
            EXPECT_EQ(client.count("space.update"), 1);
        }
    }
}

// The accepted range is 1 to 500 inclusive, tested at both ends and one step outside them.
TEST_F(SpaceUseCasesTest, MembersLimitAndId) {
    GetSpaceMembersUseCase members(repo);
    struct Case {
        QString spaceId;
        qint64 limit;
        const char *error;
    };
    const Case cases[] = {
        {"", 100, "space_id is required"}, {"s1", 0, "limit must be greater than 0"}, {"s1", 501, "limit cannot exceed 500"},
        {"s1", 500, nullptr},              {"s1", 1, nullptr},
    };
    for (const auto &c : cases) {
        client.clearRequests();
        GetSpaceMembersUseCase::Options options;
        options.limit = c.limit;
        const auto result = runTask(members.execute(c.spaceId, options));
        // A successful result has an empty error message, so one comparison serves both kinds of
        // row: it fails on a wrong message as well as on an unexpected error.
        EXPECT_EQ(result.errorMessage(), c.error ? QString(c.error) : QString()) << c.limit;
        EXPECT_EQ(client.count("space.members"), c.error ? 0 : 1) << c.limit;
    }
}

TEST_F(SpaceUseCasesTest, TagRequestsRefuseAnEmptySpaceId) {
    GetSpaceTagsUseCase tags(repo);
    GetSpaceTagAssignmentsUseCase assignments(repo);
    GetSpacePermissionsCatalogUseCase catalog(repo);
    ManageSpaceTagUseCase manage(repo);
    EXPECT_EQ(runTask(tags.execute("")).errorMessage(), "space_id is required");
    EXPECT_EQ(runTask(assignments.execute("")).errorMessage(), "space_id is required");
    EXPECT_EQ(runTask(catalog.execute("")).errorMessage(), "space_id is required");
    // The action and tag id are valid here, which leaves the empty space id as the reason for the
    // refusal.
    EXPECT_EQ(runTask(manage.execute("", {SpaceTagAction::remove, QString("t")}, {})).errorMessage(), "space_id is required");
    // One check at the end covers the four calls, since nothing clears the request list between
    // them.
    EXPECT_TRUE(client.requests().isEmpty());
}

// Each request goes through the use case to the wire: a refused one sends nothing, an accepted one
// sends exactly the values that were checked (trimmed, blank targets dropped).
TEST_F(SpaceUseCasesTest, TagRequestsSendWhatTheyChecked) {
    using A = SpaceTagAction;
    ManageSpaceTagUseCase manage(repo);
    client.replyWith("space.tag.manage", QJsonObject{});
    // For a refused row the expected tag and targets are fillers. The loop moves on before it
    // compares them.
    struct Case {
        const char *name;
        SpaceTagManageRequest request;
        SpaceTagLimits limits;
        const char *error;     // nullptr: sent
        const char *sentTag;   // the "tag" object sent, as JSON
        QStringList sentTargets;
    };
    const SpaceTagLimits none{};
    // Requests are filled by position: action, tag id, name, permissions, mentionable flag,
    // colour, icon, targets. In the limits the second number bounds the name length, the third the
    // permissions and the fourth the targets, and a zero there means no limit. With a maximum of
    // 2, the targets "a", "" and " b " pass, because dropping the blank one leaves "a" and "b". A
    // blank colour is omitted on a create, where there is nothing to clear, but sent as an empty
    // string on an update.
    const Case cases[] = {
        {"create without name", {A::create, {}, QString("  ")}, none, "Tag name is required", "{}", {}},
        {"update without id", {A::update, QString(" "), QString("x")}, none, "Tag id is required", "{}", {}},
        {"delete without id", {A::remove}, none, "Tag id is required", "{}", {}},
        {"add without targets", {A::addMember, QString("t")}, none, "At least one target user is required", "{}", {}},
        {"only blank targets are none", {A::addMember, QString("t"), {}, {}, {}, {}, {}, QStringList{"", "  "}}, none,
         "At least one target user is required", "{}", {}},
        {"blank targets are dropped before the limit", {A::addMember, QString("t"), {}, {}, {}, {}, {}, QStringList{"a", "", " b "}},
         {0, 0, 0, 2}, nullptr, R"({"id": "t"})", {"a", "b"}},
        {"too many targets", {A::addMember, QString("t"), {}, {}, {}, {}, {}, QStringList{"a", "b", "c"}}, {0, 0, 0, 2},
         "Too many target users (max 2)", "{}", {}},
        {"no target limit", {A::removeMember, QString(" t "), {}, {}, {}, {}, {}, QStringList{"a", "b", "c"}}, none, nullptr,
         R"({"id": "t"})", {"a", "b", "c"}},
        {"name at the limit", {A::create, {}, QString("abcd")}, {0, 4, 0, 0}, nullptr, R"({"name": "abcd"})", {}},
        {"name over the limit", {A::create, {}, QString("abcde")}, {0, 4, 0, 0}, "Tag name must be <= 4 characters", "{}", {}},
        {"name sent trimmed", {A::create, {}, QString(" abcd "), QStringList{"space:manage"}, true}, {0, 4, 0, 0}, nullptr,
         R"({"name": "abcd", "permissions": ["space:manage"], "is_mentionable": true})", {}},
        {"too many permissions", {A::create, {}, QString("n"), QStringList{"a", "b", "c"}}, {0, 0, 2, 0},
         "Too many permissions selected (max 2)", "{}", {}},
        {"colour and icon sent trimmed", {A::create, {}, QString("n"), {}, {}, QString(" #a1b2c3 "), QString(" star ")}, none,
         nullptr, R"({"name": "n", "color": "#a1b2c3", "icon": "star"})", {}},
        {"colour of five digits", {A::create, {}, QString("n"), {}, {}, QString("#12345")}, none,
         "Tag color must match #RRGGBB format", "{}", {}},
        {"blank colour of a create is left out", {A::create, {}, QString("n"), {}, {}, QString("  "), QString(" ")}, none,
         nullptr, R"({"name": "n"})", {}},
        {"blank colour of an update clears it", {A::update, QString("t"), {}, {}, {}, QString("  "), QString("")}, none,
         nullptr, R"({"id": "t", "color": "", "icon": ""})", {}},
    };
    for (const auto &c : cases) {
        client.clearRequests();
        const auto result = runTask(manage.execute("s1", c.request, c.limits));
        if (c.error) {
            EXPECT_EQ(result.errorMessage(), QString(c.error)) << c.name;
            EXPECT_EQ(client.count("space.tag.manage"), 0) << c.name;
            // Nothing was sent, so there is no payload to read below.
            continue;
        }
        ASSERT_TRUE(result.isSuccess()) << c.name << ": " << result.errorMessage().toStdString();
        // Fatal on purpose: the next line takes the first request and would have none to take if
        // the count were zero.
        ASSERT_EQ(client.count("space.tag.manage"), 1) << c.name;
        const QJsonObject sent = *client.requestsOf("space.tag.manage").first().payload;
        // Compares the whole object, so a key that should have been left out fails the row just as
        // a wrong value does.
        EXPECT_EQ(sent.value("tag").toObject(), jsonObject(c.sentTag)) << c.name;
        QStringList targets;
        // A payload without this key yields an empty array, which matches rows that expect no
        // targets.
        for (const QJsonValue &id : sent.value("target_user_ids").toArray()) targets.append(id.toString());
        EXPECT_EQ(targets, c.sentTargets) << c.name;
    }
}

// The arguments pass validation, so that the call gets as far as the throwing repository. The
// expected text is a prefix for the operation followed by the exception's own message. The
// temporary use cases live until the end of their full expression, by which time runTask has
// delivered the result.
TEST(SpaceUseCaseFailures, UnexpectedErrorsNameTheOperation) {
    BrokenRepository broken;
    EXPECT_EQ(runTask(LoadSpacesUseCase(broken).execute()).errorMessage(), "Unexpected error loading spaces: disk on fire");
    EXPECT_EQ(runTask(CreateSpaceUseCase(broken).execute("n", "")).errorMessage(), "Unexpected error creating space: disk on fire");
    // Empty options are accepted, so the update reaches the repository without naming a field to
    // change.
    EXPECT_EQ(runTask(UpdateSpaceUseCase(broken).execute("s", std::nullopt, {})).errorMessage(),
              "Unexpected error updating space: disk on fire");
    EXPECT_EQ(runTask(GetSpaceMembersUseCase(broken).execute("s")).errorMessage(),
              "Unexpected error getting space members: disk on fire");
    EXPECT_EQ(runTask(GetSpaceTagsUseCase(broken).execute("s")).errorMessage(), "Unexpected error getting space tags: disk on fire");
    EXPECT_EQ(runTask(GetSpaceTagAssignmentsUseCase(broken).execute("s")).errorMessage(),
              "Unexpected error getting tag assignments: disk on fire");
    EXPECT_EQ(runTask(GetSpacePermissionsCatalogUseCase(broken).execute("s")).errorMessage(),
              "Unexpected error getting permissions catalog: disk on fire");
    EXPECT_EQ(runTask(ManageSpaceTagUseCase(broken).execute("s", {SpaceTagAction::remove, QString("t")}, {})).errorMessage(),
              "Unexpected error managing space tag: disk on fire");
}

// The caller hands over just the bytes and the space id. File name and file type are fixed by the
// use case, which is why they are compared with literals.
TEST(UploadSpaceAvatar, UploadsForTheGivenSpace) {
    // Keeps the arguments of the upload for the checks below. The space id starts as nullopt, so a
    // use case that forgot to pass it on would not match "s7".
    struct Recorder final : AvatarUploader {
        QString fileName, fileType;
        std::optional<QString> spaceId;
        qsizetype size = 0;
        QCoro::Task<Result<QString>> uploadAvatar(QByteArray bytes, QString name, QString type,
                                                  std::optional<QString> space) override {
            // The length is enough to tell that the ten bytes arrived, so the content is not kept.
            size = bytes.size();
            fileName = name;
            fileType = type;
            spaceId = space;
            co_return Result<QString>::success(QStringLiteral("file-1"));
        }
    } uploader;
    const auto result = runTask(UploadSpaceAvatarUseCase(uploader).execute(QByteArray(10, 'x'), "s7"));
    // The id returned by the uploader must come back unchanged as the result of the use case.
    EXPECT_EQ(result.value(), "file-1");
    EXPECT_EQ(uploader.fileName, "space_avatar.png");
    EXPECT_EQ(uploader.fileType, "space_avatar");
    EXPECT_EQ(uploader.spaceId, QString("s7"));
    EXPECT_EQ(uploader.size, 10);
}
