// A space's own sounds, managed as a manager does it: every area registered as at start-up, the
// application's page stack with the real main screen, the space menu, the sounds page and the
// sound editor, the devservice on loopback. The WAV the manager picks is written by the test; the
// editor probes and trims it on GStreamer for real, and previews play on real players into a
// fakesink (in real time; the previews' own timing runs on the test's clock).
#include "composed_app.h"
#include "devservice_test_fixture.h"
#include "wav_writer.h"

#include "data/services/soundboard/soundboard_audio_service.h"
#include "domain/entities/soundboard_exception.h"
#include "domain/use_cases/soundboard/load_soundboard_catalog_use_case.h"
#include "domain/use_cases/soundboard/manage_soundboard_sound_use_cases.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "support/qml_harness.h"
#include "support/watched_sound_players.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>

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
    WatchedSoundPlayers *players = nullptr;

    void SetUp() override {
        locator.reset();
        ASSERT_TRUE(service.listen());
        owner = &newVerifiedUser(service, "owner");
        member = &newVerifiedUser(service, "member");
        space = shareASpace(service, owner->id, {member->id}, QStringLiteral("Эфир"));
    }

    void signIn(const char *email) {
        // The program's registry, with the local players watched.
        ApiConfig config;
        config.wsUrl = service.wsUrl().toString();
        config.logger = std::make_shared<ApiLogger>(LogLevel::error);
        setupDependencies(
            locator, config,
            [this](ServiceLocator &l, const ApiConfig &c) {
                registerCore(l, c);
                auto watched = std::make_shared<WatchedSoundPlayers>();
                players = watched.get();
                l.registerSingleton<SoundPlayerFactory>(std::static_pointer_cast<SoundPlayerFactory>(watched));
            },
            standardAreaModules());
        runTask(locator.get<SeqTracker>().init());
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

    void openSoundsPage() {
        harness->click("selectorHeader");
        ASSERT_TRUE(showsSoon("spaceMenuSoundboard"));
        harness->click("spaceMenuSoundboard");
        ASSERT_TRUE(showsSoon("soundboardSoundList") || showsSoon("soundboardEmpty"));
    }

    // A sound the owner registered beforehand, as another of their clients would.
    QString uploadedSound(const QString &name, const QByteArray &bytes) {
        const QString path = folder.path() + "/" + name + ".wav";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
        file.close();
        const Result<SoundboardSound> upload = runTask(locator.get<UploadSoundboardSoundUseCase>().execute(
            {space, name, QStringLiteral("🔔"), UploadSource::fromFile(path), name + ".wav", "audio/wav", 0.0, std::nullopt}, {}, {}));
        return upload.isSuccess() ? upload.value().id : QString();
    }
    std::optional<SoundboardSound> serviceSound(const QString &id) {
        const Result<SoundboardCatalog> catalog = runTask(locator.get<LoadSoundboardCatalogUseCase>().execute(space));
        return catalog.isSuccess() ? catalog.value().find(id) : std::nullopt;
    }
    bool soundTurns(const QString &id, SoundboardSoundStatus status) {
        return spinUntil([&] {
            const auto sound = serviceSound(id);
            return sound && sound->status == status;
        });
    }

    // The first item under `root` (or anywhere, pop-ups included) that `match` accepts.
    QQuickItem *itemUnder(QQuickItem *root, const std::function<bool(QQuickItem *)> &match) {
        QList<QQuickItem *> items{root ? root : harness->window()->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (match(items.at(i))) return items.at(i);
            items += items.at(i)->childItems();
        }
        return nullptr;
    }
    QQuickItem *inside(QQuickItem *root, const QString &name) {
        return itemUnder(root, [&name](QQuickItem *item) { return item->objectName() == name; });
    }
    // A control of a sound's row once the row shows it (the row's status arrives live).
    QQuickItem *rowControl(const QString &soundId, const QString &name) {
        QQuickItem *found = nullptr;
        spinUntil([&] {
            harness->settle();
            QQuickItem *row = harness->find("soundRow_" + soundId);
            found = row ? inside(row, name) : nullptr;
            return found && found->isVisible();
        });
        return found;
    }

    // The editor opened to add a sound, a 12-second WAV "long.wav" picked and its fragment moved to
    // end at 8 s (so it runs from 3 s, the space's five-second limit).
    void addFromTwelveSeconds() {
    harness->click("soundboardAdd");
    ASSERT_TRUE(showsSoon("soundFilePicker"));
    const QString wav = folder.path() + "/long.wav";
    ASSERT_TRUE(writeToneWav(wav, 12000));
    ASSERT_TRUE(QMetaObject::invokeMethod(editor(), "pickFile", Q_ARG(QString, wav)));
    ASSERT_TRUE(showsSoon("soundTrimEditor"));
    ASSERT_TRUE(QMetaObject::invokeMethod(editor(), "moveSelection", Q_ARG(double, 0), Q_ARG(double, 8000)));
    }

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

TEST_F(SoundboardManagementViewsTest, TheEditorPlaysTheChosenFragmentAndMovesItsPlayhead) {
    signIn("owner@example.org");
    openSoundsPage();
    ASSERT_NO_FATAL_FAILURE(addFromTwelveSeconds());
    harness->settle();
    EXPECT_FALSE(harness->isShown("soundboardPlayhead"));

    harness->click("soundTrimPreview");
    // Only the fragment is asked for, at the file's own level (no offset chosen).
    ASSERT_TRUE(spinUntil([&] { return players->playing == 1; })) << "the preview never reached playing";
    EXPECT_EQ(players->lastPath, folder.path() + "/long.wav");
    EXPECT_EQ(players->lastStartMs, 3000);
    EXPECT_EQ(players->lastEndMs, 8000);
    EXPECT_DOUBLE_EQ(players->lastVolumePercent, 100.0);
    harness->settle();
    EXPECT_EQ(harness->property("soundTrimPreview", "text").toString(), "Остановить");

    // About a second into the fragment: the playhead stands near 4 s of the 12 s file.
    clock.advance(1040ms);
    harness->settle();
    EXPECT_TRUE(editorValue("previewing").toBool());
    EXPECT_EQ(editorValue("previewPositionMs").toDouble(), 1040.0);
    EXPECT_EQ(editorValue("trimAccessibleName").toString(), "Редактор обрезки звука, идёт прослушивание, прошло 0:01.0 из 0:05.0");
    QQuickItem *waveform = harness->find("soundboard_waveform_paint");
    QQuickItem *playhead = harness->find("soundboardPlayhead");
    ASSERT_TRUE(waveform && playhead);
    EXPECT_TRUE(playhead->isVisible());
    EXPECT_NEAR(playhead->x() + playhead->width() / 2, waveform->width() * 4040.0 / 12000.0, 1.0);
    harness->saveForReview("soundboard_editor_preview");

    // The volume slider follows into the playing preview at once.
    QQuickItem *slider = harness->find("soundVolumeSlider");
    ASSERT_TRUE(slider);
    ASSERT_TRUE(harness->isShown("soundVolumeRow"));
    slider->setProperty("value", 6.0);
    QMetaObject::invokeMethod(slider, "moved");
    EXPECT_NEAR(players->lastVolumePercent, soundboardVolumePercent(1.0, 6.0), 0.01);
    harness->settle();
    EXPECT_EQ(harness->property("soundVolumeValue", "text").toString(), "6.0 dB");

    // The fragment's five seconds over: the preview ends on the clock, not on the player.
    clock.advance(3960ms);
    harness->settle();
    EXPECT_FALSE(editorValue("previewing").toBool());
    EXPECT_EQ(editorValue("previewPositionMs").toDouble(), 0.0);
    EXPECT_FALSE(harness->isShown("soundboardPlayhead"));
    EXPECT_EQ(harness->property("soundTrimPreview", "text").toString(), "Прослушать");

    // From the file row, now at the chosen offset; a moved handle stops it.
    harness->click("soundFilePreview");
    ASSERT_TRUE(spinUntil([&] { return players->playing == 2; }));
    EXPECT_NEAR(players->lastVolumePercent, soundboardVolumePercent(1.0, 6.0), 0.01);
    ASSERT_TRUE(QMetaObject::invokeMethod(editor(), "moveSelection", Q_ARG(double, 1000), Q_ARG(double, 4000)));
    harness->settle();
    EXPECT_FALSE(editorValue("previewing").toBool());
}

TEST_F(SoundboardManagementViewsTest, AReadySoundIsHeardFromItsRowAndStoppedByASecondTap) {
    signIn("owner@example.org");
    const QString id = uploadedSound("Гонг", toneWavBytes(1500, 16000));
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(soundTurns(id, SoundboardSoundStatus::ready));
    openSoundsPage();
    QQuickItem *button = rowControl(id, "soundPreview");
    ASSERT_TRUE(button && button->isVisible());
    EXPECT_EQ(button->property("iconName").toString(), "play_arrow");

    // Fetched over http from the service into the cache, then played whole.
    harness->click(button);
    ASSERT_TRUE(spinUntil([&] { return players->playing == 1; })) << "the row's preview never reached playing";
    EXPECT_NE(players->lastPath, QString());
    EXPECT_TRUE(QFileInfo(players->lastPath).isFile());
    EXPECT_FALSE(players->lastStartMs.has_value());
    EXPECT_FALSE(players->lastEndMs.has_value());
    EXPECT_DOUBLE_EQ(players->lastVolumePercent, soundboardVolumePercent(1.0, 0.0));
    harness->settle();
    EXPECT_EQ(button->property("iconName").toString(), "stop");
    harness->saveForReview("soundboard_row_preview");

    harness->click(button);
    harness->settle();
    EXPECT_EQ(button->property("iconName").toString(), "play_arrow");
    EXPECT_EQ(players->playing, 1) << "a tap on a playing row stops it and starts nothing";
}

// The service refuses the sound's name: the editor comes back with the file, the fragment and the
// texts as they were and the refusal at its top; a shorter name then goes through.
TEST_F(SoundboardManagementViewsTest, ARefusedSoundReopensTheEditorWithItsDraft) {
    signIn("owner@example.org");
    openSoundsPage();
    ASSERT_NO_FATAL_FAILURE(addFromTwelveSeconds());
    const QString tooLong = QStringLiteral("Очень длинное название для звука звонка");  // over the service's 32
    ASSERT_TRUE(harness->typeInto("soundNameField", tooLong));
    harness->find("soundEmojiField")->setProperty("text", QStringLiteral("🎺"));
    QPointer<QObject> first = editor();
    harness->click("soundSubmit");

    // A new editor page, pre-filled, with the refusal shown.
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return !first && editor() && harness->isShown("soundEditorError");
    }, 30000)) << editorValue("errorText").toString().toStdString();
    EXPECT_EQ(editorValue("title").toString(), "Добавить звук");
    EXPECT_FALSE(harness->property("soundEditorError", "text").toString().isEmpty());
    EXPECT_EQ(harness->property("soundNameField", "text").toString(), tooLong);
    EXPECT_EQ(harness->property("soundEmojiField", "text").toString(), "🎺");
    EXPECT_EQ(editorValue("fileName").toString(), "long.wav") << "the picked file, not the trimmed one";
    ASSERT_TRUE(showsSoon("soundTrimEditor")) << "the file is probed again";
    EXPECT_NEAR(editorValue("durationMs").toDouble(), 12000, 20);
    EXPECT_EQ(editorValue("selectionStart").toLongLong(), 3000);
    EXPECT_EQ(editorValue("selectionEnd").toLongLong(), 8000);
    harness->saveForReview("soundboard_editor_reopened");
    EXPECT_TRUE(runTask(locator.get<LoadSoundboardCatalogUseCase>().execute(space)).value().custom.isEmpty()) << "nothing was registered";

    // A shorter name is sent; the editor closes and the sound arrives.
    harness->find("soundNameField")->setProperty("text", QString());
    ASSERT_TRUE(harness->typeInto("soundNameField", QStringLiteral("Труба")));
    harness->click("soundSubmit");
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return !harness->find("soundEditorPage") && harness->find("soundboardSoundList") &&
               harness->find("soundboardSoundList")->property("count").toInt() == 1;
    }, 30000)) << editorValue("errorText").toString().toStdString();
    const Result<SoundboardCatalog> catalog = runTask(locator.get<LoadSoundboardCatalogUseCase>().execute(space));
    ASSERT_TRUE(catalog.isSuccess());
    ASSERT_EQ(catalog.value().custom.size(), 1);
    EXPECT_EQ(catalog.value().custom.first().name, "Труба");
    EXPECT_EQ(catalog.value().custom.first().emoji, "🎺");
}

