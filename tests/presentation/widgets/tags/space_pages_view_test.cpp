/*
 * Loads the settings page of a space offscreen and checks what it shows to an owner, an
 * administrator and a plain member, and when it lets a change be saved. The service's replies are
 * prepared, while the provider and use cases behind the page are real and are registered in the
 * service locator before the page loads. A test sets the reply it wants, opens a space, which also
 * looks up the role, and then asks the harness about items by name. After an action, events are
 * pumped and the page settled before its state is read.
 */
#include "presentation/providers/spaces_fixture.h"

#include "core/di/service_locator.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "domain/use_cases/spaces/update_space_use_case.h"
#include "domain/use_cases/spaces/upload_space_avatar_use_case.h"
#include "presentation/widgets/spaces/edit_space_provider.h"

#include "presentation/navigation/navigator.h"
#include "qml_harness.h"

#include <QSignalSpy>

#include <functional>


using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Refuses every upload unless the test gives it a file id to answer with.
class ScriptedUploads final : public AvatarUploader {
public:
    std::optional<QString> fileId;
    // The arguments are ignored; the outcome hangs on fileId alone, so a test that does not set it
    // gets a failure and not a made-up id.
    QCoro::Task<Result<QString>> uploadAvatar(QByteArray, QString, QString, std::optional<QString>) override {
        if (fileId) co_return Result<QString>::success(QString(*fileId));
        co_return Result<QString>::failure(UnknownApiException("no uploads here"));
    }
};

// The settings page in the offscreen harness over the real space list and use cases.
class SpacePagesViewTest : public SpacesProviderFixture {
protected:
    ScriptedUploads uploader;
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override {
        SpacesProviderFixture::SetUp();
        QJsonObject own = spaceJson("own", "Своё пространство");
        // "me" is the user the tests act as, so this space is owned and the one below, with owner
        // "boss", is not; there the rights depend on the member list.
        own.insert("owner_id", "me");
        own.insert("slug", "own");
        own.insert("description", "Описание");
        QJsonObject team = spaceJson("team", "Команда");
        team.insert("owner_id", "boss");
        client.replyWith("space.list", QJsonObject{{"spaces", QJsonArray{own, team}}});
        load();
        auto &locator = ServiceLocator::instance();
        locator.reset();
        // The fixture keeps ownership of the clock and the provider, so these shared pointers get
        // a deleter that does nothing; the default one would delete objects the locator does not
        // own.
        locator.registerSingleton<Clock>(std::shared_ptr<Clock>(&clock, [](Clock *) {}));
        locator.registerSingleton<SpacesProvider>(std::shared_ptr<SpacesProvider>(provider.get(), [](SpacesProvider *) {}));
        locator.registerSingleton<UpdateSpaceUseCase>(std::make_shared<UpdateSpaceUseCase>(repo));
        locator.registerSingleton<GetSpaceMembersUseCase>(std::make_shared<GetSpaceMembersUseCase>(repo));
        locator.registerSingleton<UploadSpaceAvatarUseCase>(std::make_shared<UploadSpaceAvatarUseCase>(uploader));
        harness = std::make_unique<QmlHarness>();
    }

    void TearDown() override {
        harness.reset();
        ServiceLocator::instance().reset();
    }

    EditSpaceProvider *open(const QString &spaceId) {
        QQuickItem *page = harness->load("presentation/screens/EditSpaceScreen.qml", {{"spaceId", spaceId}}, {800, 700});
        // A fatal assertion cannot be used in a function that returns a value, so a page that
        // fails to load is reported here and returned as null; callers stop on it with
        // ASSERT_TRUE.
        EXPECT_TRUE(page) << harness->errors().toStdString();
        if (!page) return nullptr;
        auto *settings = qvariant_cast<EditSpaceProvider *>(page->property("settings"));
        settings->setCurrentUserId("me");
        // The role request is run to its end here, so the reply to space.members has to be set
        // before open() is called.
        runTask(settings->loadRole("me"));
        harness->settle();
        return settings;
    }
};

} // namespace

TEST_F(SpacePagesViewTest, TheOwnerEditsAndAPlainMemberOnlyReads) {
    EditSpaceProvider *owner = open("own");
    ASSERT_TRUE(owner);
    EXPECT_TRUE(harness->isShown("editableForm"));
    EXPECT_FALSE(harness->isShown("readOnlyView"));
    EXPECT_TRUE(harness->isShown("pickPicture"));
    EXPECT_EQ(harness->property("spaceName", "text").toString(), "Своё пространство");
    EXPECT_FALSE(harness->property("saveSpace", "enabled").toBool());  // nothing changed yet
    harness->saveForReview("space_settings_owner");

    client.replyWith("space.members", jsonObject(R"({"members": [{"user_id": "me", "role": "member"}]})"));
    EditSpaceProvider *member = open("team");
    ASSERT_TRUE(member);
    EXPECT_FALSE(member->canEdit());
    EXPECT_TRUE(harness->isShown("readOnlyView"));
    EXPECT_FALSE(harness->isShown("editableForm"));
    EXPECT_FALSE(harness->isShown("pickPicture"));
    EXPECT_EQ(harness->property("readOnlyName", "text").toString(), "Команда");
    harness->saveForReview("space_settings_member");
}

