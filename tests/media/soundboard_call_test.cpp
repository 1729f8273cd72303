// Two members in one voice channel play sounds for each other through the devservice and the real
// SFU. A is the whole client (every area registered as at start-up, the application's pages, the
// call's tiles and controls bar on screen); B is a member's call client with its own soundboard
// holder, bound to its call the same way, and its tiles on screen. Both play sounds on real
// GStreamer players into a fakesink. The media runs in real time; the holders' waits on their
// ManualClocks.
#include "calling_member.h"

#include "../integration/composed_app.h"
#include "../integration/devservice_test_fixture.h"

#include "data/infrastructure/media/gst/gst_call_media.h"
#include "data/infrastructure/media/gst/gst_sound_player.h"
#include "data/repositories/soundboard_repository_impl.h"
#include "data/services/soundboard/soundboard_audio_service_impl.h"
#include "domain/events/call_events.h"
#include "domain/use_cases/soundboard/load_soundboard_catalog_use_case.h"
#include "domain/use_cases/soundboard/play_soundboard_sound_use_case.h"
#include "domain/use_cases/soundboard/stop_soundboard_playback_use_case.h"
#include "families/conversation_store.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/soundboard/rtc_soundboard_binder.h"
#include "presentation/providers/soundboard/soundboard_audio_settings.h"
#include "presentation/providers/soundboard/soundboard_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "support/watched_sound_players.h"
#include "support/memory_storage_repository.h"
#include "support/qml_harness.h"

#include <QTemporaryDir>

using namespace vintorra;
using namespace vintorra::testing;

namespace {


// B's soundboard: the holder over B's own connection and players, bound to B's call by a binder.
struct MemberSoundboard {
    explicit MemberSoundboard(CallingMember &member, const ApiConfig &config, Clock &clock)
        : repository(*member.party->ws, config, logger),
          audio(SoundboardAudioServiceImpl::Options{QString(), cache.path()}, players, clock, logger),
          guard(clock),
          holder(SoundboardProvider::Dependencies{audio, settings, guard, load, play, stop, member.bus, clock,
                                                  [id = member.party->userId] { return std::optional<QString>(id); }}),
          binder(RtcSoundboardBinder::Sources{*member.holder, holder}) {
        // The soundboard frames reach the holder as the calls area hands them on.
        QObject::connect(&member.frames, &VoiceFrameDecoder::soundboardPlayReceived, &member.frames,
                         [&bus = member.bus](const SoundboardPlayReceivedEvent &e) { bus.emit(e); });
    }

    ApiLogger logger{LogLevel::error};
    QTemporaryDir cache;
    WatchedSoundPlayers players;
    MemoryStorageRepository storage;
    SoundboardRepositoryImpl repository;
    SoundboardAudioServiceImpl audio;
    SoundboardAudioSettings settings{storage};
    SoundboardPlaybackGuard guard;
    LoadSoundboardCatalogUseCase load{repository};
    PlaySoundboardSoundUseCase play{repository};
    StopSoundboardPlaybackUseCase stop{repository};
    SoundboardProvider holder;
    RtcSoundboardBinder binder;
};

struct SoundboardCallTest : CallingMemberFixture {
    ComposedApp app;  // A, as the program composes it
    SystemClock mediaClock;
    WatchedSoundPlayers *aPlayers = nullptr;
    std::unique_ptr<QmlHarness> pages;
    std::unique_ptr<QmlHarness> aCall;
    std::unique_ptr<QmlHarness> bCall;

    SoundboardCallTest() {
        MethodChannel(CallSoundService::channelName()).setMethodCallHandler([](const MethodCall &) { return MethodResult::success(); });
    }
    ~SoundboardCallTest() override { MethodChannel(CallSoundService::channelName()).setMethodCallHandler({}); }

    void TearDown() override {
        aCall.reset();
        bCall.reset();
        pages.reset();
        app.endApp();
    }

    // B's call finishes its set-up's last wait on the fixture's clock.
    void settleB() {
        pumpEvents();
        clock.advance(RtcProvider::kBeforeFinalProducerSync);
        pumpEvents();
    }

