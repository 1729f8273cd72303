// Calls as two members use them: one at the application's window (the standard modules, the real
// pages, its media on GStreamer's test sources) and one at a client of its own whose participant
// grid is the real view over its call state holder, both against the devservice with the real SFU.
// A voice channel joined from the conversation list, and a direct call rung from the direct chat
// and answered from the call strip. Media runs in real time, bounded by every wait.
#include "../integration/composed_app.h"
#include "../support/guest_test_client.h"
#include "calling_member.h"
#include "private_desktop.h"
#include "support/watched_sound_players.h"

#include "data/infrastructure/media/gst/gst_call_media.h"
#include "domain/repositories/rtc_repository.h"
#include "domain/services/connection_manager.h"
#include "domain/use_cases/rtc/sync_voice_state_use_case.h"
#include "domain/use_cases/rtc/apply_moderation_use_case.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/calls/guest_lobby_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/providers/thread_provider.h"
#include "presentation/widgets/calls/rtc_stream_renderer.h"
#include "presentation/widgets/calls/screen_share_layout_model.h"
#include "presentation/widgets/calls/voice_channel_bar_model.h"
#include "support/log_capture.h"
#include "data/services/call_sound_player.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct CallViewsTest : CallMediaFixture {
    ComposedApp app;                      // the user at the window: ann
    std::unique_ptr<QmlHarness> window;   // ann's pages
    std::unique_ptr<CallingMember> bob;   // the other member
    std::shared_ptr<WatchedSoundPlayers> soundPlayers;  // set: ann's sound players, watched
    std::unique_ptr<QmlHarness> bobsGrid; // bob's participant grid
    QString annId;
    QString spaceId;
    QString channelId;
    QString directChatId;
    QString privateChatId;  // ann's and bob's private channel: its information lists bob
    // Bob's name as people see it, when the test gives him one (else his user name stands for it).
    QString bobsFirstName, bobsLastName;

    CallViewsTest() {
        MethodChannel(CallSoundService::channelName()).setMethodCallHandler([](const MethodCall &) { return MethodResult::success(); });
    }
    ~CallViewsTest() override {
        bobsGrid.reset();
        window.reset();
        if (bob) runTask(bob->holder->clearState(), 20000);
        bob.reset();
        app.endApp();
        MethodChannel(CallSoundService::channelName()).setMethodCallHandler({});
    }

    void SetUp() override {
        app.locator.reset();
        annId = newVerifiedUser(service, "ann").id;
        bob = newCallingMember(*this, "bob", 660.0);
        if (devservice::DevUser *account = service.accounts().user(bob->party->userId)) {
            account->firstName = bobsFirstName;
            account->lastName = bobsLastName;
        }
        spaceId = shareASpace(annId, {bob->party->userId});
        channelId = service.stores()
                        .get<devservice::ConversationStore>()
                        .create(annId, {{"space_id", spaceId}, {"type", "voice"}, {"name", "Эфир"}, {"is_public", true}})
                        .payload.value("conversation_id")
                        .toString();
        ASSERT_FALSE(channelId.isEmpty());
        directChatId = service.stores()
                           .get<devservice::ConversationStore>()
                           .create(annId, {{"space_id", spaceId}, {"is_direct", true}, {"member_ids", QJsonArray{bob->party->userId}}})
                           .payload.value("conversation_id")
                           .toString();
        ASSERT_FALSE(directChatId.isEmpty());
        privateChatId = service.stores()
                            .get<devservice::ConversationStore>()
                            .create(annId, {{"space_id", spaceId}, {"name", "Совет"}, {"is_public", false},
                                            {"member_ids", QJsonArray{bob->party->userId}}})
                            .payload.value("conversation_id")
                            .toString();
        ASSERT_FALSE(privateChatId.isEmpty());
        moreMembers();

        // The program's composition, its call media on test sources in real time.
        ApiConfig appConfig;
        appConfig.wsUrl = config.wsUrl;
        appConfig.logger = std::make_shared<ApiLogger>(LogLevel::error);
        setupDependencies(
            app.locator, appConfig,
            [this](ServiceLocator &l, const ApiConfig &c) {
                app.registerCore(l, c);
                if (soundPlayers) l.registerSingleton<SoundPlayerFactory>(soundPlayers);
                l.registerSingleton<CallMediaEngine>(
                    std::shared_ptr<CallMediaEngine>(createGstCallMedia(composedTestMedia(), quiet, realClock)));
            },
            standardAreaModules());
        runTask(app.locator.get<SeqTracker>().init());
        ASSERT_TRUE(spinUntil([&] { return app.locator.get<AuthProvider>().state() == AuthState::unauthenticated; }));
        runTask(app.locator.get<AuthProvider>().login("ann@example.org", "password1"));
        ASSERT_EQ(app.locator.get<AuthProvider>().state(), AuthState::authenticated);
        ASSERT_TRUE(spinUntil([&] { return !app.locator.get<SpacesProvider>().selectedSpaceId().isEmpty(); }));
        ASSERT_TRUE(app.showApplicationPages(window)) << window->errors().toStdString();
        ASSERT_TRUE(spinUntil([&] {
            window->settle();
            return !app.locator.get<ConversationsProvider>().voiceChannels().isEmpty() &&
                   app.locator.get<ConversationsProvider>().hasDirectChat(directChatId);
        })) << "the space's voice channel and direct chat are listed";

        bobsGrid = std::make_unique<QmlHarness>();
        ASSERT_NE(bobsGrid->load("presentation/widgets/calls/ParticipantsGrid.qml",
                                 {{"provider", QVariant::fromValue(bob->holder.get())}}, QSize(800, 500)),
                  nullptr)
            << bobsGrid->errors().toStdString();
    }

    // Members and chats a test needs besides ann's and bob's, made before ann signs in.
    virtual void moreMembers() {}

    // Both holders' set-up waits run out on their clocks while the media runs in real time.
    bool eventually(const std::function<bool()> &done) {
        for (int i = 0; i < 40; ++i) {
            if (within(500, [&] {
                    window->settle();
                    return done();
                }))
                return true;
            app.clock.advance(500ms);
            clock.advance(500ms);
        }
        return done();
    }

    // The items under `item` (its visual children, theirs, …) whose name starts with `prefix`.
    static void collectNamed(QQuickItem *item, const QString &prefix, QList<QQuickItem *> &out) {
        if (!item) return;
        for (QQuickItem *child : item->childItems()) {
            if (child->objectName().startsWith(prefix)) out.append(child);
            collectNamed(child, prefix, out);
        }
    }
    // The tiles a grid draws, by user id.
    static QStringList tilesOf(const QmlHarness &view, const QString &gridName = {}) {
        QList<QQuickItem *> tiles;
        collectNamed(gridName.isEmpty() ? view.root() : view.find(gridName), QStringLiteral("tile_"), tiles);
        QStringList ids;
        for (QQuickItem *tile : std::as_const(tiles))
            if (tile->isVisible()) ids << tile->objectName().mid(5);
        ids.sort();
        return ids;
    }
    // The shown item of that name (menus of several cards share their rows' names).
    static QQuickItem *shownItem(const QmlHarness &view, const QString &name) {
        QList<QQuickItem *> found;
        collectNamed(view.root() ? view.root()->window()->contentItem() : nullptr, name, found);
        for (QQuickItem *item : std::as_const(found))
            if (item->objectName() == name && item->isVisible()) return item;
        return nullptr;
    }
    // The share of an item's pixels (inset by `inset`) near a colour, as its window shows them.
    static double colourShare(QmlHarness &view, QQuickItem *item, const QColor &colour, int inset = 0) {
        view.settle();
        const QImage shown = view.window()->grabWindow();
        const QRect area = item->mapRectToScene(item->boundingRect()).toRect().adjusted(inset, inset, -inset, -inset) & shown.rect();
        int near = 0, all = 0;
        for (int y = area.top(); y <= area.bottom(); y += 3)
            for (int x = area.left(); x <= area.right(); x += 3) {
                const QColor c = shown.pixelColor(x, y);
                ++all;
                if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                    std::abs(c.blue() - colour.blue()) < 40)
                    ++near;
            }
        return all ? double(near) / all : 0.0;
    }

    // Ann types `text` into a composer field of her window. Bob's grid opened last and has the
    // keyboard; her window takes it back as her click would.
    void typeInto(QQuickItem *field, const std::string &text) {
        window->window()->requestActivate();
        ASSERT_TRUE(eventually([&] { return window->window()->isActive(); }));
        window->click(field);
        field->forceActiveFocus();
        window->settle();
        for (const char c : text) QTest::keyClick(window->window(), c);
        window->settle();
    }
    // Some shown item under `under` has a text holding `text`.
    static bool showsText(QQuickItem *under, const QString &text) {
        QList<QQuickItem *> items;
        collectNamed(under, QString(), items);
        return std::any_of(items.begin(), items.end(), [&text](QQuickItem *item) {
            return item->isVisible() && item->property("text").toString().contains(text);
        });
    }

    // The voice channel page's back arrow, as the user leaves the page.
    void backFromChannelPage() {
        QList<QQuickItem *> back;
        collectNamed(window->find("voiceChannelBar"), QStringLiteral("appBarBack"), back);
        ASSERT_FALSE(back.isEmpty());
        window->click(back.first());
    }
    // Ann joins the channel from its row, goes back to the main screen (still in the channel) and
    // opens `conversationId` there.
    void inTheChannelOnTheMainScreenAt(const QString &conversationId) {
        window->click(window->find("voice_" + channelId));
        ASSERT_TRUE(eventually([&] { return window->isShown("voiceChannelGrid"); }));
        backFromChannelPage();
        ASSERT_TRUE(eventually([&] { return app.locator.get<Navigator>().pageNames() == QStringList{"/main"}; }));
        app.locator.get<ConversationsProvider>().selectConversation(conversationId);
        window->settle();
    }

    // The share of a participant's tile (inset from its edge) near `colour` (a test picture's).
    static double colourShare(QmlHarness &view, const QString &userId, const QColor &colour) {
        QList<QQuickItem *> tiles;
        collectNamed(view.root(), QStringLiteral("tile_") + userId, tiles);
        return tiles.isEmpty() ? 0.0 : colourShare(view, tiles.first(), colour, 8);
    }

    // Ann in the space's voice channel from its row, bob with her.
    void bothInTheChannel(std::optional<Pending<bool>> &bobJoins) {
        QQuickItem *row = window->find("voice_" + channelId);
        ASSERT_NE(row, nullptr);
        window->click(row);
        ASSERT_TRUE(eventually([&] { return window->isShown("voiceChannelGrid"); })) << "ann is connected on the channel's page";
        bobJoins.emplace(bob->holder->joinVoiceChannel(channelId));
        ASSERT_TRUE(eventually([&] { return tilesOf(*bobsGrid).size() == 2 && tilesOf(*window, "voiceChannelGrid").size() == 2; }));
    }
    // Bob leaves the call he joined with `bothInTheChannel` and his join ends: a member torn down
    // still in a room leaves requests unanswered, and his connection answers them as it closes,
    // after the holders that wait for them have gone.
    void bobLeaves(std::optional<Pending<bool>> &bobJoins) {
        runTask(bob->holder->leaveCall(), 20000);
        EXPECT_TRUE(eventually([&] { return bobJoins && bobJoins->done(); }));
    }
    // Bob joins a tag of the space that may moderate its calls.
    void letBobModerate() {
        devservice::SpaceStore &spaces = service.stores().get<devservice::SpaceStore>();
        const QJsonObject moderators{{"name", "Модераторы"}, {"permissions", QJsonArray{"voice:moderate"}}};
        const QString tag = spaces.manageTag(annId, {{"space_id", spaceId}, {"action", "CREATE"}, {"tag", moderators}})
                                .payload.value("tag")
                                .toObject()
                                .value("id")
                                .toString();
        ASSERT_FALSE(tag.isEmpty());
        spaces.manageTag(annId, {{"space_id", spaceId}, {"action", "ADD_MEMBER"}, {"tag", QJsonObject{{"id", tag}}},
                                 {"target_user_ids", QJsonArray{bob->party->userId}}});
    }
    // Looked at in the full window and at 900 wide, in both themes.
    void reviewAtBothWidths(const QString &name) {
        for (const int width : {1280, 900}) {
            window->resize(QSize(width, 800));
            window->settle();
            app.reviewInBothThemes(*window, QStringLiteral("%1_%2").arg(name).arg(width));
        }
    }
    static bool tileShowsMuted(const QmlHarness &view, const QString &userId) {
        QList<QQuickItem *> tiles;
        collectNamed(view.root(), QStringLiteral("tile_") + userId, tiles);
        return !tiles.isEmpty() && tiles.first()->property("isMicMuted").toBool();
    }
};