TEST_F(SoundboardManagementViewsTest, AFailedSoundIsUploadedAgainWithANewFile) {
    signIn("owner@example.org");
    // Bytes that read as no sound at all: the service's processing fails.
    const QString failed = uploadedSound("Шорох", QByteArray("not a sound at all"));
    ASSERT_FALSE(failed.isEmpty());
    ASSERT_TRUE(soundTurns(failed, SoundboardSoundStatus::failed));
    openSoundsPage();
    QQuickItem *reupload = rowControl(failed, "soundReupload");
    ASSERT_TRUE(reupload && reupload->isVisible());
    QQuickItem *row = harness->find("soundRow_" + failed);
    EXPECT_EQ(inside(row, "soundStatus")->property("text").toString(), "Ошибка: Файл не читается как звук");
    EXPECT_FALSE(inside(row, "soundPreview")->isVisible());
    EXPECT_FALSE(inside(row, "soundEdit")->isVisible());
    harness->saveForReview("soundboard_failed_row");
    harness->click(reupload);

    ASSERT_TRUE(showsSoon("soundFilePicker"));
    EXPECT_EQ(editorValue("title").toString(), "Загрузить заново");
    EXPECT_EQ(harness->property("soundNameField", "text").toString(), "Шорох");
    EXPECT_EQ(harness->property("soundEmojiField", "text").toString(), "🔔");
    const QString wav = folder.path() + "/again.wav";
    ASSERT_TRUE(writeToneWav(wav, 12000));
    ASSERT_TRUE(QMetaObject::invokeMethod(editor(), "pickFile", Q_ARG(QString, wav)));
    ASSERT_TRUE(showsSoon("soundTrimEditor"));
    harness->click("soundSubmit");

    // The failed sound goes, the new one arrives and turns ready under the same name.
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return !harness->find("soundRow_" + failed) && harness->find("soundboardSoundList") &&
               harness->find("soundboardSoundList")->property("count").toInt() == 1;
    }, 30000)) << harness->property("soundboardInlineError", "text").toString().toStdString();
    const Result<SoundboardCatalog> catalog = runTask(locator.get<LoadSoundboardCatalogUseCase>().execute(space));
    ASSERT_TRUE(catalog.isSuccess());
    ASSERT_EQ(catalog.value().custom.size(), 1);
    const SoundboardSound fresh = catalog.value().custom.first();
    EXPECT_NE(fresh.id, failed);
    EXPECT_EQ(fresh.name, "Шорох");
    EXPECT_TRUE(soundTurns(fresh.id, SoundboardSoundStatus::ready));
}

