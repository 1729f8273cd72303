/*
 * Creates spaces through the form's controller, with canned server replies and an uploader that
 * records its calls. A valid form leads to space.create; if a cropped picture is held, it is then
 * uploaded for the new space and its file id sent in space.update. Refused texts stop that path
 * early, while a failed picture only adds a message, because the space already exists by then. The
 * controller works on the provider it was built with, so a test that replaces the provider must
 * also rebuild the controller.
 */
#include "presentation/providers/spaces_fixture.h"

#include "data/repositories/storage_repository_impl.h"
#include "domain/use_cases/spaces/update_space_use_case.h"
#include "domain/use_cases/spaces/upload_space_avatar_use_case.h"
#include "presentation/widgets/spaces/create_space_controller.h"

#include "in_memory_storage_adapter.h"
#include "support/image_bytes.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>

#include <stdexcept>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Stands in for the real upload: it notes which space each picture was meant for and answers with
// "file-1", or with the failure text when one is set.
class RecordingUploader final : public AvatarUploader {
public:
    QStringList spaces;
    std::optional<QString> failure;
    QCoro::Task<Result<QString>> uploadAvatar(QByteArray, QString, QString, std::optional<QString> spaceId) override {
        // Recorded before the outcome is decided, so refused uploads are listed too. A call
        // without a space id adds a null string, and the list still has one entry per call.
        spaces.append(spaceId.value_or(QString()));
        if (failure) co_return Result<QString>::failure(UnknownApiException(*failure));
        co_return Result<QString>::success(QStringLiteral("file-1"));
    }
};

QByteArray pngOfSize(int w, int h) { return vintorra::testing::filledImage({w, h}, Qt::red); }

class CreateSpaceControllerTest : public SpacesProviderFixture {
protected:
    RecordingUploader uploader;
    UploadSpaceAvatarUseCase upload{uploader};
    UpdateSpaceUseCase update{repo};
    bool uploadMissing = false;
    std::unique_ptr<CreateSpaceController> controller;

    // The base fixture has to run first, since the controller takes its provider. Loading the list
    // makes "s1" the current space, which lets tests tell whether the selection moved to the
    // created "s9".
    void SetUp() override {
        SpacesProviderFixture::SetUp();
        makeController();
        client.replyWith("space.list", spaceList({"s1"}));
        load();
        client.replyWith("space.create", spaceJson("s9", "New"));
        client.replyWith("space.update", QJsonObject{{"space", spaceJson("s9", "New")}});
    }

    // Takes the provider's raw pointer as it is now, hence the second call after makeProvider().
    // The use cases are passed as functions, looked up when needed, so uploadMissing can be
    // switched on for a controller that already exists.
    void makeController() {
        CreateSpaceController::Dependencies deps;
        deps.spaces = provider.get();
        deps.uploadAvatar = [this]() -> UploadSpaceAvatarUseCase & {
            if (uploadMissing) throw std::logic_error("Service AvatarUploader not registered");
            return upload;
        };
        deps.updateSpace = [this]() -> UpdateSpaceUseCase & { return update; };
        controller = std::make_unique<CreateSpaceController>(deps);
    }

    // Follows the user's two steps: picking opens the crop, and confirming hands over the framed
    // bytes. Only the second step gives the controller a picture to upload.
    void withAvatar() {
        controller->setPickedImage(pngOfSize(300, 200));
        controller->confirmCrop(pngOfSize(512, 512));
    }
};

} // namespace

TEST(CreateSpaceValidation, LengthsAsTyped) {
    struct Case {
        QString name;
        QString description;
        const char *nameError;
        const char *descriptionError;
    };
    // The limits are inclusive: 100 and 500 characters pass, 101 and 501 do not. Three spaces pass
    // as a name because the length is taken before any trimming.
    const Case cases[] = {
        {"", "", "Название пространства обязательно", ""},
        {QString(100, 'a'), QString(500, 'b'), "", ""},
        {QString(101, 'a'), QString(501, 'b'), "Название пространства должно быть не более 100 символов",
         "Описание должно быть не более 500 символов"},
        {"   ", "", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CreateSpaceController::validateName(c.name), c.nameError) << c.name.size();
        EXPECT_EQ(CreateSpaceController::validateDescription(c.description), c.descriptionError) << c.description.size();
    }
}

// The attempt is marked as submitted even though the empty name stops it before any request.
TEST_F(CreateSpaceControllerTest, InvalidFormSendsNothing) {
    runTask(controller->handleCreateSpace("", ""));
    EXPECT_TRUE(controller->submitted());
    EXPECT_EQ(client.count("space.create"), 0);
    EXPECT_FALSE(controller->creating());
}

// Three spaces satisfy the form's length check but are refused later, with a different message
// from the form's own. The dialog is not finished and the earlier space stays selected.
TEST_F(CreateSpaceControllerTest, BlankNamePassesTheFormButTheRequestRefusesIt) {
    QSignalSpy finished(controller.get(), &CreateSpaceController::finished);
    runTask(controller->handleCreateSpace("   ", " d "));
    EXPECT_EQ(controller->error(), "Space name is required");
    EXPECT_FALSE(controller->creating());
    EXPECT_EQ(finished.size(), 0);
    EXPECT_EQ(provider->selectedSpaceId(), "s1");
}