TEST_F(SpacePagesViewTest, AFailedRoleLookupShowsItsErrorWithARetry) {
    client.replyError("space.members", "members unavailable");
    EditSpaceProvider *page = open("team");
    ASSERT_TRUE(page);
    EXPECT_TRUE(harness->isShown("roleError"));
    // With the role unknown the page falls back to reading; the form appears once the retry has
    // learned "admin".
    EXPECT_TRUE(harness->isShown("readOnlyView"));
    client.replyWith("space.members", jsonObject(R"({"members": [{"user_id": "me", "role": "admin"}]})"));
    harness->click("retryRole");
    pumpEvents();
    harness->settle();
    EXPECT_FALSE(harness->isShown("roleError"));
    EXPECT_TRUE(harness->isShown("editableForm"));
    EXPECT_FALSE(harness->isShown("pickPicture"));  // an administrator does not change the picture
}

TEST_F(SpacePagesViewTest, OnlyTheOwnerAndAdministratorsAreOfferedTheReactionPresets) {
    struct Case {
        const char *space;
        const char *role;  // what the member list says of "me"; the owner is known by the space itself
        bool offered;
    };
    // An empty role makes an empty member list. "own" is still offered the buttons, because its
    // owner_id is "me", while the same empty list for "team" gives no rights.
    const Case cases[] = {{"own", "", true}, {"team", "admin", true}, {"team", "member", false}, {"team", "", false}};
    for (const Case &c : cases) {
        const QString members = *c.role ? QStringLiteral(R"({"members": [{"user_id": "me", "role": "%1"}]})").arg(c.role)
                                        : QStringLiteral(R"({"members": []})");
        client.replyWith("space.members", jsonObject(members.toUtf8()));
        ASSERT_TRUE(open(c.space));
        EXPECT_EQ(harness->isShown("openReactionPresets"), c.offered) << c.space << " " << c.role;
        EXPECT_EQ(harness->isShown("openTags"), c.offered) << c.space << " " << c.role;
        if (!c.offered) continue;
        // The reaction presets first, then the tags and permissions.
        const double presetsX = harness->find("openReactionPresets")->mapToScene({0, 0}).x();
        // Scene coordinates make the two positions comparable even if the buttons have different
        // parents.
        const double tagsX = harness->find("openTags")->mapToScene({0, 0}).x();
        EXPECT_LT(presetsX, tagsX) << c.space;
    }

    client.replyWith("space.members", jsonObject(R"({"members": [{"user_id": "me", "role": "admin"}]})"));
    ASSERT_TRUE(open("team"));
    Navigator &navigator = getIt<Navigator>();
    // The spy has to exist before the click, or the request would pass unrecorded. The signal's
    // third argument is the map of page parameters that carries the space id.
    QSignalSpy pushed(&navigator, &Navigator::stackRequested);
    harness->click("openReactionPresets");
    EXPECT_EQ(navigator.currentPage(), "ReactionPresetsScreen");
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_EQ(pushed.first().at(2).toMap().value("spaceId").toString(), "team");
}

// The save button follows the holder, not only the fields: a finished picture upload or a marked
// removal enables it without a keystroke (the button once waited for one).
TEST_F(SpacePagesViewTest, APictureChangeAloneEnablesSaving) {
    uploader.fileId = "file-1";
    struct Case {
        const char *what;
        std::function<void(EditSpaceProvider &)> change;
    };
    const Case cases[] = {
        {"upload finished", [](EditSpaceProvider &s) { runTask(s.uploadAvatar(QByteArray("png"))); }},
        {"removal marked", [](EditSpaceProvider &s) { s.markAvatarForRemoval(); }},
    };
    for (const Case &c : cases) {
        // Each case opens the page again, so the button is seen disabled before the change and
        // what the previous case did cannot be what enables it.
        EditSpaceProvider *settings = open("own");
        ASSERT_TRUE(settings);
        EXPECT_FALSE(harness->property("saveSpace", "enabled").toBool()) << c.what;
        c.change(*settings);
        pumpEvents();
        harness->settle();
        EXPECT_TRUE(harness->property("saveSpace", "enabled").toBool()) << c.what;
    }
}