TEST_F(CallViewsTest, BothMembersSeeEachOtherMuteAndLeaveThroughThePages) {
    Navigator &navigator = app.locator.get<Navigator>();
    ASSERT_EQ(navigator.pageNames(), QStringList{"/main"});
    QQuickItem *row = window->find("voice_" + channelId);
    ASSERT_NE(row, nullptr) << "the voice channel's row in the conversation list";
    window->click(row);
    window->settle();
    EXPECT_EQ(navigator.pageNames(), (QStringList{"/main", "VoiceChannelScreen"}));

    ASSERT_TRUE(eventually([&] { return window->isShown("voiceChannelGrid"); })) << "ann is connected on the channel's page";
    Pending<bool> bobJoins(bob->holder->joinVoiceChannel(channelId));
    const QStringList both = QStringList{annId, bob->party->userId};
    QStringList sorted = both;
    sorted.sort();
    ASSERT_TRUE(eventually([&] { return tilesOf(*window, "voiceChannelGrid") == sorted && tilesOf(*bobsGrid) == sorted; }))
        << "ann sees " << tilesOf(*window, "voiceChannelGrid").join(',').toStdString() << ", bob sees "
        << tilesOf(*bobsGrid).join(',').toStdString();
    EXPECT_EQ(window->property("voiceChannelSubtitle", "text").toString(), "2 участника");
    EXPECT_TRUE(within(20000, [&] { return bob->heard(440.0) > 0.5; })) << "bob hears ann's test tone";

    window->click("callControl_mic");
    ASSERT_TRUE(eventually([&] { return tileShowsMuted(*bobsGrid, annId); })) << "bob's tile of ann shows the mute";
    EXPECT_FALSE(tileShowsMuted(*bobsGrid, bob->party->userId));

    window->click("callControl_hangUp");
    ASSERT_TRUE(eventually([&] { return navigator.pageNames() == QStringList{"/main"}; }))
        << "the channel's page closes, and only it: " << navigator.pageNames().join(',').toStdString();
    EXPECT_EQ(app.locator.get<RtcProvider>().state().status, RtcCallStatus::idle);
    ASSERT_TRUE(eventually([&] { return tilesOf(*bobsGrid) == QStringList{bob->party->userId}; }))
        << "bob sees " << tilesOf(*bobsGrid).join(',').toStdString();
    window->settle();
    EXPECT_EQ(navigator.pageNames(), QStringList{"/main"}) << "nothing closes a second page later";
    // Bob's join has ended too: nothing of it waits past the test.
    EXPECT_TRUE(eventually([&] { return bobJoins.done(); }));
}

// Ann joins the channel and goes back to the list: the bar at its foot names the channel, counts
// the people and runs the time on the clock; its microphone mutes her for bob, "Открыть канал"
// brings the page back, and "Отключиться" leaves. The page's head count under its title is whole.
TEST_F(CallViewsTest, TheConnectedBarShowsTheChannelAndActsOnIt) {
    Navigator &navigator = app.locator.get<Navigator>();
    RtcProvider &calls = app.locator.get<RtcProvider>();
    EXPECT_FALSE(window->isShown("voiceConnectedBar")) << "in no channel there is no bar";
    window->click(window->find("voice_" + channelId));
    ASSERT_TRUE(eventually([&] { return window->isShown("voiceChannelGrid"); }));
    Pending<bool> bobJoins(bob->holder->joinVoiceChannel(channelId));
    ASSERT_TRUE(eventually([&] { return tilesOf(*window, "voiceChannelGrid").size() == 2; }));
    QQuickItem *count = window->find("voiceChannelSubtitle");
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(window->isShown("voiceChannelSubtitle"));
    EXPECT_EQ(count->property("text").toString(), "2 участника");
    EXPECT_FALSE(count->property("truncated").toBool()) << "the count is not cut";
    const QRectF countArea = count->mapRectToScene(count->boundingRect());
    QQuickItem *header = window->find("voiceChannelBar");
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->mapRectToScene(header->boundingRect()).contains(countArea)) << "the count lies inside the page's bar";
    window->saveForReview("voice_channel_page_header");

    backFromChannelPage();
    ASSERT_TRUE(eventually([&] { return navigator.pageNames() == QStringList{"/main"}; }));
    EXPECT_TRUE(calls.isInVoiceChannel()) << "leaving the page keeps the channel";
    ASSERT_TRUE(window->isShown("voiceConnectedBar"));
    EXPECT_EQ(window->property("voiceBarTitle", "text").toString(), "Эфир");
    EXPECT_EQ(window->property("voiceBarCount", "text").toString(), "2 участника");
    EXPECT_EQ(window->property("voiceBarStatusText", "text").toString(), "Подключён");
    const QString started = window->property("voiceBarTime", "text").toString();
    app.clock.advance(2s);
    window->settle();
    EXPECT_EQ(window->property("voiceBarTime", "text").toString(), voicebar::elapsedText(calls.callDuration()))
        << "the time follows the call's, was " << started.toStdString();
    EXPECT_NE(window->property("voiceBarTime", "text").toString(), started);
    window->saveForReview("voice_channel_connected_bar");

    window->click("voiceBarMic");
    ASSERT_TRUE(eventually([&] { return tileShowsMuted(*bobsGrid, annId); })) << "bob sees ann muted from the bar";
    EXPECT_TRUE(calls.state().isMicMuted);

    // The device pickers are made on the bar's first ask, and open again after a press outside.
    EXPECT_EQ(window->find("microphonePicker"), nullptr) << "no pickers before the bar's button asks";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        window->click("voiceBarDevices");
        ASSERT_TRUE(eventually([&] { return window->isShown("microphonePicker"); })) << "the pickers open";
        EXPECT_TRUE(window->isShown("speakerPicker"));
        if (round == 0) window->saveForReview("voice_channel_bar_devices");
        window->click("profileMenuName");
        ASSERT_TRUE(eventually([&] { return !window->isShown("microphonePicker"); })) << "a press outside closes them";
    }

    window->click("voiceBarOpen");
    window->settle();
    EXPECT_EQ(navigator.pageNames(), (QStringList{"/main", "VoiceChannelScreen"}));
    EXPECT_TRUE(window->isShown("voiceChannelGrid"));
    backFromChannelPage();
    ASSERT_TRUE(eventually([&] { return navigator.pageNames() == QStringList{"/main"}; }));

    window->click("voiceBarDisconnect");
    window->click("voiceBarDisconnect");
    ASSERT_TRUE(eventually([&] { return calls.state().status == RtcCallStatus::idle && !window->isShown("voiceConnectedBar"); }))
        << "ann's call is " << int(calls.state().status);
    ASSERT_TRUE(eventually([&] { return tilesOf(*bobsGrid) == QStringList{bob->party->userId}; })) << "bob is alone";
    runTask(bob->holder->leaveCall(), 20000);
    EXPECT_TRUE(eventually([&] { return bobJoins.done(); }));
}

// From a voice channel, a call from a direct chat asks first: cancelled, ann stays in the channel;
// confirmed, she leaves it and bob rings.
TEST_F(CallViewsTest, ACallFromAChannelAsksBeforeLeavingIt) {
    RtcProvider &calls = app.locator.get<RtcProvider>();
    inTheChannelOnTheMainScreenAt(directChatId);
    if (HasFatalFailure()) return;

    window->click("startCallButton");
    ASSERT_TRUE(window->isShown("mediaSwitchConfirmation")) << "the call asks first";
    const auto textOf = [&](const char *name) {
        QQuickItem *item = shownItem(*window, QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("(not shown)");
    };
    EXPECT_EQ(textOf("mediaSwitchTitle"), "Покинуть голосовой канал?");
    EXPECT_EQ(textOf("mediaSwitchMessage"), "Для начала звонка необходимо покинуть голосовой канал.");
    EXPECT_EQ(textOf("mediaSwitchConfirm"), "Покинуть и позвонить");
    window->saveForReview("media_switch_confirmation");
    window->click(shownItem(*window, "mediaSwitchCancel"));
    window->settle();
    EXPECT_FALSE(window->isShown("mediaSwitchConfirmation"));
    EXPECT_TRUE(calls.isInVoiceChannel()) << "cancelled: ann stays in the channel";
    EXPECT_NE(bob->status(), RtcCallStatus::incoming);

    window->click("startCallButton");
    ASSERT_TRUE(window->isShown("mediaSwitchConfirmation"));
    window->click(shownItem(*window, "mediaSwitchConfirm"));
    ASSERT_TRUE(eventually([&] { return bob->status() == RtcCallStatus::incoming; })) << "bob's client rings";
    EXPECT_FALSE(calls.isInVoiceChannel());
    runTask(calls.leaveCall(), 20000);
    EXPECT_TRUE(eventually([&] { return bob->status() != RtcCallStatus::incoming; }));
    runTask(bob->holder->clearState(), 20000);
}

// From a voice channel, "Позвонить" on bob's profile (opened from a channel's member list) asks
// the same question as the chat's call button; confirmed, ann leaves the channel and bob rings.
TEST_F(CallViewsTest, ACallFromAProfileAsksBeforeLeavingTheChannel) {
    RtcProvider &calls = app.locator.get<RtcProvider>();
    inTheChannelOnTheMainScreenAt(privateChatId);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return shownItem(*window, "conversationTitle") != nullptr; }));
    window->click(shownItem(*window, "conversationTitle"));
    const QString bobsRow = "memberRow_" + bob->party->userId;
    ASSERT_TRUE(eventually([&] { return shownItem(*window, bobsRow) != nullptr; })) << "the channel lists bob";
    window->click(shownItem(*window, bobsRow));
    ASSERT_TRUE(eventually([&] { return shownItem(*window, "callButton") != nullptr; })) << "bob's profile offers a call";

    window->click(shownItem(*window, "callButton"));
    ASSERT_TRUE(eventually([&] { return shownItem(*window, "mediaSwitchTitle") != nullptr; })) << "the call asks first";
    EXPECT_EQ(shownItem(*window, "mediaSwitchTitle")->property("text").toString(), "Покинуть голосовой канал?");
    window->saveForReview("media_switch_from_profile");
    window->click(shownItem(*window, "mediaSwitchConfirm"));
    ASSERT_TRUE(eventually([&] { return bob->status() == RtcCallStatus::incoming; })) << "bob's client rings";
    EXPECT_FALSE(calls.isInVoiceChannel());
    runTask(calls.leaveCall(), 20000);
    EXPECT_TRUE(eventually([&] { return bob->status() != RtcCallStatus::incoming; }));
    runTask(bob->holder->clearState(), 20000);
}

