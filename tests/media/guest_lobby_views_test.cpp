// Call guests as a moderator meets them: at the application's window (the standard modules, the
// real pages, media on GStreamer's test sources) in a voice channel on the devservice with the real
// SFU, the moderator makes an invite link on the sheet and copies it; guests without an account
// (a test client each) open the link and wait in the lobby; the lobby sheet shows them, admit lets
// one into the room and reject refuses another. The invite token and the join address never reach
// the log. An admitted guest is among the members of a private channel, marked as a guest, and
// opens as a guest's card or panel, never as a member profile.
#include "../integration/composed_app.h"
#include "../support/guest_test_client.h"
#include "../support/log_capture.h"
#include "calling_member.h"

#include "data/infrastructure/media/gst/gst_call_media.h"
#include "domain/entities/appearance_settings.h"
#include "presentation/providers/auth_provider.h"
#include "domain/repositories/rtc_repository.h"
#include "presentation/navigation/navigator.h"
#include "presentation/providers/calls/guest_lobby_provider.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "theme/app_theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct GuestLobbyViewsTest : CallMediaFixture {
    ComposedApp app;
    std::unique_ptr<QmlHarness> window;
    QString channelId;
    QString privateChannelId;  // only its members see it: its member list is shown

    GuestLobbyViewsTest() {
        MethodChannel(CallSoundService::channelName()).setMethodCallHandler([](const MethodCall &) { return MethodResult::success(); });
    }
    ~GuestLobbyViewsTest() override {
        window.reset();
        app.endApp();
        MethodChannel(CallSoundService::channelName()).setMethodCallHandler({});
    }

    void SetUp() override {
        app.locator.reset();
        const QString annId = newVerifiedUser(service, "ann").id;
        const QString spaceId = shareASpace(annId, {});
        channelId = newVoiceChannel(annId, spaceId, "Эфир");
        ASSERT_FALSE(channelId.isEmpty());
        privateChannelId = newVoiceChannel(annId, spaceId, "Закрытый эфир", false);
        ASSERT_FALSE(privateChannelId.isEmpty());
        ApiConfig appConfig;
        appConfig.wsUrl = config.wsUrl;
        // Every frame goes to the log, as a developer's build writes them.
        appConfig.logger = std::make_shared<ApiLogger>(LogLevel::debug);
        setupDependencies(
            app.locator, appConfig,
            [this](ServiceLocator &l, const ApiConfig &c) {
                app.registerCore(l, c);
                l.registerSingleton<CallMediaEngine>(
                    std::shared_ptr<CallMediaEngine>(createGstCallMedia(composedTestMedia(), quiet, realClock)));
            },
            standardAreaModules());
        runTask(app.locator.get<SeqTracker>().init());
        ASSERT_TRUE(spinUntil([&] { return app.locator.get<AuthProvider>().state() == AuthState::unauthenticated; }));
        runTask(app.locator.get<AuthProvider>().login("ann@example.org", "password1"));
        ASSERT_EQ(app.locator.get<AuthProvider>().state(), AuthState::authenticated);
        ASSERT_TRUE(app.showApplicationPages(window)) << window->errors().toStdString();
        ASSERT_TRUE(spinUntil([&] {
            window->settle();
            return !app.locator.get<ConversationsProvider>().voiceChannels().isEmpty();
        }));
    }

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

    QQuickItem *shown(const QString &objectName) const { return QmlHarness::shownIn(window->root()->window()->contentItem(), objectName); }

    void review(const QString &name) { app.reviewInBothThemes(*window, name); }
};

TEST_F(GuestLobbyViewsTest, AModeratorInvitesByLinkAndDecidesOnTheGuestsInTheLobby) {
    LogCapture log;
    window->click(window->find("voice_" + channelId));
    ASSERT_TRUE(eventually([&] { return window->isShown("voiceChannelGrid"); })) << "ann is in the channel's call";
    ASSERT_TRUE(eventually([&] { return window->isShown("guestInviteButton"); })) << "the owner may moderate";

    // The link, made on the sheet and copied bare.
    window->click("guestInviteButton");
    ASSERT_TRUE(eventually([&] { return window->isShown("guestInviteForm"); }));
    EXPECT_EQ(window->property("guestInviteSummary", "text").toString(), "30 дн. · без лимита");
    ASSERT_TRUE(window->typeInto("guestInviteLabel", "Собеседование"));
    window->click("guestInviteCreate");
    ASSERT_TRUE(eventually([&] { return window->isShown("guestInviteCreated"); })) << window->property("guestInviteError", "message").toString().toStdString();
    const QString joinUrl = window->property("guestInviteCreatedUrl", "text").toString();
    ASSERT_TRUE(joinUrl.startsWith(service.httpUrl("/guest/join/").toString())) << joinUrl.toStdString();
    window->click("guestInviteCopyRaw");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), joinUrl);
    window->click("guestInviteCopy");
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("Перейдите по ссылке: " + joinUrl));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("Собеседование\n"));
    ASSERT_TRUE(eventually([&] { return window->isShown("guestInviteLinks"); }));
    review("guest-invite-sheet");
    window->click("guestInviteClose");

    // Two guests ask to join; the lobby's door counts them.
    GuestTestClient first(service.wsUrl(), "Анна Гостева");
    GuestTestClient second(service.wsUrl(), "Борис");
    first.open(QUrl(joinUrl));
    ASSERT_TRUE(eventually([&] { return first.guestId().has_value(); })) << first.joinError().value_or("").toStdString();
    second.open(QUrl(joinUrl));
    ASSERT_TRUE(eventually([&] { return second.guestId().has_value(); })) << second.joinError().value_or("").toStdString();
    ASSERT_TRUE(eventually([&] { return window->isShown("guestLobbyBadge"); }));

    window->click("guestLobbyButton");
    ASSERT_TRUE(eventually([&] {
        return window->isShown("guestCard_" + *first.guestId()) && window->isShown("guestCard_" + *second.guestId());
    }));
    EXPECT_EQ(window->property("guestLobbyTitle", "text").toString(), "Ожидающие гости (2)");
    EXPECT_TRUE(window->isShown("guestAdmitAll"));
    review("guest-lobby-sheet");

    // Admit lets the first into the room; reject refuses the second.
    window->click(window->find("guestCard_" + *first.guestId())->findChild<QQuickItem *>("guestAdmit"));
    ASSERT_TRUE(eventually([&] { return first.admitted(); }));
    ASSERT_TRUE(eventually([&] { return window->find("tile_" + *first.guestId()) != nullptr; }))
        << "the admitted guest is in the room";
    window->click(window->find("guestCard_" + *second.guestId())->findChild<QQuickItem *>("guestReject"));
    ASSERT_TRUE(eventually([&] { return second.rejected(); }));
    ASSERT_TRUE(eventually([&] { return window->isShown("guestLobbyEmpty"); }));
    EXPECT_FALSE(first.rejected());
    EXPECT_FALSE(second.admitted());

    const QString token = QUrl(joinUrl).path().section('/', -1);
    EXPECT_FALSE(log.joined().contains(token)) << "the invite token is in the log";
    EXPECT_FALSE(log.joined().contains(joinUrl)) << "the join address is in the log";
    EXPECT_TRUE(log.joined().contains("voice.invite.generate")) << "the frames were logged at all";
}