TEST_F(SoundboardManagementViewsTest, AnEditTakesTheEmojiFromTheSheetAndTheVolumeOffset) {
    signIn("owner@example.org");
    const QString id = uploadedSound("Звонок", toneWavBytes(1000, 16000));
    ASSERT_TRUE(soundTurns(id, SoundboardSoundStatus::ready));
    openSoundsPage();
    QQuickItem *edit = rowControl(id, "soundEdit");
    ASSERT_TRUE(edit && edit->isVisible());
    harness->click(edit);
    ASSERT_TRUE(showsSoon("soundNameField"));
    EXPECT_EQ(editorValue("title").toString(), "Редактировать звук");
    EXPECT_EQ(harness->property("soundVolumeValue", "text").toString(), "0.0 dB");

    // The sheet opens from the field's button; a closed sheet leaves the field as it was.
    harness->click("soundEmojiPick");
    QQuickItem *grid = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        grid = inside(nullptr, "emojiGrid");
        return grid && grid->isVisible();
    }));
    harness->saveForReview("soundboard_emoji_sheet");
    QQuickItem *cell = itemUnder(grid, [](QQuickItem *item) { return item->property("emoji").toString() == "😀"; });
    ASSERT_TRUE(cell);
    QMetaObject::invokeMethod(cell, "tapped");
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        QQuickItem *sheetGrid = inside(nullptr, "emojiGrid");
        return !sheetGrid || !sheetGrid->isVisible();
    })) << "the choice closes the sheet";
    EXPECT_EQ(harness->property("soundEmojiField", "text").toString(), "😀");

    QQuickItem *slider = harness->find("soundVolumeSlider");
    ASSERT_TRUE(slider);
    EXPECT_DOUBLE_EQ(slider->property("from").toDouble(), -20.0);
    EXPECT_DOUBLE_EQ(slider->property("to").toDouble(), 6.0);
    slider->setProperty("value", -4.5);
    QMetaObject::invokeMethod(slider, "moved");
    harness->settle();
    EXPECT_EQ(harness->property("soundVolumeValue", "text").toString(), "-4.5 dB");
    harness->click("soundSubmit");

    ASSERT_TRUE(spinUntil([&] {
        const auto sound = serviceSound(id);
        return sound && sound->emoji == "😀";
    }));
    const auto sound = serviceSound(id);
    EXPECT_DOUBLE_EQ(sound->volumeOffsetDb, -4.5);
    EXPECT_EQ(sound->name, "Звонок");
}
