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
#include "presentation/widgets/profile/avatar_crop_controller.h"
#include "presentation/widgets/profile/timezone_list_model.h"

#include "support/async_helpers.h"
#include "support/fake_http_server.h"
#include "support/fake_websocket_client.h"
#include "support/image_bytes.h"
#include "support/profile_service_script.h"
#include "support/qml_harness.h"

#include <QTest>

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
    ProfileProvider *openEditor() {
        const int id = getIt<Navigator>().push("EditProfileScreen");
        if (!harness->load("presentation/screens/profile/EditProfileScreen.qml", {{"pageId", id}})) return nullptr;
        auto *profile = harness->root()->findChild<ProfileProvider *>();
        if (!profile || !spinUntil([&] {
                harness->settle();
                return profile->hasProfile() && !profile->isLoading();
            }))
            return nullptr;
        return profile;
    }
    // The cropper the page loads for a picked picture, once it shows the picture.
    AvatarCropController *readyCropper() {
        AvatarCropController *crop = nullptr;
        spinUntil([&] {
            harness->settle();
            crop = harness->root()->findChild<AvatarCropController *>();
            return crop && crop->imageReady();
        });
        return crop && crop->imageReady() ? crop : nullptr;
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

// The picked picture reaches the cropper the page loads for it, and the cropper's answer comes back:
// a framed picture starts the upload, a cancel drops the picture; either way the cropper goes.
TEST_F(EditProfileViewTest, APickedPictureIsFramedInTheCropperAndItsAnswerComesBack) {
    ProfileProvider *profile = openEditor();
    ASSERT_NE(profile, nullptr) << harness->errors().toStdString();

    harness->root()->setProperty("pickedBytes", filledImage({400, 300}, Qt::red));
    AvatarCropController *crop = readyCropper();
    ASSERT_NE(crop, nullptr) << "the cropper never showed the picked picture";
    QPointer<AvatarCropController> cancelled(crop);
    crop->cancel();
    harness->settle();
    // The loader lets its item go later; until then the cancelled cropper is still a child to find.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(cancelled.isNull()) << "the cancelled cropper stayed";
    EXPECT_TRUE(harness->root()->property("pickedBytes").isNull()) << "a cancel keeps the picture";
    EXPECT_FALSE(profile->isUploadingAvatar() || profile->hasPendingAvatarFile());

    harness->root()->setProperty("pickedBytes", filledImage({400, 300}, Qt::blue));
    crop = readyCropper();
    ASSERT_NE(crop, nullptr);
    crop->confirm();
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return profile->hasPendingAvatarFile() && !profile->isUploadingAvatar();
    })) << "the framed picture was not uploaded";
    harness->settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(harness->root()->findChild<AvatarCropController *>(), nullptr) << "the cropper stayed";
}

// The time zone is chosen without a mouse: Enter on the field opens the list with the keyboard in
// its search, the first match is marked, Down moves the mark, Enter takes it and the keyboard comes
// back to the field. Escape closes the list without a change and without leaving the page.
TEST_F(EditProfileViewTest, TheTimeZoneIsChosenFromTheKeyboard) {
    Navigator &navigator = getIt<Navigator>();
    navigator.replaceAll("/welcome");
    ASSERT_NE(openEditor(), nullptr) << harness->errors().toStdString();
    auto *field = harness->find("timezoneField")->property("field").value<QQuickItem *>();
    ASSERT_TRUE(field);
    const auto zone = [&] { return harness->property("timezoneField", "text").toString(); };
    const auto type = [&](const char *text) {
        for (const char *c = text; *c; ++c) QTest::keyClick(harness->window(), *c);
        harness->settle();
    };
    const auto chooseWith = [&](const char *typed, int downs) {
        field->forceActiveFocus(Qt::TabFocusReason);
        harness->key(Qt::Key_Return);
        QQuickItem *search = harness->find("timezoneSearch");
        ASSERT_TRUE(search && search->hasActiveFocus()) << "the keyboard is not in the search";
        type(typed);
        for (int i = 0; i < downs; ++i) harness->key(Qt::Key_Down);
        harness->key(Qt::Key_Return);
        // The keyboard comes back when the sheet has slid away, which the animation timer decides.
        spinUntil([&] { return field->hasActiveFocus(); }, 2000);
    };

    chooseWith("Europe/Mosc", 0);
    EXPECT_EQ(zone(), "Europe/Moscow");
    EXPECT_TRUE(field->hasActiveFocus()) << "the keyboard did not come back to the field";
    const QStringList asian = TimezoneListModel::filter("Asia/");
    ASSERT_GE(asian.size(), 3);
    chooseWith("Asia/", 2);
    EXPECT_EQ(zone(), asian[2]);

    const int depth = navigator.depth();
    field->forceActiveFocus(Qt::TabFocusReason);
    harness->key(Qt::Key_Space);
    QPointer<QQuickItem> search = harness->find("timezoneSearch");
    ASSERT_TRUE(search && search->hasActiveFocus()) << "Space did not open the list";
    type("Europe/");
    harness->key(Qt::Key_Escape);
    ASSERT_TRUE(search);
    EXPECT_FALSE(search->hasActiveFocus()) << "Escape left the list open";
    EXPECT_EQ(zone(), asian[2]);
    EXPECT_EQ(navigator.depth(), depth) << "Escape left the page while the list was open";
}

} // namespace
