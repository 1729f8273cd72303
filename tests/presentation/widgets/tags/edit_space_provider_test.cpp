/*
 * Drives the space settings holder through its role, form, picture and save logic, with replies
 * scripted on the fixture's client and uploads finished by hand. Each test selects a space, loads
 * the role where rights matter, then acts on the page and reads its state back. The page, the use
 * cases and the fixture share one client, so a reply has to be scripted before the call that
 * consumes it. Uploads stay suspended until a test completes them, which lets it inspect or change
 * the page in between.
 */
#include "presentation/providers/spaces_fixture.h"

#include "core/utils/completer.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "domain/use_cases/spaces/update_space_use_case.h"
#include "domain/use_cases/spaces/upload_space_avatar_use_case.h"
#include "presentation/widgets/spaces/edit_space_provider.h"

#include <QSignalSpy>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Uploads that wait until the test settles them, one completer per upload in order.
class HeldUploader final : public AvatarUploader {
public:
    // Holds copies of the completers the suspended uploads wait on, so completing an entry here
    // resumes the matching upload. Entries stay after they are settled, so a test that starts
    // several uploads must clear the list before relying on first().
    QList<Completer<QString>> pending;
    QStringList spaces;
    QCoro::Task<Result<QString>> uploadAvatar(QByteArray, QString, QString, std::optional<QString> spaceId) override {
        Completer<QString> done;
        pending.append(done);
        spaces.append(spaceId.value_or(QString()));
        // The upload is suspended here until the test supplies a file id. An empty id selects the
        // failure path, so one completer can script both outcomes.
        const QString id = co_await done.wait();
        if (id.isEmpty()) co_return Result<QString>::failure(UnknownApiException("upload refused"));
        co_return Result<QString>::success(id);
    }
};

// The settings page's holder over the real update and member use cases, with the space list of
// the fixture holding "own" (owned by "me"), "team" and "other".
class EditSpaceProviderTest : public SpacesProviderFixture {
protected:
    HeldUploader uploader;
    UploadSpaceAvatarUseCase upload{uploader};
    UpdateSpaceUseCase update{repo};
    GetSpaceMembersUseCase getMembers{repo};
    // Declared last so that it is destroyed first: the page reaches the use cases above through
    // references, and they must outlive it.
    std::unique_ptr<EditSpaceProvider> page;

    void SetUp() override {
        // The base fixture comes first, then the scripted list, then load(), which needs that
        // reply. The page is built last because it takes the fixture's provider.
        SpacesProviderFixture::SetUp();
        QJsonObject own = spaceJson("own", "Своё");
        own.insert("owner_id", "me");
        own.insert("slug", "own");
        client.replyWith("space.list", QJsonObject{{"spaces", QJsonArray{own, spaceJson("team"), spaceJson("other")}}});
        load();
        page = makePage();
    }

    // Builds a fresh page over the same use cases, bus and provider, so a test can drop the state
    // of an earlier page without repeating SetUp. The getters capture the fixture and return
    // references, not copies.
    std::unique_ptr<EditSpaceProvider> makePage() {
        auto made = std::make_unique<EditSpaceProvider>(EditSpaceProvider::Dependencies{
            [this]() -> UpdateSpaceUseCase & { return update; }, [this]() -> GetSpaceMembersUseCase & { return getMembers; },
            [this]() -> UploadSpaceAvatarUseCase & { return upload; }, &bus, provider.get(), nullptr});
        made->setCurrentUserId("me");
        return made;
    }

    // Works for a space whose owner id is "me", where the role is found without a member request
    // and so needs no scripted reply. The ASSERT leaves only this helper when it fails; the
    // calling test carries on.
    void beOwnerOf(const QString &spaceId) {
        page->setSpaceId(spaceId);
        runTask(page->loadRole("me"));
        ASSERT_TRUE(page->canManageAvatar());
    }
};

} // namespace

