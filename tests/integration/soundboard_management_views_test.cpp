// A space's own sounds, managed as a manager does it: every area registered as at start-up, the
// application's page stack with the real main screen, the space menu, the sounds page and the
// sound editor, the devservice on loopback. The WAV the manager picks is written by the test; the
// editor probes and trims it on GStreamer for real.
#include "composed_app.h"
#include "devservice_test_fixture.h"
#include "wav_writer.h"

#include "domain/entities/soundboard_exception.h"
#include "domain/use_cases/soundboard/load_soundboard_catalog_use_case.h"
#include "domain/use_cases/soundboard/manage_soundboard_sound_use_cases.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "support/qml_harness.h"

#include <QTemporaryDir>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

class SoundboardManagementViewsTest : public ::testing::Test, public ComposedApp {
protected:
    DevService service{clock};
    std::unique_ptr<QmlHarness> harness;
    QTemporaryDir folder;
    DevUser *owner = nullptr;
    DevUser *member = nullptr;
    QString space;

    void SetUp() override {
        locator.reset();
        ASSERT_TRUE(service.listen());
        owner = &newVerifiedUser(service, "owner");
        member = &newVerifiedUser(service, "member");
        space = shareASpace(service, owner->id, {member->id}, QStringLiteral("Эфир"));
    }

    void signIn(const char *email) {
        startApp(service.wsUrl().toString(), standardAreaModules());
        ASSERT_TRUE(spinUntil([&] { return auth().state() == AuthState::unauthenticated; }));
        runTask(auth().login(email, "password1"));
        ASSERT_EQ(auth().state(), AuthState::authenticated);
        ASSERT_TRUE(spinUntil([&] { return locator.get<SpacesProvider>().selectedSpaceId() == space; }));
        ASSERT_TRUE(showApplicationPages(harness)) << harness->errors().toStdString();
        harness->settle();
    }

    void TearDown() override {
        harness.reset();
        endApp();
    }

    AuthProvider &auth() { return locator.get<AuthProvider>(); }

    bool showsSoon(const QString &name) { return harness->showsSoon(name); }

    QObject *editor() {
        QQuickItem *page = harness->find("soundEditorPage");
        return page ? page->property("editor").value<QObject *>() : nullptr;
    }
    QVariant editorValue(const char *name) {
        QObject *model = editor();
        return model ? model->property(name) : QVariant();
    }
};

} // namespace

