/*
 * Drives the profile holder through the real use cases and repositories, with a fake socket client
 * for the service calls and a fake HTTP server for the uploaded bytes. An upload leaves a pending
 * avatar in the holder; a save sends its file id, reloads the profile and announces it on the bus.
 * The holder starts with the name Ann while the service is scripted with Anna, so the name on
 * screen tells whether the reload got through. The last test checks the time zone filter and its
 * list model by themselves.
 */
#include "domain/events/presence_events.h"
#include "core/logging/api_logger.h"
#include "data/repositories/file_repository_impl.h"
#include "data/repositories/user_repository_impl.h"
#include "domain/use_cases/files/upload_avatar_use_case.h"
#include "domain/use_cases/users/get_current_user_profile_use_case.h"
#include "domain/use_cases/users/update_profile_use_case.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/widgets/profile/timezone_list_model.h"

#include "async_helpers.h"
#include "fake_http_server.h"
#include "fake_websocket_client.h"
#include "profile_service_script.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct ProfileProviderTest : ::testing::Test {
    // The user is filled in before the holder is made, because it is the state later edits are
    // compared with. The holder sits in a pointer so that a test can destroy it in the middle of
    // an upload.
    void SetUp() override {
        scriptProfileService(client, http, "Anna");
        initial.userId = "u1";
        initial.username = "ann";
        initial.firstName = "Ann";
        provider = std::make_unique<ProfileProvider>(bus, getProfile, initial, updateProfile, uploadAvatar);
    }

    EventBus bus;
    FakeWebSocketClient client;
    FakeHttpServer http;
    ApiLogger logger{LogLevel::error};
    UserRepositoryImpl users{client, ApiConfig{}, logger};
    FileRepositoryImpl files{client, ApiConfig{}, logger};
    GetCurrentUserProfileUseCase getProfile{users};
    UpdateProfileUseCase updateProfile{users};
    UploadAvatarUseCase uploadAvatar{files};
    User initial;
    std::unique_ptr<ProfileProvider> provider;
};

} // namespace

// Texts are compared without their outer blanks, so "  Ann " equals the stored "Ann". A pending
// avatar counts as a change even when no text differs. `canSave` with false as its first argument
// refuses even a real change.
TEST_F(ProfileProviderTest, ChangesIgnoreSurroundingBlanksButSeeAPendingAvatar) {
    EXPECT_FALSE(provider->hasChanges("Ann", "", ""));
    EXPECT_FALSE(provider->hasChanges("  Ann ", " ", ""));
    EXPECT_TRUE(provider->hasChanges("Anna", "", ""));
    EXPECT_TRUE(provider->hasChanges("Ann", "", "Europe/Moscow"));
    EXPECT_FALSE(provider->canSave(false, "Anna", "", ""));
    runTask(provider->uploadAvatar("png"));
    EXPECT_TRUE(provider->hasChanges("Ann", "", ""));
    EXPECT_TRUE(provider->canSave(true, "Ann", "", ""));
}