// Ann, who may moderate the space's voice channels, mutes bob from his card on the channel's page:
// bob's microphone goes off on both sides; while the mute's lock holds his unmute is refused and
// says why, after it his unmute sends a new microphone; then she removes him through the tile's
// menu and its confirmation, and bob's call ends with the removal's text.
TEST_F(CallViewsTest, AModeratorMutesAndRemovesAMemberThroughTheTileMenus) {
    ASSERT_TRUE(eventually([&] { return app.locator.get<SpaceTagsProvider>().permissions().canModerateVoice(); }))
        << "ann's rights in the space are known";
    window->click(window->find("voice_" + channelId));
    ASSERT_TRUE(eventually([&] { return window->isShown("voiceChannelGrid"); }));
    Pending<bool> bobJoins(bob->holder->joinVoiceChannel(channelId));
    const QString bobId = bob->party->userId;
    ASSERT_TRUE(eventually([&] { return tilesOf(*window, "voiceChannelGrid").size() == 2 && !tileShowsMuted(*window, bobId); }))
        << "ann sees bob's tile with his microphone on";
    const std::optional<QString> firstMicrophone = bob->holder->media().audioProducerId();
    ASSERT_TRUE(firstMicrophone.has_value());

    // Bob's card, from his tile: his name, and the moderation rows for ann.
    QList<QQuickItem *> tiles;
    collectNamed(window->find("voiceChannelGrid"), "tile_" + bobId, tiles);
    ASSERT_FALSE(tiles.isEmpty());
    window->click(tiles.first());
    ASSERT_NE(shownItem(*window, "participantInfoName"), nullptr) << "bob's card opens";
    EXPECT_EQ(shownItem(*window, "participantInfoName")->property("text").toString(), "bob");
    ASSERT_NE(shownItem(*window, "participantInfoTime"), nullptr);
    EXPECT_TRUE(shownItem(*window, "participantInfoTime")->property("text").toString().startsWith("В звонке "));
    ASSERT_NE(shownItem(*window, "moderationMicrophone"), nullptr) << "ann may moderate: the card has the menu";
    EXPECT_EQ(shownItem(*window, "moderationMicrophone")->property("text").toString(), "Заглушить микрофон");
    EXPECT_FALSE(shownItem(*window, "moderationScreen")->isEnabled()) << "bob shares no screen";
    window->saveForReview("participant_info_sheet");

    window->click(shownItem(*window, "moderationMicrophone"));
    ASSERT_TRUE(eventually([&] { return shownItem(*window, "participantInfoName") == nullptr; })) << "the card closes after the mute";
    EXPECT_EQ(app.locator.get<SnackBarService>().text(), "Микрофон bob отключён");
    ASSERT_TRUE(eventually([&] { return tileShowsMuted(*window, bobId) && bob->holder->state().isMicMuted; }))
        << "bob's microphone is off for ann and for bob";
    EXPECT_FALSE(bob->holder->media().audioProducerId().has_value()) << "bob's client closed the producer the service closed";

    // Bob unmutes at once: the service's lock refuses the new microphone, which stays off.
    runTask(bob->holder->toggleMic(), 20000);
    EXPECT_TRUE(bob->holder->state().isMicMuted);
    const QString lockText = bob->holder->state().error.value_or(QString());
    EXPECT_TRUE(lockText.startsWith("Не удалось переключить микрофон: ") && lockText.contains("микрофон заблокирован модератором до "))
        << lockText.toStdString();
    EXPECT_FALSE(bob->holder->media().audioProducerId().has_value());
    window->settle();
    EXPECT_TRUE(tileShowsMuted(*window, bobId)) << "ann still sees him muted";

    // The lock runs out on the service's clock; then the unmute sends a new microphone and ann's
    // tile shows it on again.
    for (int i = 0; i < 12; ++i) {
        clock.advance(5s);
        pumpEvents();
    }
    runTask(bob->holder->toggleMic(), 20000);
    EXPECT_FALSE(bob->holder->state().isMicMuted) << bob->holder->state().error.value_or(QString()).toStdString();
    ASSERT_TRUE(bob->holder->media().audioProducerId().has_value());
    EXPECT_NE(bob->holder->media().audioProducerId(), firstMicrophone);
    ASSERT_TRUE(eventually([&] { return !tileShowsMuted(*window, bobId); })) << "ann sees bob's new microphone";

    // The tile's menu (a right click), then the confirmation, removes bob.
    tiles.clear();
    collectNamed(window->find("voiceChannelGrid"), "tile_" + bobId, tiles);
    ASSERT_FALSE(tiles.isEmpty());
    const QPointF centre = tiles.first()->mapToScene(QPointF(tiles.first()->width() / 2, tiles.first()->height() / 2));
    QTest::mouseClick(window->window(), Qt::RightButton, Qt::NoModifier, centre.toPoint());
    window->settle();
    ASSERT_NE(shownItem(*window, "moderationRemove"), nullptr) << "the tile's menu opens";
    window->saveForReview("participant_moderation_menu");
    window->click(shownItem(*window, "moderationRemove"));
    ASSERT_NE(shownItem(*window, "kickConfirmText"), nullptr) << "the removal asks first";
    EXPECT_EQ(shownItem(*window, "kickConfirmText")->property("text").toString(), "\"bob\" будет удалён из звонка.");
    window->saveForReview("participant_removal_confirmation");
    window->click(shownItem(*window, "kickConfirmRemove"));
    ASSERT_TRUE(eventually([&] { return bob->status() == RtcCallStatus::ended; })) << "bob's call ends";
    EXPECT_EQ(bob->holder->state().error, QStringLiteral("Вы были удалены из звонка модератором ann"));
    ASSERT_TRUE(eventually([&] { return tilesOf(*window, "voiceChannelGrid") == QStringList{annId}; }))
        << "ann sees " << tilesOf(*window, "voiceChannelGrid").join(',').toStdString();
    // The service's answer to ann may come after the room told her bob left.
    EXPECT_TRUE(eventually([&] { return shownItem(*window, "kickConfirmText") == nullptr; })) << "the confirmation closed";
    EXPECT_EQ(app.locator.get<SnackBarService>().text(), "bob удалён(а) из звонка");
    EXPECT_TRUE(eventually([&] { return bobJoins.done(); }));
}

// Bob may moderate the space's calls too. He mutes ann in the channel and then in a direct call;
// while the mute's lock holds, her unmute from the page's controls is refused, and the page tells
// her why in the service's own words while her call goes on (no full-page error to hang up from).
TEST_F(CallViewsTest, AnUnmuteALockRefusesSaysWhyOnTheChannelAndTheCallPage) {
    letBobModerate();
    if (HasFatalFailure()) return;
    RtcProvider &annsCalls = app.locator.get<RtcProvider>();
    SnackBarService &notices = app.locator.get<SnackBarService>();
    ApplyModerationUseCase bobModerates(*bob->party->voice);
    const auto muteAnn = [&] {
        const std::optional<QString> room = bob->holder->state().roomId;
        ASSERT_TRUE(room.has_value());
        const Result<ModerationResult> muted = runTask(bobModerates.execute(*room, annId, ModerationAction::muteAudio), 20000);
        ASSERT_TRUE(muted.isSuccess()) << muted.error().toString().toStdString();
        ASSERT_TRUE(eventually([&] { return annsCalls.state().isMicMuted && !annsCalls.media().audioProducerId(); }))
            << "ann's microphone is closed";
    };
    const auto unmuteIsRefused = [&](const char *page, const char *controls) {
        QList<QQuickItem *> mic;
        collectNamed(window->find(controls), QStringLiteral("callControl_mic"), mic);
        ASSERT_FALSE(mic.isEmpty()) << page;
        window->click(mic.first());
        ASSERT_TRUE(eventually([&] { return window->isShown("snackBar") && notices.text().contains("заблокирован"); }))
            << page << ": " << notices.text().toStdString();
        EXPECT_TRUE(window->property("snackBarText", "text").toString().startsWith(
            "Не удалось переключить микрофон: микрофон заблокирован модератором до "))
            << window->property("snackBarText", "text").toString().toStdString();
        EXPECT_TRUE(annsCalls.state().isMicMuted) << page;
        EXPECT_FALSE(annsCalls.media().audioProducerId().has_value()) << page;
    };

    std::optional<Pending<bool>> bobJoins;
    bothInTheChannel(bobJoins);
    ASSERT_TRUE(eventually([&] { return annsCalls.media().audioProducerId().has_value(); }));
    muteAnn();
    unmuteIsRefused("channel page", "voiceChannelControls");
    EXPECT_TRUE(window->isShown("voiceChannelGrid")) << "ann stays in the channel";
    window->saveForReview("voice_channel_unmute_refused");

    // The same on the page of a direct call bob rings her with (in the space, where he moderates),
    // answered from the strip.
    window->click("callControl_hangUp");
    ASSERT_TRUE(eventually([&] { return app.locator.get<Navigator>().pageNames() == QStringList{"/main"}; }));
    runTask(bob->holder->leaveCall(), 20000);
    app.locator.get<ConversationsProvider>().selectConversation(directChatId);
    window->settle();
    Pending<bool> bobCalls(bob->holder->startCall(directChatId, std::nullopt, QStringLiteral("ann"), spaceId));
    ASSERT_TRUE(eventually([&] { return window->isShown("callBannerAccept"); })) << "ann's strip rings";
    window->click("callBannerAccept");
    ASSERT_TRUE(eventually([&] {
        return app.locator.get<Navigator>().currentPage() == "RtcCallScreen" && tilesOf(*window, "callGrid").size() == 2 &&
               annsCalls.state().status == RtcCallStatus::active && annsCalls.media().audioProducerId().has_value();
    }));
    app.clock.advance(RtcProvider::kBeforeFinalProducerSync);
    window->settle();
    muteAnn();
    unmuteIsRefused("call page", "callControls");
    EXPECT_FALSE(window->isShown("callError")) << "the call goes on without a full-page error";
    EXPECT_EQ(annsCalls.state().status, RtcCallStatus::active);
    window->saveForReview("direct_call_unmute_refused");

    // The chat button steps aside for the chat on the main screen; the call goes on.
    window->click("callChatButton");
    ASSERT_TRUE(eventually([&] { return app.locator.get<Navigator>().pageNames() == QStringList{"/main"}; }));
    EXPECT_EQ(annsCalls.state().status, RtcCallStatus::active);
    runTask(annsCalls.endCall(), 20000);
    EXPECT_TRUE(eventually([&] { return bobCalls.done() && bob->status() != RtcCallStatus::active; }));
}

// Bob, who may moderate the space's calls, mutes ann and then removes her: her channel page says
// who muted her, and the removal ends her call with a dialog naming him whose "Понятно" closes the
// page.
TEST_F(CallViewsTest, AMemberAModeratorRemovesIsToldByWhomAndLeavesThePage) {
    letBobModerate();
    if (HasFatalFailure()) return;
    RtcProvider &annsCalls = app.locator.get<RtcProvider>();
    std::optional<Pending<bool>> bobJoins;
    bothInTheChannel(bobJoins);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return annsCalls.media().audioProducerId().has_value(); }));
    const std::optional<QString> room = bob->holder->state().roomId;
    ASSERT_TRUE(room.has_value());

    ApplyModerationUseCase bobModerates(*bob->party->voice);
    Result<ModerationResult> muted = runTask(bobModerates.execute(*room, annId, ModerationAction::muteAudio), 20000);
    ASSERT_TRUE(muted.isSuccess()) << muted.error().toString().toStdString();
    ASSERT_TRUE(eventually([&] { return window->isShown("snackBar") && annsCalls.state().isMicMuted; }));
    EXPECT_EQ(window->property("snackBarText", "text").toString(), "Модератор bob заглушил ваш микрофон");
    EXPECT_FALSE(annsCalls.media().audioProducerId().has_value()) << "ann's microphone is closed";

    Result<ModerationResult> removed = runTask(bobModerates.execute(*room, annId, ModerationAction::kick), 20000);
    ASSERT_TRUE(removed.isSuccess()) << removed.error().toString().toStdString();
    ASSERT_TRUE(eventually([&] { return annsCalls.state().status == RtcCallStatus::ended; })) << "ann's call ends";
    ASSERT_TRUE(eventually([&] { return shownItem(*window, "callRemovalText") != nullptr; })) << "the page says she was removed";
    EXPECT_EQ(shownItem(*window, "callRemovalText")->property("text").toString(), "Модератор: bob");
    EXPECT_FALSE(annsCalls.isInVoiceChannel());
    ASSERT_TRUE(eventually([&] { return tilesOf(*bobsGrid) == QStringList{bob->party->userId}; })) << "bob is alone";
    window->saveForReview("voice_channel_removed");

    window->click(shownItem(*window, "callRemovalUnderstood"));
    ASSERT_TRUE(eventually([&] { return app.locator.get<Navigator>().pageNames() == QStringList{"/main"}; }))
        << "the channel's page closes";
    EXPECT_EQ(shownItem(*window, "callRemovalText"), nullptr);
    bobLeaves(bobJoins);
}

