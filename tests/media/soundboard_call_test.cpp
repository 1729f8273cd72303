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
#include "domain/events/call_events.h"
#include "families/conversation_store.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/soundboard/rtc_soundboard_binder.h"
#include "presentation/providers/soundboard/soundboard_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "support/member_soundboard.h"
#include "support/qml_harness.h"

#include <QQmlContext>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// B's soundboard, bound to B's call by a binder, its frames handed on as the calls area does.
struct BoundMemberSoundboard : MemberSoundboard {
    BoundMemberSoundboard(CallingMember &member, const ApiConfig &config, Clock &clock)
        : MemberSoundboard(*member.party->ws, config, clock, member.bus, member.party->userId),
          binder(RtcSoundboardBinder::Sources{*member.holder, holder}) {
        QObject::connect(&member.frames, &VoiceFrameDecoder::soundboardPlayReceived, &member.frames,
                         [&bus = member.bus](const SoundboardPlayReceivedEvent &e) { bus.emit(e); });
        QObject::connect(&member.frames, &VoiceFrameDecoder::soundboardRoomBusy, &member.frames,
                         [&bus = member.bus](const SoundboardRoomBusyEvent &e) { bus.emit(e); });
    }
    RtcSoundboardBinder binder;
};

struct SoundboardCallTest : CallingMemberFixture {
    ComposedApp app;  // A, as the program composes it
    SystemClock mediaClock;
    WatchedSoundPlayers *aPlayers = nullptr;
    std::unique_ptr<QmlHarness> pages;
    std::unique_ptr<QmlHarness> aCall;
    std::unique_ptr<QmlHarness> bCall;

    // Both members in one voice channel of their space, as bothInTheCall leaves them.
    devservice::DevUser *ann = nullptr;
    std::unique_ptr<CallingMember> bob;
    std::unique_ptr<BoundMemberSoundboard> bSounds;
    std::unique_ptr<Pending<bool>> bJoins;
    SoundboardProvider *aSounds = nullptr;
    QString space;
    QString room;

    SoundboardCallTest() {
        MethodChannel(CallSoundService::channelName()).setMethodCallHandler([](const MethodCall &) { return MethodResult::success(); });
    }
    ~SoundboardCallTest() override { MethodChannel(CallSoundService::channelName()).setMethodCallHandler({}); }

