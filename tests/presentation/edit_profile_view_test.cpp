// The profile editor's view over its real holder, with the service faked at the socket: what the
// user can press follows the holder's state, not only the text fields.
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/repositories/file_repository_impl.h"
#include "data/repositories/user_repository_impl.h"
#include "domain/use_cases/files/upload_avatar_use_case.h"
#include "domain/use_cases/users/get_current_user_profile_use_case.h"
#include "domain/use_cases/users/update_profile_use_case.h"
#include "presentation/navigation/navigator.h"
#include "presentation/providers/profile_provider.h"

#include "support/async_helpers.h"
#include "support/fake_http_server.h"
#include "support/fake_websocket_client.h"
#include "support/profile_service_script.h"
#include "support/qml_harness.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class EditProfileViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reload after a save answers the names the form still shows.
        scriptProfileService(client, http, "Ann");
        auto &locator = ServiceLocator::instance();
        locator.registerSingleton<EventBus>(std::make_shared<EventBus>());
        locator.registerSingleton<GetCurrentUserProfileUseCase>(std::make_shared<GetCurrentUserProfileUseCase>(users));
        locator.registerSingleton<UpdateProfileUseCase>(std::make_shared<UpdateProfileUseCase>(users));
        locator.registerSingleton<UploadAvatarUseCase>(std::make_shared<UploadAvatarUseCase>(files));
        harness = std::make_unique<QmlHarness>();
    }
    void TearDown() override {
        harness.reset();
        ServiceLocator::instance().reset();
    }
    bool saveEnabled() {
        harness->settle();
        return harness->property("saveProfileButton", "enabled").toBool();
    }

    FakeWebSocketClient client;
    FakeHttpServer http;
    ApiLogger logger{LogLevel::error};
    UserRepositoryImpl users{client, ApiConfig{}, logger};
    FileRepositoryImpl files{client, ApiConfig{}, logger};
    std::unique_ptr<QmlHarness> harness;
};

TEST_F(EditProfileViewTest, SaveIsOfferedForANewPictureAloneAndNotAgainOnceSaved) {
    const int id = getIt<Navigator>().push("EditProfileScreen");
    ASSERT_TRUE(harness->load("presentation/screens/profile/EditProfileScreen.qml", {{"pageId", id}}))
        << harness->errors().toStdString();
    auto *profile = harness->root()->findChild<ProfileProvider *>();
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return profile->hasProfile() && !profile->isLoading();
    }));
    EXPECT_FALSE(saveEnabled()) << "nothing changed yet";

    // The names stay as they are: the finished upload alone is the change.
    profile->startAvatarUpload("png");
    ASSERT_TRUE(spinUntil([&] { return profile->hasPendingAvatarFile() && !profile->isUploadingAvatar(); }));
    EXPECT_TRUE(saveEnabled());

    harness->click("saveProfileButton");
    ASSERT_TRUE(spinUntil([&] { return client.count("user.update_profile") == 1 && !profile->isSaving(); }));
    EXPECT_EQ(client.requestsOf("user.update_profile")[0].payload->value("avatar_file_id").toString(), "f1");
    EXPECT_FALSE(saveEnabled()) << "saved: nothing left to save";
}

} // namespace