// The channel's chat beside the call: ann opens it from the page's bar, writes in it and bob gets
// the message; bob's answer shows in her side panel while the call goes on beside it.
TEST_F(CallViewsTest, TheChannelsChatBesideTheCallCarriesMessagesBothWays) {
    QStringList bobReads;
    QObject listening;
    QObject::connect(bob->party->ws.get(), &WebSocketClient::messageStream, &listening, [&bobReads](const QJsonObject &frame) {
        if (frame.value("type").toString() == QLatin1String("message.new"))
            bobReads << frame.value("payload").toObject().value("message").toObject().value("text").toString();
    });
    std::optional<Pending<bool>> bobJoins;
    bothInTheChannel(bobJoins);
    EXPECT_FALSE(window->isShown("voiceChannelChat"));
    window->click("voiceChannelChatButton");
    ASSERT_TRUE(window->isShown("voiceChannelChat")) << "the side chat opens beside the call";
    EXPECT_TRUE(window->isShown("voiceChannelGrid")) << "the call stays beside it";

    QQuickItem *field = window->find("voiceChannelChat")->findChild<QQuickItem *>("composerField");
    ASSERT_NE(field, nullptr);
    typeInto(field, "hello from the call");
    ASSERT_EQ(field->property("text").toString(), "hello from the call");
    EXPECT_EQ(field->property("placeholderText").toString(), "Написать в #Эфир") << "the composer writes into the channel";
    window->saveForReview("voice_channel_side_chat_typed");
    window->key(Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return bobReads.contains("hello from the call"); }))
        << bobReads.join('|').toStdString() << " / field: " << field->property("text").toString().toStdString();

    const QJsonObject answered = payloadOf(request(*bob->party->ws, "message.send", QJsonObject{{"conversation_id", channelId}, {"text", "bob answers"}}));
    EXPECT_TRUE(answered.contains("message")) << QJsonDocument(answered).toJson().toStdString();
    const auto sideChatShows = [&](const QString &text) { return showsText(window->find("voiceChannelChat"), text); };
    ASSERT_TRUE(eventually([&] { return sideChatShows("bob answers") && sideChatShows("hello from the call"); }))
        << "both messages show in ann's side chat";
    window->saveForReview("voice_channel_side_chat");

    window->click("voiceChannelChatButton");
    window->settle();
    EXPECT_FALSE(window->isShown("voiceChannelChat")) << "the button closes it again";
    EXPECT_TRUE(window->isShown("voiceChannelGrid"));
    bobLeaves(bobJoins);
}

// "Начать тред" on bob's message in the side chat starts its thread, which takes the panel beside
// the call; ann's reply goes into it, and the back arrow returns to the channel's messages.
TEST_F(CallViewsTest, AThreadStartedInTheSideChatShowsBesideTheCall) {
    std::optional<Pending<bool>> bobJoins;
    bothInTheChannel(bobJoins);
    const QJsonObject sent = payloadOf(request(*bob->party->ws, "message.send", QJsonObject{{"conversation_id", channelId}, {"text", "план на вечер"}}));
    const QString bobsMessage = sent.value("message").toObject().value("message_id").toString();
    ASSERT_FALSE(bobsMessage.isEmpty()) << QJsonDocument(sent).toJson().toStdString();
    window->click("voiceChannelChatButton");
    ASSERT_TRUE(eventually([&] { return showsText(window->find("voiceChannelChat"), "план на вечер"); }));

    QQuickItem *timeline = window->find("voiceChatTimeline");
    ASSERT_NE(timeline, nullptr);
    QMetaObject::invokeMethod(timeline, "openMenu", Q_ARG(int, 0), Q_ARG(QString, bobsMessage), Q_ARG(double, 100.0),
                              Q_ARG(double, 100.0), Q_ARG(QString, QString()));
    window->settle();
    QQuickItem *start = shownItem(*window, "menu_create_thread");
    ASSERT_NE(start, nullptr) << "the side chat's rows offer a thread";
    window->click(start);
    ASSERT_TRUE(eventually([&] { return window->isShown("voiceChatThread"); })) << "the new thread takes the panel";
    EXPECT_TRUE(window->isShown("voiceChannelGrid")) << "the call stays beside it";
    const ThreadProvider &threads = app.locator.get<ThreadProvider>();
    const QString threadId = threads.threadIdText();
    ASSERT_FALSE(threadId.isEmpty());
    EXPECT_EQ(threads.rootMessage()->id, bobsMessage);

    QQuickItem *threadPanel = window->find("voiceChatThread");
    QQuickItem *field = QmlHarness::shownIn(threadPanel, "composerField");
    ASSERT_NE(field, nullptr);
    typeInto(field, "count me in");
    window->key(Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return showsText(threadPanel, "count me in"); }));
    const QJsonArray inThread = payloadOf(request(*bob->party->ws, "message.list", QJsonObject{{"conversation_id", threadId}})).value("messages").toArray();
    ASSERT_EQ(inThread.size(), 1);
    EXPECT_EQ(inThread.first().toObject().value("text").toString(), "count me in");
    window->saveForReview("voice_channel_side_thread");

    window->click(QmlHarness::shownIn(threadPanel, "threadBack"));
    ASSERT_TRUE(eventually([&] { return !window->isShown("voiceChatThread") && window->isShown("voiceChatTimeline"); }));
    EXPECT_FALSE(threads.isOpen());
    bobLeaves(bobJoins);
}

// Bob answers in a thread of the channel while ann's side chat is closed: her chat button counts
// his replies; opening the chat clears the count, and while it is open nothing is counted.
TEST_F(CallViewsTest, TheChatButtonCountsRepliesInTheChannelsThreadUntilOpened) {
    std::optional<Pending<bool>> bobJoins;
    bothInTheChannel(bobJoins);
    const QJsonObject root = payloadOf(request(*bob->party->ws, "message.send", QJsonObject{{"conversation_id", channelId}, {"text", "итоги звонка"}}));
    const QString rootId = root.value("message").toObject().value("message_id").toString();
    ASSERT_FALSE(rootId.isEmpty()) << QJsonDocument(root).toJson().toStdString();
    const QString threadId = payloadOf(request(*bob->party->ws, "thread.create",
                                               QJsonObject{{"parent_conversation_id", channelId}, {"root_message_id", rootId}, {"title", "Итоги"}}))
                                 .value("thread_id")
                                 .toString();
    ASSERT_FALSE(threadId.isEmpty());
    const auto badge = [&] { return window->isShown("voiceChannelChatBadge") ? window->property("voiceChannelChatBadge", "shownText").toString() : QString(); };
    EXPECT_EQ(badge(), QString());
    request(*bob->party->ws, "message.send", QJsonObject{{"conversation_id", threadId}, {"text", "первый"}});
    ASSERT_TRUE(eventually([&] { return badge() == "1"; })) << badge().toStdString();
    request(*bob->party->ws, "message.send", QJsonObject{{"conversation_id", threadId}, {"text", "второй"}});
    ASSERT_TRUE(eventually([&] { return badge() == "2"; })) << badge().toStdString();
    window->saveForReview("voice_channel_chat_badge");

    window->click("voiceChannelChatButton");
    ASSERT_TRUE(window->isShown("voiceChannelChat"));
    EXPECT_EQ(badge(), QString()) << "opening the chat clears the count";
    int threadReports = 0;
    WebSocketClient &annsConnection = app.locator.get<WebSocketClient>();
    QObject listening;
    QObject::connect(&annsConnection, &WebSocketClient::messageStream, &listening, [&threadReports](const QJsonObject &frame) {
        if (frame.value("type").toString() == QLatin1String("message.update")) ++threadReports;
    });
    request(*bob->party->ws, "message.send", QJsonObject{{"conversation_id", threadId}, {"text", "третий"}});
    ASSERT_TRUE(eventually([&] { return threadReports > 0; })) << "ann's client hears of the third reply";
    window->settle();
    EXPECT_EQ(badge(), QString()) << "nothing is counted while the chat is open";
    bobLeaves(bobJoins);
}

// In a window too narrow for a side panel, the channel's chat takes the page; closing it brings
// the call back.
TEST_F(CallViewsTest, InANarrowWindowTheChannelsChatTakesThePage) {
    window->click(window->find("voice_" + channelId));
    ASSERT_TRUE(eventually([&] { return window->isShown("voiceChannelGrid"); }));
    window->resize(QSize(699, 720));
    window->settle();
    window->click("voiceChannelChatButton");
    window->settle();
    ASSERT_TRUE(window->isShown("voiceChannelChat"));
    EXPECT_EQ(window->find("voiceChannelChat")->width(), 699);
    EXPECT_FALSE(window->isShown("voiceChannelGrid")) << "the chat has the page";
    window->saveForReview("voice_channel_chat_narrow");
    window->click(shownItem(*window, "voiceChatClose"));
    window->settle();
    EXPECT_FALSE(window->isShown("voiceChannelChat"));
    EXPECT_TRUE(window->isShown("voiceChannelGrid")) << "the call is back";
    EXPECT_TRUE(app.locator.get<RtcProvider>().isInVoiceChannel());
}