    void TearDown() override {
        aCall.reset();
        bCall.reset();
        pages.reset();
        bJoins.reset();
        bSounds.reset();
        bob.reset();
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

    // A signs in and joins a voice channel of the space A shares with B from the conversations
    // panel; B joins it too. On screen: A's tiles and controls bar, and B's.
    void bothInTheCall() {
        ann = &newVerifiedUser(service, "ann");
        bob = member(QStringLiteral("bob"), 660.0);
        space = shareASpace(ann->id, {bob->party->userId}, QStringLiteral("Студия"));
        const QString channel = service.stores()
                                    .get<devservice::ConversationStore>()
                                    .create(ann->id, {{"space_id", space}, {"type", "voice"}, {"name", "Эфир"}, {"is_public", true}})
                                    .payload.value("conversation_id")
                                    .toString();
        ASSERT_FALSE(channel.isEmpty());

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

        // B's soundboard follows its call.
        bSounds = std::make_unique<BoundMemberSoundboard>(*bob, config, clock);
        bJoins = std::make_unique<Pending<bool>>(bob->holder->joinVoiceChannel(channel));
        ASSERT_TRUE(within(20000, [&] { return bob->status() == RtcCallStatus::active; }));
        settleB();
        room = *aCalls.state().roomId;
        ASSERT_TRUE(within(10000, [&] { return bSounds->holder.roomId() == room && !bSounds->holder.catalog().isEmpty(); }));

        aCall = std::make_unique<QmlHarness>();
        ASSERT_TRUE(aCall->loadInline(R"(
            Column {
                ParticipantsGrid { width: 900; height: 480; provider: RtcProvider }
                CallControlsBar { width: 900; provider: RtcProvider }
            })", {900, 580}))
            << aCall->errors().toStdString();
        bCall = std::make_unique<QmlHarness>();
        bCall->engine().rootContext()->setContextProperty(QStringLiteral("bobCall"), bob->holder.get());
        bCall->engine().rootContext()->setContextProperty(QStringLiteral("bobSounds"), &bSounds->holder);
        ASSERT_TRUE(bCall->loadInline(R"(
            Column {
                ParticipantsGrid { width: 900; height: 480; provider: bobCall; soundboard: bobSounds }
                CallControlsBar { width: 900; provider: bobCall; soundboard: bobSounds }
            })", {900, 580}))
            << bCall->errors().toStdString();
        aSounds = &app.locator.get<SoundboardProvider>();
        ASSERT_TRUE(within(10000, [&] { return aSounds->roomId() == room && aSounds->canPlay() && !aSounds->catalog().isEmpty(); }))
            << "A's soundboard is bound to the call of the space whose permission A holds";
        EXPECT_EQ(aSounds->spaceId(), space);
    }

    // Both leave; each soundboard lets the call go.
    void bothLeave() {
        aCall.reset();
        bCall.reset();
        pages.reset();
        runTask(app.locator.get<RtcProvider>().leaveCall(), 20000);
        pumpEvents();
        EXPECT_FALSE(aSounds->roomId());
        EXPECT_TRUE(aSounds->catalog().isEmpty());
        runTask(bob->holder->leaveCall(), 20000);
        pumpEvents();
        EXPECT_FALSE(bSounds->holder.roomId());
        settleB();
        EXPECT_TRUE(bJoins->done());
    }

    static bool shownSoon(QmlHarness &harness, const QString &name, int ms = 20000) {
        return within(ms, [&] {
            harness.settle();
            return harness.isShown(name);
        });
    }
    static bool playableSoon(QmlHarness &harness, const QString &tile) {
        return within(10000, [&] {
            harness.settle();
            return harness.property(tile, "playable").toBool();
        });
    }
    // The member opens the sounds panel from the call's controls bar.
    static void openPanel(QmlHarness &harness) {
        ASSERT_TRUE(shownSoon(harness, "callControl_sounds"));
        harness.click("callControl_sounds");
        ASSERT_TRUE(shownSoon(harness, "soundboardGrid")) << "the panel opens over the call";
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
    ASSERT_NO_FATAL_FAILURE(bothInTheCall());

    // A opens the sounds panel from the controls bar and taps the first sound.
    ASSERT_NO_FATAL_FAILURE(openPanel(*aCall));
    const SoundboardSound sound = aSounds->catalog().all().first();
    const QString tile = "soundTile_" + sound.id;
    ASSERT_TRUE(shownSoon(*aCall, tile));
    ASSERT_TRUE(aCall->property(tile, "playable").toBool());
    aCall->click(tile);

    // Both play it on their own machine, at their volume, and both see the burst over A's tile.
    ASSERT_TRUE(within(10000, [&] { return aPlayers->playing >= 1; })) << "A plays its own sound";
    ASSERT_TRUE(within(10000, [&] { return bSounds->players.playing >= 1; })) << "B plays the sound A triggered";
    EXPECT_DOUBLE_EQ(bSounds->players.lastVolumePercent, 80.0) << "the default volume of 0.8";
    const QString overAnn = "bursts_" + ann->id;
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
    ASSERT_TRUE(playableSoon(*aCall, tile));
    aCall->click(tile);
    ASSERT_TRUE(within(10000, [&] { return aSounds->cooldownRemaining(room).count() > 0; }));
    aCall->settle();
    EXPECT_FALSE(aCall->property(tile, "playable").toBool());
    EXPECT_TRUE(aCall->property(tile, "reason").toString().startsWith("Подождите "));
    EXPECT_TRUE(aCall->isShown("soundboardCooldownHint"));
    aCall->saveForReview("soundboard_call_a_cooldown");
    EXPECT_EQ(bSounds->players.playing, 1) << "a refused play reaches nobody";

    // The tiles come back once A's clock has passed the wait.
    app.clock.advance(aSounds->cooldownRemaining(room) + 250ms);
    aCall->settle();
    EXPECT_TRUE(aCall->property(tile, "playable").toBool());
    EXPECT_FALSE(aCall->isShown("soundboardCooldownHint"));

    bothLeave();
}

// The service lets a room play three sounds within four seconds. When B asks for a fourth, the
// service refuses B and tells the whole room it is busy: A, who asked for nothing, holds its tiles
// with the busy countdown as B does, and both get them back when the wait is over.
TEST_F(SoundboardCallTest, ARoomBusyFrameHoldsTheTilesOnBothClients) {
    ASSERT_NO_FATAL_FAILURE(bothInTheCall());
    ASSERT_NO_FATAL_FAILURE(openPanel(*aCall));
    ASSERT_NO_FATAL_FAILURE(openPanel(*bCall));
    const SoundboardSound sound = aSounds->catalog().all().first();
    const QString tile = "soundTile_" + sound.id;
    ASSERT_TRUE(playableSoon(*aCall, tile));
    ASSERT_TRUE(playableSoon(*bCall, tile));

    // A and B play one sound each; past each member's cooldown on the service's clock, A a second.
    aCall->click(tile);
    ASSERT_TRUE(within(10000, [&] { return bSounds->players.playing >= 1; }));
    ASSERT_TRUE(playableSoon(*bCall, tile));
    bCall->click(tile);
    ASSERT_TRUE(within(10000, [&] { return aPlayers->playing >= 2; })) << "A hears B's sound";
    clock.advance(2000ms);
    ASSERT_TRUE(playableSoon(*aCall, tile));
    aCall->click(tile);
    ASSERT_TRUE(within(10000, [&] { return bSounds->players.playing >= 3 && aPlayers->playing >= 3; }));

    // B's next sound is one too many for the room.
    ASSERT_TRUE(playableSoon(*bCall, tile));
    bCall->click(tile);
    ASSERT_TRUE(within(10000, [&] {
        return aSounds->roomBusyRemaining(room).count() > 0 && bSounds->holder.roomBusyRemaining(room).count() > 0;
    })) << "the busy frame reaches both";
    EXPECT_EQ(aSounds->cooldownRemaining(room).count(), 0) << "A was refused nothing";
    EXPECT_EQ(aSounds->errorMessage().value_or(QString()), QStringLiteral("Слишком много звуков в звонке"));
    for (QmlHarness *screen : {aCall.get(), bCall.get()}) {
        screen->settle();
        EXPECT_TRUE(screen->isShown("soundboardBusyHint"));
        EXPECT_TRUE(screen->property("soundboardBusyHint", "text").toString().startsWith("Слишком много звуков. "));
        EXPECT_FALSE(screen->property(tile, "playable").toBool());
        EXPECT_EQ(screen->property(tile, "reason").toString(), QStringLiteral("Слишком много звуков"));
    }
    aCall->saveForReview("soundboard_call_a_room_busy");
    bCall->saveForReview("soundboard_call_b_room_busy");
    // B started its own sound as it asked; the refusal keeps it from the others.
    EXPECT_EQ(aPlayers->playing, 3) << "the refused sound reaches nobody else";

    // Each client's clock passes the wait: the hint goes and the tiles play again.
    app.clock.advance(aSounds->roomBusyRemaining(room) + 250ms);
    clock.advance(bSounds->holder.roomBusyRemaining(room) + 250ms);
    for (QmlHarness *screen : {aCall.get(), bCall.get()}) {
        screen->settle();
        EXPECT_FALSE(screen->isShown("soundboardBusyHint"));
        EXPECT_TRUE(screen->property(tile, "playable").toBool());
    }

    bothLeave();
}

} // namespace