TEST_F(SoundboardManagementViewsTest, AManagerAddsATrimmedSoundFromTheSpaceMenu) {
    signIn("owner@example.org");
    harness->click("selectorHeader");
    ASSERT_TRUE(showsSoon("spaceMenuSoundboard"));
    harness->click("spaceMenuSoundboard");
    ASSERT_TRUE(showsSoon("soundboardEmpty"));
    harness->saveForReview("soundboard_empty");

    harness->click("soundboardAdd");
    ASSERT_TRUE(showsSoon("soundFilePicker"));
    // Twelve seconds: longer than the space's five-second limit, quiet for its first two.
    const QString wav = folder.path() + "/Утро.wav";
    ASSERT_TRUE(writeToneWav(wav, 12000, 16000, [](double t) { return t < 2.0 ? 0.05 : 0.7; }));
    // The native picker cannot be driven here; its answer goes where the page sends it.
    ASSERT_TRUE(QMetaObject::invokeMethod(editor(), "pickFile", Q_ARG(QString, QUrl::fromLocalFile(wav).toString())));
    ASSERT_TRUE(showsSoon("soundTrimEditor"));
    EXPECT_NEAR(editorValue("durationMs").toDouble(), 12000, 20);
    EXPECT_EQ(editorValue("waveform").toList().size(), 72);
    // The first fragment is the limit's five seconds from the start.
    EXPECT_EQ(editorValue("selectionEnd").toLongLong(), 5000);
    EXPECT_EQ(harness->property("soundTrimStatus", "text").toString(), "Фрагмент: 5 с из 5 с");
    EXPECT_TRUE(harness->isShown("sound_requirement_source_duration_ok"));

    // The end handle moved to 8 s pulls the start to 3 s (the loud part).
    ASSERT_TRUE(QMetaObject::invokeMethod(editor(), "moveSelection", Q_ARG(double, 0), Q_ARG(double, 8000)));
    harness->settle();
    EXPECT_EQ(harness->property("soundTrimStart", "text").toString(), "0:03.0");
    EXPECT_EQ(harness->property("soundTrimEnd", "text").toString(), "0:08.0");
    // The handles stand where the labels say.
    for (const auto &[handle, at] : {std::pair{"first", 3000.0}, std::pair{"second", 8000.0}}) {
        const QObject *node = harness->property("soundTrimSlider", handle).value<QObject *>();
        ASSERT_TRUE(node) << handle;
        EXPECT_DOUBLE_EQ(node->property("value").toDouble(), at) << handle;
    }
    harness->saveForReview("soundboard_editor_trim");

    ASSERT_TRUE(harness->typeInto("soundNameField", QStringLiteral("Утро")));
    // Key events carry no emoji here; the field takes the chosen one as its text.
    harness->find("soundEmojiField")->setProperty("text", QStringLiteral("🌅"));
    harness->click("soundSubmit");

    // Trimmed to AAC in MP4, uploaded, registered: the row arrives and turns ready with its length.
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->isShown("soundboardSoundList") && harness->find("soundboardSoundList")->property("count").toInt() == 1;
    }, 30000)) << harness->property("soundboardInlineError", "text").toString().toStdString() << " | editor: "
               << editorValue("errorText").toString().toStdString() << " | " << editorValue("validationMessage").toString().toStdString()
               << " | " << editorValue("name").toString().toStdString() << " | " << editorValue("emoji").toString().toStdString();
    const Result<SoundboardCatalog> catalog = runTask(locator.get<LoadSoundboardCatalogUseCase>().execute(space));
    ASSERT_TRUE(catalog.isSuccess());
    ASSERT_EQ(catalog.value().custom.size(), 1);
    const SoundboardSound sound = catalog.value().custom.first();
    EXPECT_EQ(sound.name, "Утро");
    EXPECT_EQ(sound.emoji, "🌅");
    ASSERT_TRUE(showsSoon("soundRow_" + sound.id));
    // Processed by the service, heard live: the row's status line turns from pending to the length.
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->property("soundStatus", "text").toString().endsWith(QStringLiteral(" с"));
    })) << harness->property("soundStatus", "text").toString().toStdString();
    const SoundboardSound ready = runTask(locator.get<LoadSoundboardCatalogUseCase>().execute(space)).value().custom.first();
    EXPECT_EQ(ready.status, SoundboardSoundStatus::ready);
    EXPECT_NEAR(double(ready.durationMs), 5000, 80) << "the service measured the trimmed file";
    EXPECT_EQ(harness->property("soundboardQuota", "visible").toBool(), true);
    harness->saveForReview("soundboard_list");
}

TEST_F(SoundboardManagementViewsTest, AMemberWithoutTheRightSeesNoEntryAndIsRefused) {
    signIn("member@example.org");
    harness->click("selectorHeader");
    ASSERT_TRUE(showsSoon("spaceMenuIntegrations") || showsSoon("spaceMenuMute"));
    EXPECT_FALSE(harness->isShown("spaceMenuSoundboard"));

    // Straight to the service, as a modified client would: the manager right is checked there.
    const QString wav = folder.path() + "/x.wav";
    ASSERT_TRUE(writeToneWav(wav, 1000));
    const Result<SoundboardSound> upload = runTask(locator.get<UploadSoundboardSoundUseCase>().execute(
        {space, "x", "🙂", UploadSource::fromFile(wav), "x.wav", "audio/wav", 0.0, std::nullopt}, {}, {}));
    ASSERT_TRUE(upload.isFailure());
    const auto *refusal = dynamic_cast<const SoundboardException *>(&upload.error());
    ASSERT_NE(refusal, nullptr) << upload.error().message().toStdString();
    EXPECT_TRUE(refusal->isForbidden());
}