TEST_F(EditSpaceProviderTest, TheRoleDecidesWhatThePageOffers) {
    struct Case {
        const char *name;
        const char *spaceId;
        // Runs after the space is chosen and before the role is loaded, to put the member reply in
        // place.
        std::function<void()> script;
        const char *role;
        bool canEdit;
        bool canManageAvatar;
        int memberRequests;
        // Only its emptiness is compared with the page's error, not the wording.
        const char *roleError;
    };
    const Case cases[] = {
        {"the owner by the owner id", "own", [] {}, "owner", true, true, 0, ""},
        {"an administrator", "team",
         [this] { client.replyWith("space.members", jsonObject(R"({"members": [{"user_id": "me", "role": "admin"}]})")); }, "admin",
         true, false, 1, ""},
        {"a member", "team",
         [this] { client.replyWith("space.members", jsonObject(R"({"members": [{"user_id": "me", "role": "member"}]})")); },
         "member", false, false, 1, ""},
        {"not listed", "team", [this] { client.replyWith("space.members", jsonObject(R"({"members": []})")); }, "member", false,
         false, 1, ""},
        {"a failed lookup", "team", [this] { client.replyError("space.members", "space not found"); }, "member", false, false, 1,
         "Space not found"},
    };
    for (const Case &c : cases) {
        // Resets the request count so that memberRequests is per case: 0 for the owner, 1 when the
        // member list has to be asked. The new page below keeps a role from the previous case from
        // leaking in.
        client.clearRequests();
        page = makePage();
        page->setSpaceId(QString::fromLatin1(c.spaceId));
        c.script();
        runTask(page->loadRole("me"));
        EXPECT_EQ(page->role(), QString::fromLatin1(c.role)) << c.name;
        EXPECT_EQ(page->canEdit(), c.canEdit) << c.name;
        EXPECT_EQ(page->canManageAvatar(), c.canManageAvatar) << c.name;
        EXPECT_EQ(client.count("space.members"), c.memberRequests) << c.name;
        EXPECT_EQ(page->roleError().isEmpty(), QString::fromLatin1(c.roleError).isEmpty()) << c.name;
        EXPECT_FALSE(page->loadingRole()) << c.name;
    }
}

TEST_F(EditSpaceProviderTest, AFailedRoleLookupCanBeRetried) {
    page->setSpaceId("team");
    client.replyError("space.members", "timeout talking to members");
    runTask(page->loadRole("me"));
    EXPECT_EQ(page->roleError(), "timeout talking to members");
    EXPECT_FALSE(page->canEdit());

    client.replyWith("space.members", jsonObject(R"({"members": [{"user_id": "me", "role": "admin"}]})"));
    // The retry takes no user id and returns nothing the test waits on, so the events are pumped
    // to let the lookup finish.
    page->retryRole();
    pumpEvents();
    EXPECT_EQ(page->roleError(), "");
    EXPECT_TRUE(page->canEdit());
}

TEST_F(EditSpaceProviderTest, FormChangesAndValidation) {
    page->setSpaceId("own");
    const QString name = page->space().name, slug = page->space().slug;
    EXPECT_FALSE(page->formHasChanges(name, slug, ""));
    // Trailing spaces in the name and a blank description do not count as edits.
    EXPECT_FALSE(page->formHasChanges(name + "   ", slug, " "));
    EXPECT_TRUE(page->formHasChanges("Другое", slug, ""));
    EXPECT_TRUE(page->formHasChanges(name, slug, "описание"));

    struct Case {
        QString text;
        // A plain function pointer, so the validators are called without a page and depend on the
        // text alone.
        QString (*check)(const QString &);
        const char *message;
    };
    // Lengths are tested on both sides of each limit: a name of 100 passes and 101 fails, a slug
    // 64 and 65, a description 500 and 501. An empty message means the text is accepted.
    const Case cases[] = {
        {"", &EditSpaceProvider::validateName, "Название пространства обязательно"},
        {QString(100, 'a'), &EditSpaceProvider::validateName, ""},
        {QString(101, 'a'), &EditSpaceProvider::validateName, "Название пространства должно быть менее 100 символов"},
        {"", &EditSpaceProvider::validateSlug, "Slug обязателен"},
        {QString(64, 'a'), &EditSpaceProvider::validateSlug, ""},
        {QString(65, 'a'), &EditSpaceProvider::validateSlug, "Slug должен быть менее 64 символов"},
        {"Team", &EditSpaceProvider::validateSlug, "Slug может содержать только строчные буквы, цифры и подчёркивание"},
        {"team-1", &EditSpaceProvider::validateSlug, "Slug может содержать только строчные буквы, цифры и подчёркивание"},
        {QString::fromUtf8("команда"), &EditSpaceProvider::validateSlug,
         "Slug может содержать только строчные буквы, цифры и подчёркивание"},
        {QString(500, 'a'), &EditSpaceProvider::validateDescription, ""},
        {QString(501, 'a'), &EditSpaceProvider::validateDescription, "Описание должно быть менее 500 символов"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.check(c.text), QString::fromUtf8(c.message)) << c.text.left(10).toStdString();
}

TEST_F(EditSpaceProviderTest, AnUploadedPictureIsAttachedAtTheSave) {
    beOwnerOf("own");
    // Starts the upload without waiting for it, so the checks below see the page while the picture
    // is still on its way.
    Pending<void> uploading(page->uploadAvatar(QByteArray("png")));
    EXPECT_TRUE(page->uploadingPicture());
    EXPECT_TRUE(page->hasPendingPicture());
    // Saving is blocked during the upload, as there is no file id to send yet.
    EXPECT_FALSE(page->canSave(page->space().name, page->space().slug, ""));
    uploader.pending.first().complete("file-7");
    EXPECT_FALSE(page->uploadingPicture());
    EXPECT_EQ(page->pendingFileId(), QString("file-7"));
    // Name and slug are unchanged, so the new file id alone makes the form worth saving.
    EXPECT_TRUE(page->canSave(page->space().name, page->space().slug, ""));

    client.replyWith("space.update", jsonObject(R"({"space": {"space_id": "own", "name": "Своё", "owner_id": "me",
        "avatar_url": "http://x/a.png"}})"));
    EXPECT_TRUE(runTask(page->saveSpace("Своё", "own", "")));
    EXPECT_EQ(client.requestsOf("space.update").first().payload->value("avatar_file_id").toString(), "file-7");
    // A successful save uses up the pending id, and the shown picture address now comes from the
    // server's reply.
    EXPECT_FALSE(page->pendingFileId().has_value());
    EXPECT_EQ(page->space().avatarUrl, "http://x/a.png");
    pumpEvents();
    EXPECT_EQ(eventsNamed("SpaceUpdatedEvent").size(), 1);
}