    // A's registry as the program fills it, with a test tone for a microphone and fakesinks for
    // speakers, as this machine has neither.
    void startA() {
        app.locator.reset();
        ApiConfig aConfig;
        aConfig.wsUrl = config.wsUrl;
        aConfig.logger = std::make_shared<ApiLogger>(LogLevel::error);
        setupDependencies(
            app.locator, aConfig,
            [this](ServiceLocator &l, const ApiConfig &c) {
                app.registerCore(l, c);
                l.registerSingleton<CallMediaEngine>(
                    std::shared_ptr<CallMediaEngine>(createGstCallMedia(composedTestMedia(), quiet, mediaClock)));
                auto players = std::make_shared<WatchedSoundPlayers>();
                aPlayers = players.get();
                l.registerSingleton<SoundPlayerFactory>(std::static_pointer_cast<SoundPlayerFactory>(players));
            },
            standardAreaModules());
        runTask(app.locator.get<SeqTracker>().init());
    }

    static bool shownSoon(QmlHarness &harness, const QString &name, int ms = 20000) {
        return within(ms, [&] {
            harness.settle();
            return harness.isShown(name);
        });
    }
    static QStringList burstNames(QmlHarness &harness, const QString &overlayName) {
        QStringList names;
        QQuickItem *overlay = harness.find(overlayName);
        if (!overlay) return names;
        QList<QQuickItem *> pending{overlay};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName() == QLatin1String("burstName") && item->isVisible()) names << item->property("text").toString();
            pending.append(item->childItems());
        }
        return names;
    }
};