TEST_F(CreateSpaceControllerTest, CreatesWithTrimmedTextsAndAttachesThePicture) {
    QSignalSpy finished(controller.get(), &CreateSpaceController::finished);
    QSignalSpy snackbar(controller.get(), &CreateSpaceController::snackbar);
    withAvatar();
    runTask(controller->handleCreateSpace("  New ", " about "));
    // The whole payload is compared, so an unexpected extra key would fail the test as well as an
    // untrimmed text.
    EXPECT_EQ(client.requestsOf("space.create").first().payload, jsonObject(R"({"name": "New", "description": "about"})"));
    EXPECT_EQ(uploader.spaces, QStringList{"s9"});
    EXPECT_EQ(client.requestsOf("space.update").first().payload, jsonObject(R"({"space_id": "s9", "avatar_file_id": "file-1"})"));
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(snackbar.size(), 0);
    EXPECT_EQ(provider->selectedSpaceId(), "s9");
}

TEST_F(CreateSpaceControllerTest, ThePictureGoesToTheCreatedSpaceEvenWhenAnotherBecameCurrent) {
    auto adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl held(adapter);
    // The storage must be chosen before makeProvider() builds the provider on it. The controller
    // is then rebuilt, as the old one points to the replaced provider.
    storageInUse = &held;
    makeProvider();
    client.replyWith("space.list", spaceList({"s1"}));
    load();
    makeController();
    withAvatar();

    // Holding starts only after the list has loaded, so the first storage call to wait is one made
    // by the creation.
    adapter->setHolding(true);
    // The task is left suspended here while the test goes on; running it to its end would leave no
    // moment to switch spaces in between.
    Pending<void> creating(controller->handleCreateSpace("New", ""));
    pumpEvents();
    ASSERT_GE(adapter->heldCount(), 1);  // the new space's id is being stored
    ASSERT_TRUE(provider->selectSpace("s1"));
    // Holding ends before the waiting calls are completed, so that storage calls made by the
    // resumed task are not held in turn.
    adapter->setHolding(false);
    adapter->completeAll();
    pumpEvents();
    ASSERT_TRUE(creating.done());
    EXPECT_EQ(uploader.spaces, QStringList{"s9"});
    EXPECT_EQ(client.requestsOf("space.update").first().payload->value("space_id").toString(), "s9");
}

TEST_F(CreateSpaceControllerTest, APictureFailureKeepsTheSpaceAndSaysWhy) {
    QSignalSpy finished(controller.get(), &CreateSpaceController::finished);
    QSignalSpy snackbar(controller.get(), &CreateSpaceController::snackbar);
    withAvatar();
    uploader.failure = "too big";
    runTask(controller->handleCreateSpace("New", ""));
    ASSERT_EQ(snackbar.size(), 1);
    EXPECT_EQ(snackbar.first().first().toString(), "Пространство создано, но не удалось загрузить аватар: too big");
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(provider->selectedSpaceId(), "s9");

    // The second creation picks no new picture, so it relies on the controller still holding the
    // first. This time the lookup throws instead of the upload failing, which adds a second prefix
    // to the message; the exception's own text is left unchecked.
    uploadMissing = true;
    runTask(controller->handleCreateSpace("Other", ""));
    EXPECT_TRUE(snackbar.last().first().toString().startsWith(
        "Пространство создано, но не удалось загрузить аватар: Не удалось загрузить аватар: "));
    EXPECT_EQ(finished.size(), 2);
}

TEST_F(CreateSpaceControllerTest, PickingAndCropping) {
    QSignalSpy snackbar(controller.get(), &CreateSpaceController::snackbar);
    controller->setPickedImage("not an image");
    EXPECT_FALSE(controller->cropping());
    EXPECT_EQ(snackbar.size(), 1);

    controller->setPickedImage(pngOfSize(2000, 1000));
    EXPECT_TRUE(controller->cropping());
    // The source is a data address, so the image is the base64 text after the first comma. Picture
    // and bytes must both be 1024 wide, or the crop frame would be measured on a different image
    // from the one shown.
    EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(controller->pickedSource().section(',', 1).toLatin1())).width(), 1024);
    EXPECT_EQ(QImage::fromData(controller->pickedBytes()).width(), 1024) << "the crop widget frames the scaled picture";
    // What the user framed is what the space gets, not a centred square of the picture.
    const QByteArray framed = pngOfSize(512, 512);
    controller->confirmCrop(framed);
    EXPECT_EQ(controller->avatarBytes(), framed);
    EXPECT_TRUE(controller->pickedBytes().isEmpty());
    EXPECT_FALSE(controller->cropping());

    // Cancelling a later crop keeps the earlier picture.
    controller->setPickedImage(pngOfSize(100, 100));
    controller->cancelCrop();
    EXPECT_TRUE(controller->hasAvatar());
    controller->clearAvatar();
    EXPECT_FALSE(controller->hasAvatar());
}