TEST_F(ProfileProviderTest, SaveSendsThePendingAvatarReloadsAndAnnounces) {
    std::optional<User> announced;
    auto sub = bus.on<ProfileUpdatedEvent>([&](const ProfileUpdatedEvent &e) { announced = e.user; });
    runTask(provider->uploadAvatar("png"));
    EXPECT_EQ(provider->pendingAvatarFileId(), QString("f1"));
    // The preview is a file of the temporary folder, wherever the program was started from.
    const QFileInfo preview(provider->pendingAvatarPreview().toLocalFile());
    EXPECT_TRUE(preview.exists());
    EXPECT_EQ(preview.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_TRUE(runTask(provider->saveProfile("Anna", "", "")));
    EXPECT_EQ(client.requestsOf("user.update_profile")[0].payload->value("avatar_file_id").toString(), "f1");
    // A successful save uses up the pending avatar. Were it kept, `hasChanges` would stay true and
    // the next save would send the same file again.
    EXPECT_FALSE(provider->pendingAvatarFileId());
    EXPECT_FALSE(provider->pendingAvatarBytes());
    EXPECT_EQ(provider->firstName(), "Anna");
    pumpEvents();
    ASSERT_TRUE(announced);
    EXPECT_EQ(announced->firstName, QString("Anna"));
}

// The save and the reload are judged apart. The save went through, so the result is true, but
// `user.me` failed, so the old name Ann stays on screen and the error text explains why.
TEST_F(ProfileProviderTest, ASaveWhoseReloadFailsStillCountsAndSaysSo) {
    client.replyError("user.me", "backend down");
    EXPECT_TRUE(runTask(provider->saveProfile("Anna", "", "")));
    EXPECT_EQ(provider->errorText(), "Профиль сохранён, но не удалось обновить данные на экране");
    EXPECT_EQ(provider->firstName(), "Ann");
}

// The refused time zone fails the whole save. The avatar stays pending, so a corrected save can
// send it without a second upload.
TEST_F(ProfileProviderTest, RefusedSaveKeepsThePendingAvatar) {
    runTask(provider->uploadAvatar("png"));
    EXPECT_FALSE(runTask(provider->saveProfile("Anna", "", "Mars/Base")));
    EXPECT_EQ(provider->errorText(), "Неверный часовой пояс");
    EXPECT_EQ(provider->pendingAvatarFileId(), QString("f1"));
}

TEST_F(ProfileProviderTest, UploadFailureDropsThePreviewAndAnOlderUploadNeverOverwritesANewer) {
    http.route("PUT", "/put/f1", {500, {}, {}, true});
    runTask(provider->uploadAvatar("png"));
    EXPECT_FALSE(provider->pendingAvatarBytes());
    EXPECT_EQ(provider->errorText(), "S3 upload failed with status 500");

    http.route("PUT", "/put/f1", {200, {}, {}, true});
    // Holding the confirmation keeps both uploads unfinished at the same time, so the later one
    // can overtake the earlier.
    client.holdReplies("file.confirm_upload");
    Pending<void> older(provider->uploadAvatar("old"));
    Pending<void> newer(provider->uploadAvatar("new"));
    EXPECT_TRUE(provider->isUploadingAvatar());
    // The preview follows the newest choice at once, before either upload is confirmed.
    EXPECT_EQ(provider->pendingAvatarBytes(), QByteArray("new"));
    EXPECT_FALSE(runTask(provider->saveProfile("Anna", "", "")));  // refused while uploading
    client.release("file.confirm_upload");
    ASSERT_TRUE(spinUntil([&] { return older.done() && newer.done(); }));
    // Both uploads have ended by now, and the end of the older one has not put its own bytes back.
    EXPECT_EQ(provider->pendingAvatarBytes(), QByteArray("new"));
    EXPECT_FALSE(provider->isUploadingAvatar());
}

// The holder is destroyed while its upload waits for an address to send to. The task has to notice
// this when the reply comes and finish without an error and without using the holder.
TEST_F(ProfileProviderTest, LeavingDuringAnUploadEndsQuietly) {
    client.holdReplies("file.get_upload_url");
    Pending<void> upload(provider->uploadAvatar("png"));
    provider.reset();
    client.release("file.get_upload_url");
    ASSERT_TRUE(spinUntil([&] { return upload.done(); }));
    EXPECT_FALSE(upload.failed());
}

// The search ignores case and matches anywhere in the name, while the results keep the order of
// the list. An empty search matches everything, so the 426 is the length of the full list.
TEST(TimezoneListModel, FiltersByLowerCaseSubstringInListOrder) {
    EXPECT_EQ(TimezoneListModel::filter("MOSCOW"), QStringList({"Europe/Moscow"}));
    EXPECT_EQ(TimezoneListModel::filter("").size(), 426);
    const QStringList kiev = TimezoneListModel::filter("europe/k");
    EXPECT_EQ(kiev, QStringList({"Europe/Kaliningrad", "Europe/Kiev", "Europe/Kirov"}));
    TimezoneListModel model;
    // The model shows the same filtered result as rows, here a single one.
    model.setSearch("moscow");
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0).data(TimezoneListModel::NameRole).toString(), "Europe/Moscow");
}