TEST_F(SoundboardCallTest, ASoundPlayedFromThePanelPlaysForBothAndTheCooldownHoldsTheTiles) {
    devservice::DevUser &ann = newVerifiedUser(service, "ann");
    auto bob = member(QStringLiteral("bob"), 660.0);
    const QString space = shareASpace(ann.id, {bob->party->userId}, QStringLiteral("Студия"));
    const QString channel = service.stores()
                                .get<devservice::ConversationStore>()
                                .create(ann.id, {{"space_id", space}, {"type", "voice"}, {"name", "Эфир"}, {"is_public", true}})
                                .payload.value("conversation_id")
                                .toString();
    ASSERT_FALSE(channel.isEmpty());

    // A signs in, and joins the channel from the conversations panel.
    startA();
    auto &auth = app.locator.get<AuthProvider>();
    ASSERT_TRUE(within(10000, [&] { return auth.state() == AuthState::unauthenticated; }));
    runTask(auth.login("ann@example.org", "password1"));
    ASSERT_EQ(auth.state(), AuthState::authenticated);
    ASSERT_TRUE(within(10000, [&] { return app.locator.get<SpacesProvider>().selectedSpaceId() == space; }));
    ASSERT_TRUE(app.showApplicationPages(pages)) << pages->errors().toStdString();
    ASSERT_TRUE(shownSoon(*pages, "voice_" + channel));
    pages->click("voice_" + channel);
    auto &aCalls = app.locator.get<RtcProvider>();
    ASSERT_TRUE(within(20000, [&] { return aCalls.state().status == RtcCallStatus::active; }));
    pumpEvents();
    app.clock.advance(RtcProvider::kBeforeFinalProducerSync);
    pumpEvents();

    // B joins the same channel; its soundboard follows its call.
    MemberSoundboard bSounds(*bob, config, clock);
    Pending<bool> bJoins(bob->holder->joinVoiceChannel(channel));
    ASSERT_TRUE(within(20000, [&] { return bob->status() == RtcCallStatus::active; }));
    settleB();
    const QString room = *aCalls.state().roomId;
    ASSERT_TRUE(within(10000, [&] { return bSounds.holder.roomId() == room && !bSounds.holder.catalog().isEmpty(); }));

    // A's call on screen: the tiles and the controls bar; B's tiles on B's screen.
    aCall = std::make_unique<QmlHarness>();
    ASSERT_TRUE(aCall->loadInline(R"(
        Column {
            ParticipantsGrid { width: 900; height: 480; provider: RtcProvider }
            CallControlsBar { width: 900; provider: RtcProvider }
        })", {900, 580}))
        << aCall->errors().toStdString();
    bCall = std::make_unique<QmlHarness>();
    ASSERT_TRUE(bCall->load("presentation/widgets/calls/ParticipantsGrid.qml",
                            {{"provider", QVariant::fromValue(bob->holder.get())}, {"soundboard", QVariant::fromValue(&bSounds.holder)}},
                            {900, 480}))
        << bCall->errors().toStdString();
    auto &aSounds = app.locator.get<SoundboardProvider>();
    ASSERT_TRUE(within(10000, [&] { return aSounds.roomId() == room && aSounds.canPlay() && !aSounds.catalog().isEmpty(); }))
        << "A's soundboard is bound to the call of the space whose permission A holds";
    EXPECT_EQ(aSounds.spaceId(), space);

    // A opens the sounds panel from the controls bar and taps the first sound.
    ASSERT_TRUE(shownSoon(*aCall, "callControl_sounds"));
    aCall->click("callControl_sounds");
    ASSERT_TRUE(shownSoon(*aCall, "soundboardGrid")) << "the panel opens over the call";
    const SoundboardSound sound = aSounds.catalog().all().first();
    const QString tile = "soundTile_" + sound.id;
    ASSERT_TRUE(shownSoon(*aCall, tile));
    ASSERT_TRUE(aCall->property(tile, "playable").toBool());
    aCall->click(tile);

    // Both play it on their own machine, at their volume, and both see the burst over A's tile.
    ASSERT_TRUE(within(10000, [&] { return aPlayers->playing >= 1; })) << "A plays its own sound";
    ASSERT_TRUE(within(10000, [&] { return bSounds.players.playing >= 1; })) << "B plays the sound A triggered";
    EXPECT_DOUBLE_EQ(bSounds.players.lastVolumePercent, 80.0) << "the default volume of 0.8";
    const QString overAnn = "bursts_" + ann.id;
    EXPECT_TRUE(within(5000, [&] {
        bCall->settle();
        return burstNames(*bCall, overAnn) == QStringList{sound.name};
    })) << "B sees the burst over A's tile";
    EXPECT_TRUE(within(5000, [&] {
        aCall->settle();
        return burstNames(*aCall, overAnn) == QStringList{sound.name};
    })) << "A sees its own burst";
    aCall->saveForReview("soundboard_call_a_played");
    bCall->saveForReview("soundboard_call_b_burst");

    // A second tap within the service's cooldown is refused: every tile waits, counting down.
    ASSERT_TRUE(within(10000, [&] {
        aCall->settle();
        return aCall->property(tile, "playable").toBool();
    }));
    aCall->click(tile);
    ASSERT_TRUE(within(10000, [&] { return aSounds.cooldownRemaining(room).count() > 0; }));
    aCall->settle();
    EXPECT_FALSE(aCall->property(tile, "playable").toBool());
    EXPECT_TRUE(aCall->property(tile, "reason").toString().startsWith("Подождите "));
    EXPECT_TRUE(aCall->isShown("soundboardCooldownHint"));
    aCall->saveForReview("soundboard_call_a_cooldown");
    EXPECT_EQ(bSounds.players.playing, 1) << "a refused play reaches nobody";

    // The tiles come back once A's clock has passed the wait.
    app.clock.advance(aSounds.cooldownRemaining(room) + 250ms);
    aCall->settle();
    EXPECT_TRUE(aCall->property(tile, "playable").toBool());
    EXPECT_FALSE(aCall->isShown("soundboardCooldownHint"));

    // A leaves: its soundboard lets the call go.
    aCall.reset();
    bCall.reset();
    pages.reset();
    runTask(aCalls.leaveCall(), 20000);
    pumpEvents();
    EXPECT_FALSE(aSounds.roomId());
    EXPECT_TRUE(aSounds.catalog().isEmpty());
    runTask(bob->holder->leaveCall(), 20000);
    pumpEvents();
    EXPECT_FALSE(bSounds.holder.roomId());
    settleB();
    EXPECT_TRUE(bJoins.done());
}

} // namespace