// A guest comes into the channel's call, and the call gets a chat of its own: a thread of the
// channel on the service's "guest_call_thread" notice, which both members' rooms name. Before
// that ann's chat button shows the channel's messages; after it, bob's answers in the call's chat
// count on her button, the button opens that chat in the side panel, what ann writes there reaches
// bob in the thread, and the back arrow returns to the channel, whose notice leads back in.
TEST_F(CallViewsTest, OnceAGuestIsInTheChatButtonLeadsIntoTheCallsOwnChat) {
    std::optional<Pending<bool>> bobJoins;
    bothInTheChannel(bobJoins);
    RtcProvider &calls = app.locator.get<RtcProvider>();
    const QString roomId = calls.state().roomId.value_or(QString());
    ASSERT_FALSE(roomId.isEmpty());
    window->click("voiceChannelChatButton");
    ASSERT_TRUE(window->isShown("voiceChannelChat"));
    EXPECT_FALSE(window->isShown("voiceChatThread")) << "a call without guests has no chat of its own";
    window->click("voiceChannelChatButton");
    ASSERT_FALSE(window->isShown("voiceChannelChat"));

    const QJsonObject invite = runTask(app.locator.get<RtcRepository>().generateInviteLink(roomId, GuestPermissions{}, std::nullopt, 1, 60));
    GuestTestClient guest(service.wsUrl(), "Гость Эфира");
    guest.open(QUrl(invite.value("join_url").toString()));
    ASSERT_TRUE(eventually([&] { return guest.guestId().has_value(); })) << guest.joinError().value_or("").toStdString();
    runTask(app.locator.get<GuestLobbyProvider>().admitGuest(roomId, *guest.guestId()));
    const auto threadOf = [](const RtcProvider &holder) {
        return holder.currentRoom() ? holder.currentRoom()->callThreadConversationId.value_or(QString()) : QString();
    };
    ASSERT_TRUE(eventually([&] { return guest.admitted() && !threadOf(calls).isEmpty() && !threadOf(*bob->holder).isEmpty(); }))
        << "both members' rooms name the call's chat: admitted " << guest.admitted() << ", ann's "
        << threadOf(calls).toStdString() << ", bob's " << threadOf(*bob->holder).toStdString();
    const QString threadId = threadOf(calls);
    EXPECT_EQ(threadOf(*bob->holder), threadId);
    EXPECT_EQ(calls.currentRoom()->callThreadAnchorId, threadId) << "the notice's thread goes by the notice's id";
    EXPECT_TRUE(app.locator.get<ConversationsProvider>().isKnownThreadConversation(threadId))
        << "its messages count as a thread's, not as an unknown conversation's";

    QStringList bobReads;  // texts of the call's chat as bob's connection hears them
    QObject listening;
    QObject::connect(bob->party->ws.get(), &WebSocketClient::messageStream, &listening, [&bobReads, threadId](const QJsonObject &frame) {
        const QJsonObject message = frame.value("payload").toObject().value("message").toObject();
        if (frame.value("type").toString() == QLatin1String("message.new") && message.value("conversation_id").toString() == threadId)
            bobReads << message.value("text").toString();
    });
    const auto badge = [&] { return window->isShown("voiceChannelChatBadge") ? window->property("voiceChannelChatBadge", "shownText").toString() : QString(); };
    const QJsonObject answered = payloadOf(request(*bob->party->ws, "message.send", QJsonObject{{"conversation_id", threadId}, {"text", "гость с нами"}}));
    ASSERT_TRUE(answered.contains("message")) << QJsonDocument(answered).toJson().toStdString();
    ASSERT_TRUE(eventually([&] { return badge() == "1"; })) << badge().toStdString();

    window->click("voiceChannelChatButton");
    ASSERT_TRUE(eventually([&] { return window->isShown("voiceChatThread"); })) << "the button opens the call's chat";
    EXPECT_EQ(badge(), QString()) << "opening it clears the count";
    QQuickItem *threadPanel = window->find("voiceChatThread");
    QQuickItem *title = QmlHarness::shownIn(threadPanel, "threadTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), "Чат звонка");
    const auto threadShows = [&](const QString &text) { return showsText(threadPanel, text); };
    ASSERT_TRUE(eventually([&] { return threadShows("гость с нами"); })) << "bob's message is in it";
    EXPECT_TRUE(window->isShown("voiceChannelGrid")) << "the call stays beside it";

    QQuickItem *field = QmlHarness::shownIn(threadPanel, "composerField");
    ASSERT_NE(field, nullptr);
    typeInto(field, "see you");
    ASSERT_EQ(field->property("text").toString(), "see you");
    window->saveForReview("voice_channel_call_thread");
    window->key(Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return bobReads.contains("see you") && threadShows("see you"); }))
        << "ann's message reaches bob in the call's chat: " << bobReads.join('|').toStdString();
    EXPECT_EQ(badge(), QString()) << "her own message counts for nobody at her button";

    window->click(QmlHarness::shownIn(threadPanel, "threadBack"));
    ASSERT_TRUE(eventually([&] { return !window->isShown("voiceChatThread") && window->isShown("voiceChatTimeline"); }))
        << "the back arrow returns to the channel's messages";
    // The channel's notice carries the call's chat with its two answers; it leads back in.
    QQuickItem *summary = nullptr;
    ASSERT_TRUE(eventually([&] { return (summary = QmlHarness::shownIn(window->find("voiceChannelChat"), "threadSummary")) != nullptr; }));
    window->saveForReview("voice_channel_call_thread_notice");
    window->click(summary);
    ASSERT_TRUE(eventually([&] { return window->isShown("voiceChatThread") && threadShows("see you"); }));
    window->resize(QSize(699, 720));
    window->settle();
    EXPECT_EQ(window->find("voiceChannelChat")->width(), 699) << "in a narrow window the call's chat takes the page";
    EXPECT_TRUE(window->isShown("voiceChatThread"));
    EXPECT_FALSE(window->isShown("voiceChannelGrid"));
    window->saveForReview("voice_channel_call_thread_narrow");
    window->click("voiceChannelChatButton");
    EXPECT_FALSE(window->isShown("voiceChannelChat"));
    EXPECT_FALSE(app.locator.get<ThreadProvider>().isOpen()) << "the call's chat closes with the panel";

    // A new page for the channel, whose chat has loaded nothing yet: the button leads straight in.
    window->resize(QSize(1280, 800));
    backFromChannelPage();
    ASSERT_TRUE(eventually([&] { return app.locator.get<Navigator>().pageNames() == QStringList{"/main"}; }));
    window->click(window->find("voice_" + channelId));
    ASSERT_TRUE(eventually([&] { return window->isShown("voiceChannelGrid"); }));
    window->click("voiceChannelChatButton");
    ASSERT_TRUE(eventually([&] { return window->isShown("voiceChatThread"); }));
    threadPanel = window->find("voiceChatThread");
    title = QmlHarness::shownIn(threadPanel, "threadTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), "Чат звонка");
    EXPECT_EQ(app.locator.get<ThreadProvider>().threadIdText(), threadId);
    ASSERT_TRUE(eventually([&] { return threadShows("гость с нами") && threadShows("see you"); }));
    window->saveForReview("voice_channel_call_thread_fresh_page");
    bobLeaves(bobJoins);
}

// Bob has a name besides his user name: the views call him by it.
struct NamedCallViewsTest : CallViewsTest {
    NamedCallViewsTest() {
        bobsFirstName = QStringLiteral("Борис");
        bobsLastName = QStringLiteral("Бобров");
    }
};

// Bob rings ann's direct chat: ann's strip names him (by his name, not his user name) and offers
// both answers; accepted, the call page comes over the main screen; bob hangs up and only the call
// page goes. Then ann rings bob from the chat's header: while he rings her page shows his
// placeholder; bob answers, and ann's hang-up on the page closes it once.
TEST_F(NamedCallViewsTest, ADirectCallRingsOnTheStripOpensTheCallPageAndClosesItOnce) {
    Navigator &navigator = app.locator.get<Navigator>();
    RtcProvider &annsCalls = app.locator.get<RtcProvider>();
    ASSERT_TRUE(eventually([&] { return annsCalls.isKnownConversation(directChatId); })) << "ann's client knows the direct chat";
    app.locator.get<ConversationsProvider>().selectConversation(directChatId);
    window->settle();

    Pending<bool> bobCalls(bob->holder->startCall(directChatId, std::nullopt, QStringLiteral("ann")));
    ASSERT_TRUE(eventually([&] { return window->isShown("callBannerAccept"); })) << "ann's strip rings";
    EXPECT_EQ(window->property("callBannerText", "text").toString(), "Борис Бобров звонит...");
    window->saveForReview("direct_call_ringing_strip");
    EXPECT_TRUE(window->isShown("callBannerDecline"));
    EXPECT_EQ(navigator.pageNames(), QStringList{"/main"}) << "a ringing call opens no page";

    window->click("callBannerAccept");
    ASSERT_TRUE(eventually([&] { return navigator.currentPage() == "RtcCallScreen"; }))
        << "the answered call's page opens; ann's call is " << int(annsCalls.state().status) << ", strip "
        << window->property("callBannerText", "text").toString().toStdString();
    ASSERT_TRUE(eventually([&] { return tilesOf(*window, "callGrid").size() == 2 && tilesOf(*bobsGrid).size() == 2; }))
        << "ann sees " << tilesOf(*window, "callGrid").join(',').toStdString() << ", bob sees "
        << tilesOf(*bobsGrid).join(',').toStdString();
    EXPECT_EQ(window->property("callBar", "title").toString(), "Борис Бобров");
    // Ann's set-up runs to its end before bob hangs up (a hang-up during it is a failed join,
    // whose error keeps the page open).
    ASSERT_TRUE(eventually([&] { return annsCalls.state().status == RtcCallStatus::active; }));
    app.clock.advance(RtcProvider::kBeforeFinalProducerSync);
    window->settle();

    runTask(bob->holder->leaveCall(), 20000);
    ASSERT_TRUE(eventually([&] { return navigator.pageNames() == QStringList{"/main"}; }))
        << "only the call page goes: " << navigator.pageNames().join(',').toStdString() << "; ann's call is "
        << int(annsCalls.state().status) << " " << annsCalls.state().error.value_or(QString()).toStdString();
    app.clock.advance(RtcProvider::kClearAfterRoomEnded);
    ASSERT_TRUE(eventually([&] { return annsCalls.state().status == RtcCallStatus::idle; }));
    EXPECT_EQ(navigator.pageNames(), QStringList{"/main"});
    EXPECT_EQ(app.locator.get<ConversationsProvider>().selectedConversationId(), directChatId) << "back in the chat";

    // Ann rings bob from the chat's header.
    window->settle();
    window->click("startCallButton");
    ASSERT_TRUE(eventually([&] { return bob->status() == RtcCallStatus::incoming; })) << "bob's client rings";
    // Ann's side is set up while bob still rings: her page waits for him, she is not alone.
    ASSERT_TRUE(eventually([&] {
        return navigator.currentPage() == "RtcCallScreen" && annsCalls.state().status == RtcCallStatus::active;
    })) << "ann's call is " << int(annsCalls.state().status);
    window->settle();
    QStringList waiting{annId, "remote"};
    waiting.sort();
    EXPECT_EQ(tilesOf(*window, "callGrid"), waiting);
    EXPECT_EQ(window->property("tileName_remote", "text").toString(), "Борис Бобров");
    EXPECT_FALSE(window->isShown("aloneHint"));
    window->saveForReview("direct_call_waiting_for_callee");
    Pending<bool> bobAnswers(bob->holder->joinCall(*bob->holder->state().roomId));
    ASSERT_TRUE(eventually([&] { return navigator.currentPage() == "RtcCallScreen" && tilesOf(*bobsGrid).size() == 2; }));
    window->click("callControl_hangUp");
    ASSERT_TRUE(eventually([&] { return navigator.pageNames() == QStringList{"/main"}; }))
        << navigator.pageNames().join(',').toStdString();
    ASSERT_TRUE(eventually([&] { return bob->status() != RtcCallStatus::active; })) << "bob's call ends too";
    window->settle();
    EXPECT_EQ(navigator.pageNames(), QStringList{"/main"}) << "nothing closes a second page later";
    // Bob's call and answer have ended too: nothing of them waits past the test.
    EXPECT_TRUE(eventually([&] { return bobCalls.done() && bobAnswers.done(); }));
}

// A notice never hides what the user has to press or read: while one shows, the ringing strip's
// "Принять", the call's controls and the tiles' name chips (on the channel's page and on the call
// page) stay clear of it, in the full window and at 900 wide, and the accept is taken at the first
// click. The notice is the
// window's own snack bar as the call's error and moderation notices raise it, with a long text.
TEST_F(CallViewsTest, ANoticeLeavesTheAcceptButtonAndTheCallControlsUncovered) {
    Navigator &navigator = app.locator.get<Navigator>();
    RtcProvider &annsCalls = app.locator.get<RtcProvider>();
    SnackBarService &notices = app.locator.get<SnackBarService>();
    const QString longNotice = QStringLiteral("Не удалось переключить микрофон: микрофон заблокирован модератором до 23:59:59");
    const auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(item->boundingRect()); };
    // The shown notice's card and each named item, all on screen and apart.
    const auto noticeLeavesFree = [&](const QStringList &controls, const std::string &where) {
        notices.showMessage(longNotice, 3s);
        window->settle();
        QQuickItem *bar = shownItem(*window, "snackBar");
        ASSERT_NE(bar, nullptr) << where;
        for (const QString &control : controls) {
            QQuickItem *item = shownItem(*window, control);
            ASSERT_NE(item, nullptr) << where << ": " << control.toStdString();
            const QRectF covered = sceneRect(bar).intersected(sceneRect(item));
            EXPECT_TRUE(covered.isEmpty()) << where << ": the notice covers " << control.toStdString() << " by "
                                           << covered.width() << "x" << covered.height();
        }
    };
    // Both tiles' name chips (the microphone mark and the name), which sit at the tiles' bottom.
    const auto chips = [&] {
        QStringList names;
        for (const QString &id : {annId, bob->party->userId}) names << "micMark_" + id << "tileName_" + id;
        return names;
    };
    ASSERT_TRUE(eventually([&] { return annsCalls.isKnownConversation(directChatId); }));

    for (const int width : {1280, 900}) {
        const std::string at = std::to_string(width) + " wide";
        window->resize(QSize(width, 800));

        // The channel's page and its controls.
        std::optional<Pending<bool>> bobJoins;
        bothInTheChannel(bobJoins);
        noticeLeavesFree(QStringList{"voiceChannelControls"} + chips(), "channel page, " + at);
        app.reviewInBothThemes(*window, QStringLiteral("voice_channel_notice_%1").arg(width));
        window->click("callControl_hangUp");
        ASSERT_TRUE(eventually([&] { return navigator.pageNames() == QStringList{"/main"}; })) << at;
        bobLeaves(bobJoins);
        ASSERT_TRUE(eventually([&] { return annsCalls.state().status == RtcCallStatus::idle; })) << at;

        // Bob rings in the direct chat while a notice shows: ann answers at the first click.
        app.locator.get<ConversationsProvider>().selectConversation(directChatId);
        window->settle();
        Pending<bool> bobCalls(bob->holder->startCall(directChatId, std::nullopt, QStringLiteral("ann")));
        ASSERT_TRUE(eventually([&] { return window->isShown("callBannerAccept"); })) << at << ": ann's strip rings";
        noticeLeavesFree({"callBannerAccept", "callBannerDecline"}, "ringing strip, " + at);
        // The decline reads red on the strip in either theme (a flat button's text is not its
        // button text colour).
        for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
            app.locator.get<AppTheme>().setThemeMode(mode);
            app.locator.get<AppTheme>().settle();
            EXPECT_GT(colourShare(*window, shownItem(*window, "callBannerDecline"), AppTheme::danger()), 0.005)
                << at << (mode == ThemeMode::Dark ? ", dark" : ", light");
        }
        app.locator.get<AppTheme>().setThemeMode(ThemeMode::Light);
        app.locator.get<AppTheme>().settle();
        app.reviewInBothThemes(*window, QStringLiteral("direct_call_ringing_notice_%1").arg(width));
        window->click("callBannerAccept");
        ASSERT_TRUE(eventually([&] {
            return navigator.currentPage() == "RtcCallScreen" && annsCalls.state().status == RtcCallStatus::active;
        })) << at << ": the accept was taken";
        app.clock.advance(RtcProvider::kBeforeFinalProducerSync);
        window->settle();
        ASSERT_TRUE(eventually([&] { return tilesOf(*window, "callGrid").size() == 2; })) << at;
        noticeLeavesFree(QStringList{"callControls"} + chips(), "call page, " + at);
        app.reviewInBothThemes(*window, QStringLiteral("direct_call_notice_%1").arg(width));

        window->click("callControl_hangUp");
        ASSERT_TRUE(eventually([&] { return navigator.pageNames() == QStringList{"/main"}; })) << at;
        ASSERT_TRUE(eventually([&] { return bobCalls.done() && bob->status() != RtcCallStatus::active; })) << at;
        app.clock.advance(RtcProvider::kClearAfterRoomEnded);
        ASSERT_TRUE(eventually([&] { return annsCalls.state().status == RtcCallStatus::idle; })) << at;
        runTask(bob->holder->clearState(), 20000);
        notices.dismiss();
    }
}