TEST_F(GuestLobbyViewsTest, AnAdmittedGuestIsAMarkedMemberOfTheChannelAndOpensAsAGuest) {
    window->click(window->find("voice_" + privateChannelId));
    ASSERT_TRUE(eventually([&] { return window->isShown("voiceChannelGrid"); })) << "ann is in the private channel's call";
    RtcProvider &calls = app.locator.get<RtcProvider>();
    const QString roomId = calls.state().roomId.value_or(QString());
    ASSERT_FALSE(roomId.isEmpty());
    const QJsonObject invite =
        runTask(app.locator.get<RtcRepository>().generateInviteLink(roomId, GuestPermissions{}, std::nullopt, 1, 60));
    GuestTestClient guest(service.wsUrl(), "Гость Эфира");
    guest.open(QUrl(invite.value("join_url").toString()));
    ASSERT_TRUE(eventually([&] { return guest.guestId().has_value(); })) << guest.joinError().value_or("").toStdString();
    const QString guestId = *guest.guestId();
    runTask(app.locator.get<GuestLobbyProvider>().admitGuest(roomId, guestId));
    ASSERT_TRUE(eventually([&] { return guest.admitted() && window->find("tile_" + guestId) != nullptr; }));

    // The channel's information, opened from its page, lists the guest with the guest's avatar.
    window->click("voiceChannelInfo");
    ASSERT_TRUE(eventually([&] { return shown("conversationInfoPagePanel") != nullptr; })) << "the information page opens";
    const QString row = "memberRow_" + guestId;
    const auto guestRow = [&] { return QmlHarness::shownIn(shown("conversationInfoPagePanel"), row); };
    ASSERT_TRUE(eventually([&] { return guestRow() != nullptr; })) << "the guest is listed";
    EXPECT_NE(QmlHarness::shownIn(guestRow(), "guestAvatar"), nullptr) << "with the guest mark";
    EXPECT_NE(QmlHarness::shownIn(shown("conversationInfoPagePanel"), "userAvatar"), nullptr) << "ann is no guest";
    review("channel-members-with-guest");

    // In the call, the guest opens as the guest's card, not as a member profile.
    window->click(guestRow());
    ASSERT_TRUE(eventually([&] { return shown("participantInfoGuestBadge") != nullptr; })) << "the guest's card opens";
    EXPECT_EQ(shown("participantInfoName")->property("text").toString(), "Гость Эфира");
    EXPECT_NE(QmlHarness::shownIn(shown("participantInfoName")->parentItem(), "guestAvatar"), nullptr) << "the card's guest form";
    EXPECT_EQ(shown("memberProfilePanel"), nullptr);
    review("guest-card-from-members");
    window->click(shown("participantInfoClose"));
    ASSERT_TRUE(eventually([&] { return shown("participantInfoName") == nullptr; }));

    // Gone from the call, the guest opens as the guest panel in the page's sheet.
    guest.close();
    ASSERT_TRUE(eventually([&] {
        return std::none_of(calls.participants().cbegin(), calls.participants().cend(),
                            [&](const RtcParticipant &p) { return p.userId == guestId; });
    })) << "the guest left the call";
    window->click(guestRow());
    ASSERT_TRUE(eventually([&] { return shown("guestProfilePanel") != nullptr; })) << "the guest panel opens";
    EXPECT_EQ(QmlHarness::shownIn(shown("guestProfilePanel"), "participantInfoName")->property("text").toString(), "Гость Эфира");
    EXPECT_EQ(QmlHarness::shownIn(shown("guestProfilePanel"), "participantInfoModeration"), nullptr) << "no moderation outside the call";
    EXPECT_EQ(shown("memberDisplayName"), nullptr) << "no member profile for a guest";
    review("guest-profile-panel");
    window->click(QmlHarness::shownIn(shown("guestProfilePanel"), "guestProfileClose"));
    EXPECT_TRUE(eventually([&] { return shown("guestProfilePanel") == nullptr; }));
}

} // namespace