// The fault: an upload that finishes after the page moved to another space (or after a newer
// picture operation) must not become the picture saved with that space.
TEST_F(EditSpaceProviderTest, ALateUploadForASpaceThePageLeftChangesNothing) {
    struct Case {
        const char *name;
        // The step taken while the upload is suspended, which makes its result stale.
        std::function<void(EditSpaceProvider &)> meanwhile;
    };
    const Case cases[] = {
        {"another space", [](EditSpaceProvider &p) { p.setSpaceId("team"); }},
        {"the picture marked for removal", [](EditSpaceProvider &p) { p.markAvatarForRemoval(); }},
    };
    for (const Case &c : cases) {
        page = makePage();
        beOwnerOf("own");
        uploader.pending.clear();
        Pending<void> late(page->uploadAvatar(QByteArray("png")));
        c.meanwhile(*page);
        // Attached after the intermediate step, so signals from that step are not counted and any
        // recorded change must come from the late upload.
        QSignalSpy changes(page.get(), &EditSpaceProvider::changed);
        uploader.pending.first().complete("file-late");
        // The task still runs to its end; only its result is dropped.
        EXPECT_TRUE(late.done()) << c.name;
        EXPECT_FALSE(page->pendingFileId().has_value()) << c.name;
        EXPECT_FALSE(page->uploadingPicture()) << c.name;
        EXPECT_TRUE(changes.isEmpty()) << c.name;
    }
    // The page closed while uploading: the outcome finds nobody and nothing breaks.
    page = makePage();
    beOwnerOf("own");
    uploader.pending.clear();
    Pending<void> orphan(page->uploadAvatar(QByteArray("png")));
    // Destroys the page while its upload is suspended. The completer belongs to the uploader, so
    // it can still be completed afterwards, and the task must finish without touching the
    // destroyed page.
    page.reset();
    uploader.pending.first().complete("file-orphan");
    EXPECT_TRUE(orphan.done());
}

TEST_F(EditSpaceProviderTest, RemovalAndFailures) {
    beOwnerOf("own");
    Pending<void> failing(page->uploadAvatar(QByteArray("png")));
    // The empty id makes the uploader fail; its message reaches the page's error and the pending
    // picture is dropped.
    uploader.pending.first().complete("");
    EXPECT_EQ(page->error(), "upload refused");
    EXPECT_FALSE(page->hasPendingPicture());

    page->markAvatarForRemoval();
    EXPECT_TRUE(page->removalPending());
    client.replyError("space.update", "permission denied");
    EXPECT_FALSE(runTask(page->saveSpace("Своё", "own", "")));
    EXPECT_FALSE(page->saving());
    EXPECT_TRUE(page->removalPending());  // kept for another try
    // Removal is sent as an empty file id. A missing key would also read as an empty string, so
    // the next check proves that the key itself is in the payload.
    EXPECT_EQ(client.requestsOf("space.update").first().payload->value("avatar_file_id").toString(), "");
    EXPECT_TRUE(client.requestsOf("space.update").first().payload->contains("avatar_file_id"));
    EXPECT_FALSE(page->error().isEmpty());
}