// Cara, a third member of the space, with a direct chat of her own with ann.
struct ThreeMemberCallViewsTest : CallViewsTest {
    std::unique_ptr<CallingMember> cara;
    QString caraChatId;

    ~ThreeMemberCallViewsTest() override {
        if (cara) runTask(cara->holder->clearState(), 20000);
        cara.reset();
    }
    void moreMembers() override {
        cara = newCallingMember(*this, "cara", 880.0);
        service.stores().get<devservice::SpaceStore>().join(spaceId, cara->party->userId);
        caraChatId = service.stores()
                         .get<devservice::ConversationStore>()
                         .create(annId, {{"space_id", spaceId}, {"is_direct", true}, {"member_ids", QJsonArray{cara->party->userId}}})
                         .payload.value("conversation_id")
                         .toString();
        ASSERT_FALSE(caraChatId.isEmpty());
    }
};

// Calls away from the conversation ann looks at, the channel "Совет". Bob rings her from their
// direct chat: the ringing strip shows where she is and answers there. Her call then follows her
// to the channel, where its strip leads back to the call's page. Cara rings meanwhile: the waiting
// call's strip shows above hers and its "Принять" takes ann from bob's call into cara's.
TEST_F(ThreeMemberCallViewsTest, CallsElsewhereShowOnTheStripsAndLeadBackToTheCall) {
    Navigator &navigator = app.locator.get<Navigator>();
    RtcProvider &annsCalls = app.locator.get<RtcProvider>();
    const QString bobId = bob->party->userId;
    ASSERT_TRUE(eventually([&] {
        return annsCalls.isKnownConversation(caraChatId) && window->find("conversation_" + privateChatId) != nullptr &&
               window->find("direct_" + directChatId) != nullptr && window->find("direct_" + caraChatId) != nullptr;
    })) << "ann's list shows the channel and both direct chats";
    window->click(window->find("conversation_" + privateChatId));
    ASSERT_EQ(app.locator.get<ConversationsProvider>().selectedConversationId(), privateChatId);

    Pending<bool> bobCalls(bob->holder->startCall(directChatId, std::nullopt, QStringLiteral("ann"), spaceId));
    ASSERT_TRUE(eventually([&] { return window->isShown("callBannerAccept"); })) << "bob's call rings on the channel's page";
    EXPECT_EQ(window->property("callBannerText", "text").toString(), "bob звонит...");
    EXPECT_TRUE(window->isShown("callBannerDecline"));
    EXPECT_EQ(app.locator.get<ConversationsProvider>().selectedConversationId(), privateChatId) << "the ringing moves ann nowhere";
    reviewAtBothWidths("incoming_call_strip_elsewhere");

    window->click("callBannerAccept");
    ASSERT_TRUE(eventually([&] {
        return annsCalls.state().status == RtcCallStatus::active && annsCalls.state().conversationId == directChatId &&
               bob->holder->participants().size() == 2;
    })) << "ann answers bob's call; her call is " << int(annsCalls.state().status);
    app.clock.advance(RtcProvider::kBeforeFinalProducerSync);
    window->settle();
    if (navigator.currentPage() == "RtcCallScreen") {
        window->click("callChatButton");
        ASSERT_TRUE(eventually([&] { return navigator.pageNames() == QStringList{"/main"}; }));
    }

    // In the channel her own call's strip stays with her and leads back to the call's page.
    window->click(window->find("conversation_" + privateChatId));
    ASSERT_EQ(app.locator.get<ConversationsProvider>().selectedConversationId(), privateChatId);
    ASSERT_TRUE(eventually([&] { return window->isShown("callBannerOpen"); })) << "the strip follows her call";
    const QString running = window->property("callBannerText", "text").toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^bob • \\d\\d:\\d\\d$")).match(running).hasMatch()) << running.toStdString();
    EXPECT_TRUE(window->isShown("callBannerHangUp"));
    reviewAtBothWidths("own_call_strip_elsewhere");
    window->click("callBannerOpen");
    ASSERT_TRUE(eventually([&] { return navigator.currentPage() == "RtcCallScreen"; })) << "the strip opens the call's page";
    QStringList both{annId, bobId};
    both.sort();
    ASSERT_TRUE(eventually([&] { return tilesOf(*window, "callGrid") == both; }))
        << "ann sees " << tilesOf(*window, "callGrid").join(',').toStdString();
    window->click("callChatButton");
    ASSERT_TRUE(eventually([&] { return navigator.pageNames() == QStringList{"/main"}; }));
    EXPECT_EQ(annsCalls.state().status, RtcCallStatus::active) << "stepping aside keeps the call";

    // Cara rings while ann is in bob's call, looking at the channel.
    window->click(window->find("conversation_" + privateChatId));
    Pending<bool> caraCalls(cara->holder->startCall(caraChatId, std::nullopt, QStringLiteral("ann"), spaceId));
    ASSERT_TRUE(eventually([&] { return window->isShown("pendingCallAccept"); })) << "the waiting call's strip shows";
    EXPECT_EQ(window->property("pendingCallText", "text").toString(), "cara звонит...");
    EXPECT_TRUE(window->isShown("pendingCallDecline"));
    EXPECT_TRUE(window->isShown("callBannerOpen")) << "her own call's strip stays beneath";
    reviewAtBothWidths("pending_call_strip");

    window->click("pendingCallAccept");
    ASSERT_TRUE(eventually([&] {
        return annsCalls.state().status == RtcCallStatus::active && annsCalls.state().conversationId == caraChatId &&
               cara->status() == RtcCallStatus::active && cara->holder->participants().size() == 2;
    })) << "ann is in cara's call; her call is " << int(annsCalls.state().status);
    EXPECT_FALSE(window->isShown("pendingCallBanner"));
    EXPECT_TRUE(eventually([&] { return bob->status() != RtcCallStatus::active; })) << "ann's leaving ended bob's call";
    // Wherever the accept left her, cara's call is one click away.
    if (navigator.currentPage() != "RtcCallScreen") {
        ASSERT_TRUE(eventually([&] { return window->isShown("callBannerOpen"); }));
        window->click("callBannerOpen");
    }
    QStringList withCara{annId, cara->party->userId};
    withCara.sort();
    ASSERT_TRUE(eventually([&] { return navigator.currentPage() == "RtcCallScreen" && tilesOf(*window, "callGrid") == withCara; }))
        << "ann sees " << tilesOf(*window, "callGrid").join(',').toStdString();
    window->resize(QSize(1280, 800));
    window->saveForReview("pending_call_accepted");

    window->click("callControl_hangUp");
    ASSERT_TRUE(eventually([&] { return navigator.pageNames() == QStringList{"/main"}; }));
    EXPECT_TRUE(eventually([&] { return caraCalls.done() && cara->status() != RtcCallStatus::active; }));
    runTask(bob->holder->leaveCall(), 20000);
}

// Bob starts a call in the channel "Совет" from a client of another platform (a phone, say):
// ann's strip above that channel's messages offers to join it, and only there. Her click on
// "Присоединиться" takes her into the running room beside bob; when the room ends, the strip goes.
TEST_F(CallViewsTest, ACallSomeoneStartsInAChannelIsJoinedFromItsStrip) {
    Navigator &navigator = app.locator.get<Navigator>();
    RtcProvider &annsCalls = app.locator.get<RtcProvider>();
    ConversationsProvider &conversations = app.locator.get<ConversationsProvider>();
    const QString bobId = bob->party->userId;
    ASSERT_TRUE(eventually([&] {
        return window->find("conversation_" + privateChatId) != nullptr && window->find("direct_" + directChatId) != nullptr;
    }));
    window->click(window->find("conversation_" + privateChatId));
    ASSERT_EQ(conversations.selectedConversationId(), privateChatId);
    EXPECT_FALSE(window->isShown("callBanner")) << "no call runs in the channel yet";

    // This client has no page that starts a call in a text channel; bob's holder joining the
    // channel's conversation stands in for the other platform's client that does.
    Pending<bool> bobStarts(bob->holder->joinVoiceChannel(privateChatId));
    ASSERT_TRUE(eventually([&] { return bob->status() == RtcCallStatus::active && window->isShown("callBannerJoin"); }))
        << "the channel's strip offers bob's call";
    EXPECT_EQ(window->property("callBannerText", "text").toString(), "bob в звонке");
    EXPECT_EQ(window->property("callBannerJoin", "text").toString(), "Присоединиться");
    EXPECT_EQ(annsCalls.state().status, RtcCallStatus::idle) << "a call in a channel rings nobody";
    EXPECT_FALSE(window->isShown("callBannerAccept"));
    reviewAtBothWidths("joinable_call_strip");

    // Elsewhere there is no strip; back in the channel it is there again.
    window->click(window->find("direct_" + directChatId));
    ASSERT_EQ(conversations.selectedConversationId(), directChatId);
    EXPECT_FALSE(window->isShown("callBanner")) << "the strip belongs to the channel of the call";
    window->click(window->find("conversation_" + privateChatId));
    ASSERT_TRUE(eventually([&] { return window->isShown("callBannerJoin"); })) << "the strip shows when ann comes back";
    EXPECT_EQ(window->property("callBannerText", "text").toString(), "bob в звонке");

    window->resize(QSize(1280, 800));
    window->click("callBannerJoin");
    ASSERT_TRUE(eventually([&] {
        return annsCalls.state().status == RtcCallStatus::active && annsCalls.state().conversationId == privateChatId &&
               bob->holder->participants().size() == 2;
    })) << "ann joins bob's room; her call is " << int(annsCalls.state().status);
    app.clock.advance(RtcProvider::kBeforeFinalProducerSync);
    window->settle();
    ASSERT_TRUE(eventually([&] { return window->isShown("callBannerOpen"); })) << "the strip now shows her own call";
    EXPECT_FALSE(window->isShown("callBannerJoin"));
    window->click("callBannerOpen");
    QStringList both{annId, bobId};
    both.sort();
    ASSERT_TRUE(eventually([&] {
        return navigator.currentPage() == "RtcCallScreen" && tilesOf(*window, "callGrid") == both && tilesOf(*bobsGrid).size() == 2;
    })) << "ann sees " << tilesOf(*window, "callGrid").join(',').toStdString() << ", bob sees " << tilesOf(*bobsGrid).size();

    // Ann steps out; bob's call still runs, so the strip offers it again.
    window->click("callControl_hangUp");
    ASSERT_TRUE(eventually([&] { return navigator.pageNames() == QStringList{"/main"}; }));
    ASSERT_TRUE(eventually([&] { return annsCalls.state().status == RtcCallStatus::idle && window->isShown("callBannerJoin"); }))
        << "bob is still in the channel's call";

    // Bob, the last one in, leaves: the room ends and the strip goes.
    runTask(bob->holder->leaveCall(), 20000);
    EXPECT_TRUE(eventually([&] { return bobStarts.done(); }));
    EXPECT_TRUE(eventually([&] { return !annsCalls.activeRoomForConversation(privateChatId) && !window->isShown("callBanner"); }))
        << "the ended room is no longer offered";
}

// Ann's connection drops three times while "Совет" is open. The strip shows, after each return
// and the voice snapshot of her space that follows it, what the service holds then: bob's call
// that runs on, no strip for the call he ended while she was away (its end notice went nowhere),
// and the call he started while she was away. His call in a channel of another space, which her
// space's snapshot does not list, stays known all along.
TEST_F(CallViewsTest, AChannelsStripAfterAnOutageShowsTheCallsThatRunThen) {
    RtcProvider &annsCalls = app.locator.get<RtcProvider>();
    ConnectionManager &manager = app.locator.get<ConnectionManager>();
    ASSERT_TRUE(eventually([&] { return window->find("conversation_" + privateChatId) != nullptr; }));
    window->click(window->find("conversation_" + privateChatId));
    RtcRepositoryImpl &bobsVoice = *bob->party->voice;
    const auto bobStartsACall = [&](const QString &conversationId) {
        const QString room = runTask(bobsVoice.createRoom(conversationId), 20000).value("room_id").toString();
        EXPECT_FALSE(room.isEmpty());
        return room;
    };
    const QString otherSpacesChannel = service.stores()
                                           .get<devservice::ConversationStore>()
                                           .create(annId, {{"space_id", shareASpace(annId, {bob->party->userId}, "Другая")},
                                                           {"name", "Дальний"},
                                                           {"is_public", false},
                                                           {"member_ids", QJsonArray{bob->party->userId}}})
                                           .payload.value("conversation_id")
                                           .toString();
    const QString otherSpacesRoom = bobStartsACall(otherSpacesChannel);
    const auto otherSpacesRoomKnown = [&] {
        const std::optional<ActiveRoomInfo> known = annsCalls.activeRoomForConversation(otherSpacesChannel);
        return known && known->roomId == otherSpacesRoom;
    };
    ASSERT_TRUE(eventually(otherSpacesRoomKnown));
    const auto outage = [&](const std::function<void()> &meanwhile) {
        service.startOutage(annId);
        ASSERT_TRUE(spinUntil([&] { return manager.phase() != ConnectionPhase::connected; }));
        meanwhile();
        app.letTimePass(4s);
        service.endOutage();
        ASSERT_TRUE(app.advanceUntil([&] { return manager.phase() == ConnectionPhase::connected; }, 120s));
        // The snapshot is asked for after a random pause below 5 s.
        app.letTimePass(Millis(SyncVoiceStateUseCase::kJitterBoundMs) + 1s);
    };
    const auto offers = [&](const QString &room) {
        return eventually([&] {
            const std::optional<ActiveRoomInfo> offered = annsCalls.activeRoomForConversation(privateChatId);
            return offered && offered->roomId == room && window->isShown("callBannerJoin");
        });
    };

    QString room = bobStartsACall(privateChatId);
    ASSERT_TRUE(offers(room)) << "the strip offers bob's call";

    outage([] {});
    EXPECT_TRUE(offers(room)) << "the call that runs on is still offered";
    EXPECT_EQ(window->property("callBannerText", "text").toString(), "bob в звонке");
    EXPECT_TRUE(otherSpacesRoomKnown()) << "a call of another space, which the snapshot does not list, runs on";

    outage([&] { EXPECT_TRUE(runTask(bobsVoice.leaveRoom(room), 20000).value("room_ended").toBool()); });
    EXPECT_TRUE(eventually([&] { return !annsCalls.activeRoomForConversation(privateChatId) && !window->isShown("callBanner"); }))
        << "the call bob ended meanwhile is no longer offered";
    // The pictures once the connection's strip has faded out.
    const auto connectionStripGone = [&] {
        return !window->isShown("connection_banner_reconnecting") && !window->isShown("connection_banner_ok");
    };
    EXPECT_TRUE(eventually(connectionStripGone));
    window->saveForReview("channel_strip_gone_after_outage");

    outage([&] { room = bobStartsACall(privateChatId); });
    EXPECT_TRUE(offers(room)) << "the call bob started meanwhile is offered";
    EXPECT_TRUE(eventually(connectionStripGone));
    window->saveForReview("channel_strip_offered_after_outage");
    EXPECT_TRUE(otherSpacesRoomKnown());
    runTask(bobsVoice.leaveRoom(room), 20000);
    runTask(bobsVoice.leaveRoom(otherSpacesRoom), 20000);
    EXPECT_TRUE(eventually([&] { return !window->isShown("callBanner") && !annsCalls.activeRoomForConversation(otherSpacesChannel); }));
}

// Bob opens the voice channel nobody is in: the channel's members learn that its room runs, and
// nobody's client rings, for nobody called them.
TEST_F(CallViewsTest, SomeoneEnteringAnEmptyVoiceChannelRingsNobody) {
    RtcProvider &annsCalls = app.locator.get<RtcProvider>();
    window->click(window->find("conversation_" + privateChatId));
    Pending<bool> bobJoins(bob->holder->joinVoiceChannel(channelId));
    ASSERT_TRUE(eventually([&] { return bob->status() == RtcCallStatus::active && annsCalls.activeRooms().contains(channelId); }))
        << "ann's client learns of the channel's room";
    app.clock.advance(RtcProvider::kBeforeFinalProducerSync);
    window->settle();
    EXPECT_EQ(annsCalls.state().status, RtcCallStatus::idle);
    EXPECT_TRUE(annsCalls.activeRoomForConversation(channelId).has_value()) << "the room is one to join, not a call to answer";
    EXPECT_FALSE(window->isShown("callBannerAccept"));
    EXPECT_FALSE(window->isShown("pendingCallBanner"));
    runTask(bob->holder->leaveCall(), 20000);
    EXPECT_TRUE(eventually([&] { return bobJoins.done(); }));
}

// A direct chat opened with someone for the first time exists only on ann's side until its first
// message: her call from its header goes to that person, who rings.
TEST_F(CallViewsTest, ACallFromADirectChatNotYetCreatedRingsThePerson) {
    std::unique_ptr<CallingMember> cara = newCallingMember(*this, "cara", 880.0);
    service.stores().get<devservice::SpaceStore>().join(spaceId, cara->party->userId);
    auto &conversations = app.locator.get<ConversationsProvider>();
    runTask(conversations.openDirectChatFromMember(QString(), cara->party->userId, QStringLiteral("cara"), spaceId));
    ASSERT_TRUE(conversations.selectedConversationId().startsWith(DirectChat::kPendingPrefix));
    window->settle();

    window->click("startCallButton");
    EXPECT_TRUE(eventually([&] { return cara->status() == RtcCallStatus::incoming; })) << "cara's client rings";

    // The call opens the pair's direct chat, so both find it among their chats.
    QStringList withCara;
    for (const QJsonValue chat :
         service.stores().get<devservice::ConversationStore>().directList(annId, {{"space_id", spaceId}}).payload.value("chats").toArray())
        if (chat["companion"]["id"].toString() == cara->party->userId) withCara << chat["id"].toString();
    ASSERT_EQ(withCara.size(), 1) << "the call made the pair's direct chat";
    const QString chatId = withCara.first();
    EXPECT_EQ(cara->holder->state().conversationId.value_or(QString()), chatId) << "cara is called in it";
    EXPECT_TRUE(eventually([&] {
        const QList<DirectChat> &own = conversations.directChats();
        return std::any_of(own.begin(), own.end(), [&](const DirectChat &chat) { return chat.id == chatId; });
    })) << "ann's list holds the new chat";

    runTask(app.locator.get<RtcProvider>().leaveCall(), 20000);
    EXPECT_TRUE(eventually([&] { return cara->status() != RtcCallStatus::incoming; })) << "the ringing stops";
    runTask(cara->holder->clearState(), 20000);
}

// Ann turns her camera on in the channel: bob's tile of her draws her test picture (a ball over a
// known colour) through the SFU, her own tile shows her preview; camera off, bob's tile goes back
// to the avatar.
TEST_F(CallViewsTest, TheCameraPictureFillsTheTileAndTheAvatarReturnsWhenItIsOff) {
    std::optional<Pending<bool>> bobJoins;
    bothInTheChannel(bobJoins);
    if (::testing::Test::HasFatalFailure()) return;

    const QColor pictureColour = QColor::fromRgb(composedTestMedia().testPictureRgb);
    const auto pictureShare = [&](QmlHarness &view, const QString &userId) { return colourShare(view, userId, pictureColour); };
    EXPECT_LT(pictureShare(*bobsGrid, annId), 0.05) << "the avatar before the camera";
    // Ann's test tone plays all along: bob's tile of her glows.
    EXPECT_TRUE(eventually([&] {
        QList<QQuickItem *> tiles;
        collectNamed(bobsGrid->root(), QStringLiteral("tile_") + annId, tiles);
        bobsGrid->settle();
        return !tiles.isEmpty() && tiles.first()->property("glowOpacity").toDouble() > 0.1;
    })) << "the speaking ring follows the tone";

    window->click("callControl_camera");
    ASSERT_TRUE(eventually([&] { return pictureShare(*bobsGrid, annId) > 0.5; }))
        << "bob's tile of ann draws her picture: " << pictureShare(*bobsGrid, annId);
    EXPECT_TRUE(eventually([&] { return pictureShare(*window, annId) > 0.5; }))
        << "ann's own tile shows her preview: " << pictureShare(*window, annId);
    auto *annsView = qobject_cast<RtcStreamRenderer *>(bobsGrid->find("video_" + annId));
    ASSERT_NE(annsView, nullptr);
    const qint64 drawn = annsView->framesDrawn();
    EXPECT_TRUE(eventually([&] {
        bobsGrid->settle();
        return annsView->framesDrawn() > drawn + 5;
    })) << "new pictures keep coming";
    bobsGrid->saveForReview("camera_tile_bob");
    window->saveForReview("camera_tile_ann");

    // With the camera on, its effects: the background dialog.
    window->click("callControl_effects");
    ASSERT_TRUE(window->isShown("videoEffectsDialog"));
    window->saveForReview("video_effects_dialog");
    QTest::mouseClick(window->window(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    window->settle();
    EXPECT_FALSE(window->isShown("videoEffectsDialog")) << "a click outside closes it";

    window->click("callControl_camera");
    ASSERT_TRUE(eventually([&] { return pictureShare(*bobsGrid, annId) < 0.05; }))
        << "camera off: bob's tile of ann shows the avatar: " << pictureShare(*bobsGrid, annId);
    EXPECT_FALSE(bobsGrid->isShown("video_" + annId));

    runTask(bob->holder->leaveCall(), 20000);
    EXPECT_TRUE(eventually([&] { return bobJoins->done(); }));
}

// Ann switches her camera during the call: her one camera producer goes on with the other
// camera's pictures, so bob's tile of her turns to the second test picture on the consumer he had.
TEST_F(CallViewsTest, SwitchingTheCameraKeepsTheProducerAndSendsTheOtherPicture) {
    std::optional<Pending<bool>> bobJoins;
    bothInTheChannel(bobJoins);
    if (::testing::Test::HasFatalFailure()) return;
    const QColor first = QColor::fromRgb(composedTestMedia().testPictureRgb);
    const QColor second = QColor::fromRgb(composedTestMedia().secondTestPictureRgb);
    window->click("callControl_camera");
    ASSERT_TRUE(eventually([&] { return colourShare(*bobsGrid, annId, first) > 0.5; })) << "bob sees ann's first camera";
    RtcMediaService &annsMedia = app.locator.get<RtcProvider>().media();
    const std::optional<QString> producer = annsMedia.videoProducerId();
    ASSERT_TRUE(producer.has_value());
    ASSERT_TRUE(bob->holder->media().remoteStreams().contains(*producer));
    const MediaStreamPtr bobsStream = bob->holder->media().remoteStreams().value(*producer);
    const qsizetype bobsConsumers = bob->holder->media().remoteStreams().size();

    for (const QColor &now : {second, first}) {
        SCOPED_TRACE(now.name().toStdString());
        const QColor before = now == second ? first : second;
        window->click("callControl_switchCamera");
        EXPECT_TRUE(eventually([&] { return colourShare(*bobsGrid, annId, now) > 0.5 && colourShare(*bobsGrid, annId, before) < 0.05; }))
            << "bob's tile of ann: " << colourShare(*bobsGrid, annId, now) << " of the new picture, "
            << colourShare(*bobsGrid, annId, before) << " of the old";
        EXPECT_TRUE(eventually([&] { return colourShare(*window, annId, now) > 0.5; })) << "ann's own tile shows the new camera";
        EXPECT_EQ(annsMedia.videoProducerId(), producer) << "the switch made a new producer";
        EXPECT_EQ(bob->holder->media().remoteStreams().value(*producer), bobsStream) << "bob consumes ann's camera anew";
        EXPECT_EQ(bob->holder->media().remoteStreams().size(), bobsConsumers);
        if (now == second) bobsGrid->saveForReview("switched_camera_tile_bob");
    }

    runTask(bob->holder->leaveCall(), 20000);
    EXPECT_TRUE(eventually([&] { return bobJoins->done(); }));
}

// Ann's client plays its call sounds itself, as the program does: the ringtone of bob's call rings
// on her own player, moves to the output she picks while it rings, and stops when she answers;
// no sound request finds the channel unserved.
struct CallViewsWithOwnSoundsTest : CallViewsTest {
    CallViewsWithOwnSoundsTest() {
        // No stand-in: the composition serves the channel with its own player.
        MethodChannel(CallSoundService::channelName()).setMethodCallHandler({});
        soundPlayers = std::make_shared<WatchedSoundPlayers>();
    }
};

TEST_F(CallViewsWithOwnSoundsTest, TheRingtonePlaysAtThePickedOutputAndNoSoundGoesUnserved) {
    LogCapture log;
    RtcProvider &annsCalls = app.locator.get<RtcProvider>();
    ASSERT_TRUE(app.locator.isRegistered<CallSoundPlayer>()) << "the program's own player serves the call sounds";
    CallSoundPlayer &annsSounds = app.locator.get<CallSoundPlayer>();
    ASSERT_TRUE(eventually([&] { return annsCalls.isKnownConversation(directChatId); }));
    app.locator.get<ConversationsProvider>().selectConversation(directChatId);
    window->settle();

    Pending<bool> bobCalls(bob->holder->startCall(directChatId, std::nullopt, QStringLiteral("ann")));
    ASSERT_TRUE(eventually([&] { return window->isShown("callBannerAccept") && annsSounds.isPlaying("ringtone"); }))
        << "ann's strip rings, and so does her ringtone";
    EXPECT_TRUE(soundPlayers->opened.contains("auto call.wav")) << soundPlayers->opened.join(", ").toStdString();

    // The speaker row of the device picker asks for this.
    annsCalls.requestSetAudioOutputDevice(QStringLiteral("headset-1"));
    EXPECT_TRUE(eventually([&] { return soundPlayers->opened.contains("headset-1 call.wav") && annsSounds.isPlaying("ringtone"); }))
        << "the ringtone did not move: " << soundPlayers->opened.join(", ").toStdString();

    window->click("callBannerAccept");
    ASSERT_TRUE(eventually([&] { return annsCalls.state().status == RtcCallStatus::active; }));
    EXPECT_TRUE(eventually([&] { return !annsSounds.isPlaying("ringtone"); })) << "the answered call still rings";
    app.clock.advance(RtcProvider::kBeforeFinalProducerSync);
    window->settle();

    runTask(bob->holder->leaveCall(), 20000);
    app.clock.advance(RtcProvider::kClearAfterRoomEnded);
    ASSERT_TRUE(eventually([&] { return annsCalls.state().status == RtcCallStatus::idle; }));
    EXPECT_TRUE(eventually([&] { return bobCalls.done(); }));
    EXPECT_FALSE(log.contains("missing_plugin")) << log.joined().toStdString();
    EXPECT_FALSE(log.contains("FAILED")) << log.joined().toStdString();
    EXPECT_FALSE(log.contains("cannot play")) << log.joined().toStdString();
}

// Ann shares a window of a private X server from her controls: the picker lists it, she picks it
// and shares; bob's share view draws the window's colour through the SFU with her name in the
// caption, and her own page shows her share. Stopping from the same button ends it on both sides.
TEST_F(CallViewsTest, AWindowPickedFromTheControlsIsSharedToTheOtherMemberAndStopEndsIt) {
    PrivateDesktop desktop;
    QString why;
    if (!desktop.start(&why)) GTEST_SKIP() << why.toStdString();
    // The capture and the source list read the server DISPLAY names; the views stay offscreen.
    const QByteArray previousDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", desktop.display().toLocal8Bit());
    const auto restoreDisplay = qScopeGuard([&previousDisplay] {
        if (previousDisplay.isEmpty()) qunsetenv("DISPLAY");
        else qputenv("DISPLAY", previousDisplay);
    });

    // A share left running by a failed check ends before the X server it captures goes.
    const auto endShare = qScopeGuard([this] { runTask(app.locator.get<RtcProvider>().stopScreenShare(), 20000); });
    QQuickItem *row = window->find("voice_" + channelId);
    ASSERT_NE(row, nullptr);
    window->click(row);
    ASSERT_TRUE(eventually([&] { return window->isShown("voiceChannelGrid"); })) << "ann is connected on the channel's page";
    Pending<bool> bobJoins(bob->holder->joinVoiceChannel(channelId));
    ASSERT_TRUE(eventually([&] { return tilesOf(*bobsGrid).size() == 2 && tilesOf(*window, "voiceChannelGrid").size() == 2; }));

    QmlHarness bobsStage;
    ASSERT_NE(bobsStage.load("presentation/widgets/calls/ScreenShareLayout.qml",
                             {{"provider", QVariant::fromValue(bob->holder.get())}}, QSize(900, 500)),
              nullptr)
        << bobsStage.errors().toStdString();
    auto *bobsShares = qobject_cast<ScreenShareLayoutModel *>(bobsStage.root()->property("model").value<QObject *>());
    ASSERT_NE(bobsShares, nullptr);
    EXPECT_EQ(bobsShares->count(), 0);

    // The share of the share view's pixels near the window's colour, as the stage shows them.
    const QColor windowColour = QColor::fromRgb(PrivateDesktop::kWindowRgb);
    const auto windowShare = [&](QmlHarness &view, const QString &name) {
        QQuickItem *area = view.find(name);
        return area && area->isVisible() ? colourShare(view, area, windowColour) : 0.0;
    };

    window->click("callControl_screenShare");
    const QString tileName = QStringLiteral("screenSource_") + desktop.windowSourceId();
    ASSERT_TRUE(eventually([&] { return window->isShown("screenSourcePicker"); })) << "the button opens the picker";
    window->click("screenSourceTab_windows");
    ASSERT_TRUE(eventually([&] { return window->isShown(tileName); })) << "the picker lists the window";
    EXPECT_FALSE(window->property("screenSourceShare", "enabled").toBool()) << "nothing to share before a choice";
    window->saveForReview("screen_source_picker");
    window->click(tileName);
    ASSERT_TRUE(eventually([&] { return window->property("screenSourceShare", "enabled").toBool(); }));
    window->click("screenSourceShare");

    ASSERT_TRUE(eventually([&] { return app.locator.get<RtcProvider>().isScreenSharing(); }))
        << "ann shares: " << app.locator.get<RtcProvider>().state().error.value_or(QString()).toStdString();
    EXPECT_FALSE(window->isShown("screenSourcePicker"));
    ASSERT_TRUE(eventually([&] { return bobsShares->count() == 1 && windowShare(bobsStage, "screenShareView") > 0.4; }))
        << "bob sees ann's window: " << windowShare(bobsStage, "screenShareView");
    EXPECT_TRUE(bobsShares->caption().endsWith(QStringLiteral(" демонстрирует экран"))) << bobsShares->caption().toStdString();
    EXPECT_FALSE(bobsShares->isLocal());
    EXPECT_TRUE(eventually([&] { return window->isShown("voiceChannelGridShares") && !window->isShown("voiceChannelGrid"); }))
        << "ann's page shows her share in place of the grid";
    EXPECT_EQ(window->property("screenShareCaption", "text").toString(), QStringLiteral("Вы демонстрируете экран"));
    bobsStage.saveForReview("screen_share_bob");
    window->saveForReview("screen_share_ann");

    // The share's full-screen button puts it alone on a page of its own; its controls go 3 s after
    // the pointer last moved and come back with a movement; the exit button leaves for the channel.
    // (`eventually` moves the clock while it waits, so the controls are timed from a movement.)
    Navigator &navigator = app.locator.get<Navigator>();
    window->click("screenShareFullscreen");
    ASSERT_TRUE(eventually([&] { return navigator.currentPage() == "ScreenShareFullscreenView"; }));
    EXPECT_EQ(window->property("fullscreenShareCaption", "text").toString(), QStringLiteral("Вы демонстрируете экран"));
    EXPECT_TRUE(eventually([&] { return windowShare(*window, "fullscreenSharePicture") > 0.4; }))
        << "the page shows the shared window: " << windowShare(*window, "fullscreenSharePicture");
    QTest::mouseMove(window->window(), QPoint(200, 200));
    window->settle();
    EXPECT_TRUE(window->isShown("exitFullscreen") && window->isShown("fullscreenShareCaption"));
    window->saveForReview("screen_share_fullscreen");
    app.clock.advance(2900ms);
    window->settle();
    EXPECT_TRUE(window->isShown("exitFullscreen")) << "the controls went before 3 s";
    app.clock.advance(200ms);
    window->settle();
    EXPECT_FALSE(window->isShown("exitFullscreen") || window->isShown("fullscreenShareCaption")) << "the controls stay";
    window->settle();
    EXPECT_FALSE(window->isShown("exitFullscreen")) << "a redraw under the resting pointer counted as a movement";
    QTest::mouseMove(window->window(), QPoint(220, 210));
    window->settle();
    EXPECT_TRUE(window->isShown("exitFullscreen")) << "a pointer movement does not bring the controls back";
    window->click("exitFullscreen");
    ASSERT_TRUE(eventually([&] { return navigator.currentPage() == "VoiceChannelScreen"; })) << navigator.currentPage().toStdString();
    EXPECT_TRUE(app.locator.get<RtcProvider>().isScreenSharing()) << "leaving the page keeps the share";

    window->click("callControl_screenShare");
    ASSERT_TRUE(eventually([&] { return !app.locator.get<RtcProvider>().isScreenSharing() && bobsShares->count() == 0; }))
        << "the stop ends the share on both sides";
    EXPECT_TRUE(eventually([&] { return window->isShown("voiceChannelGrid"); })) << "ann's grid returns";
    EXPECT_FALSE(app.locator.get<RtcProvider>().media().screenShareStream()) << "the capture is released";

    runTask(bob->holder->leaveCall(), 20000);
    EXPECT_TRUE(eventually([&] { return bobJoins.done(); }));
}

} // namespace
