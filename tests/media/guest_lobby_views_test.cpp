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
#include "presentation/services/snack_bar_service.h"
#include "theme/app_theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Each test gets a signed-in moderator, ann, with one open and one private voice channel, and the
// application's pages in a window. Media runs on a real clock, while the application's and the
// fixture's clocks move only when eventually() advances them.
struct GuestLobbyViewsTest : CallMediaFixture {
    ComposedApp app;
    std::unique_ptr<QmlHarness> window;
    QString channelId;
    QString privateChannelId;  // only its members see it: its member list is shown

    // Every call on the call-sound channel is answered with a plain success. The handler is in
    // place before SetUp() builds the application, and the destructor clears it again.
    GuestLobbyViewsTest() {
        MethodChannel(CallSoundService::channelName()).setMethodCallHandler([](const MethodCall &) { return MethodResult::success(); });
    }
    ~GuestLobbyViewsTest() override {
        // The pages use objects the application owns, so the window goes before endApp(). Leaving
        // it to member destruction would be too late, as that runs after this body.
        window.reset();
        app.endApp();
        MethodChannel(CallSoundService::channelName()).setMethodCallHandler({});
    }

    // A failed ASSERT here ends the setup and googletest then skips the test body, so the tests
    // can rely on both channel ids, the login and the window.
    void SetUp() override {
        app.locator.reset();
        const QString annId = newVerifiedUser(service, "ann").id;
        const QString spaceId = shareASpace(annId, {});
        channelId = newVoiceChannel(annId, spaceId, "Эфир");
        ASSERT_FALSE(channelId.isEmpty());
        // The last argument makes this channel private. The second test needs that, because only a
        // private channel shows its member list.
        privateChannelId = newVoiceChannel(annId, spaceId, "Закрытый эфир", false);
        ASSERT_FALSE(privateChannelId.isEmpty());
        ApiConfig appConfig;
        appConfig.wsUrl = config.wsUrl;
        // Every frame goes to the log, as a developer's build writes them.
        appConfig.logger = std::make_shared<ApiLogger>(LogLevel::debug);
        // The callback supplies the core services and the media engine, and the standard modules
        // bring the rest, so the pages run on the real providers with only the media swapped for
        // test sources.
        setupDependencies(
            app.locator, appConfig,
            [this](ServiceLocator &l, const ApiConfig &c) {
                app.registerCore(l, c);
                l.registerSingleton<CallMediaEngine>(
                    std::shared_ptr<CallMediaEngine>(createGstCallMedia(composedTestMedia(), quiet, realClock)));
            },
            standardAreaModules());
        runTask(app.locator.get<SeqTracker>().init());
        // The provider has to settle on having no session before the login starts, otherwise the
        // two state changes could overlap.
        ASSERT_TRUE(spinUntil([&] { return app.locator.get<AuthProvider>().state() == AuthState::unauthenticated; }));
        runTask(app.locator.get<AuthProvider>().login("ann@example.org", "password1"));
        ASSERT_EQ(app.locator.get<AuthProvider>().state(), AuthState::authenticated);
        ASSERT_TRUE(app.showApplicationPages(window)) << window->errors().toStdString();
        // The pages may be up before the conversations have arrived. The tests click a channel's
        // row right away, so the setup ends only once the voice channels are known.
        ASSERT_TRUE(spinUntil([&] {
            window->settle();
            return !app.locator.get<ConversationsProvider>().voiceChannels().isEmpty();
        }));
    }

    // Waits for a condition that may depend on real work as well as on timers of the hand-moved
    // clocks. Each of the 40 rounds polls in real time first and only then advances both clocks by
    // 500 ms, 20 s in total, so a quick answer never trips a timeout. The condition runs many
    // times and must not change anything.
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
        // The last round advances the clocks after its poll, so the condition gets one more look.
        return done();
    }

    // Searches the whole window from its content item and gives null when nothing by that name is
    // shown. The tests use that null to prove a panel is absent.
    QQuickItem *shown(const QString &objectName) const { return QmlHarness::shownIn(window->root()->window()->contentItem(), objectName); }

    void review(const QString &name) { app.reviewInBothThemes(*window, name); }
};

TEST_F(GuestLobbyViewsTest, AModeratorInvitesByLinkAndDecidesOnTheGuestsInTheLobby) {
    // The capture starts before the first click, so the checks at the end cover the frames of the
    // whole run, including the making of both links.
    LogCapture log;
    window->click(window->find("voice_" + channelId));
    ASSERT_TRUE(eventually([&] { return window->isShown("voiceChannelGrid"); })) << "ann is in the channel's call";
    ASSERT_TRUE(eventually([&] { return window->isShown("guestInviteButton"); })) << "the owner may moderate";

    // A single-use link for a week without video, labelled, made on the sheet and copied.
    window->click("guestInviteButton");
    ASSERT_TRUE(eventually([&] { return window->isShown("guestInviteForm"); }));
    // This is the form's starting state, 30 days and no limit on uses. The later summaries are
    // read against it.
    EXPECT_EQ(window->property("guestInviteSummary", "text").toString(), "30 дн. · без лимита");
    ASSERT_TRUE(window->typeInto("guestInviteLabel", "Собеседование"));
    window->click("guestInviteAdvanced");
    ASSERT_TRUE(eventually([&] { return window->isShown("guestInviteTtl_1440"); })) << "the settings open";
    // Reads the chip afresh on each call, so the same helper serves before and after a click.
    const auto checked = [&](const char *chip) { return window->property(chip, "checked").toBool(); };
    // The chips are named by minutes: 1440 is one day and 10080 is seven. Picking one day first
    // shows that the second choice replaces it, and the summary must end at 7 days.
    window->click("guestInviteTtl_1440");
    window->click("guestInviteTtl_10080");
    window->click("guestInviteTtl_10080");  // the chosen one again keeps it
    window->click("guestInviteUses_1");
    // The rights start switched on, so one click takes video away. Audio is left alone and must
    // still be checked below.
    window->click("guestInviteRight_video");
    window->settle();
    EXPECT_EQ(window->property("guestInviteSummary", "text").toString(), "7 дн. · 1 раз");
    EXPECT_TRUE(checked("guestInviteTtl_10080"));
    EXPECT_FALSE(checked("guestInviteTtl_1440")) << "one time to live is chosen, not two";
    EXPECT_FALSE(checked("guestInviteTtl_43200"));
    EXPECT_FALSE(checked("guestInviteUses_100"));
    EXPECT_FALSE(checked("guestInviteRight_video"));
    EXPECT_TRUE(checked("guestInviteRight_audio"));
    review("guest-invite-settings");
    window->click("guestInviteCreate");
    ASSERT_TRUE(eventually([&] { return window->isShown("guestInviteCreated"); })) << window->property("guestInviteError", "message").toString().toStdString();
    // Kept for later: the second link must differ from it, and the service's list is told apart by
    // it.
    const QString singleUseUrl = window->property("guestInviteCreatedUrl", "text").toString();
    ASSERT_TRUE(singleUseUrl.startsWith(service.httpUrl("/guest/join/").toString())) << singleUseUrl.toStdString();
    // The two copy buttons differ: this one puts the bare address on the clipboard, the other a
    // whole invitation with the label as its first line. Each result is checked before the next
    // click overwrites it.
    window->click("guestInviteCopyRaw");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), singleUseUrl);
    EXPECT_EQ(app.locator.get<SnackBarService>().text(), "Ссылка скопирована");
    window->click("guestInviteCopy");
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("Перейдите по ссылке: " + singleUseUrl));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("Собеседование\n"));
    EXPECT_EQ(app.locator.get<SnackBarService>().text(), "Приглашение скопировано");
    review("guest-invite-created");

    // Another, for any number of guests: the form keeps the settings and forgets the label.
    window->click("guestInviteAnother");
    ASSERT_TRUE(eventually([&] { return window->isShown("guestInviteForm"); }));
    EXPECT_EQ(window->property("guestInviteLabel", "text").toString(), "");
    EXPECT_EQ(window->property("guestInviteSummary", "text").toString(), "7 дн. · 1 раз");
    // The chip for 100 uses is the one the form words as having no limit, so the service is
    // expected to hold max_uses 100 for this link, not zero or an absent value.
    window->click("guestInviteUses_100");
    window->settle();
    EXPECT_FALSE(checked("guestInviteUses_1")) << "one limit is chosen, not two";
    EXPECT_EQ(window->property("guestInviteSummary", "text").toString(), "7 дн. · без лимита");
    window->click("guestInviteCreate");
    ASSERT_TRUE(eventually([&] { return window->isShown("guestInviteCreated"); })) << window->property("guestInviteError", "message").toString().toStdString();
    const QString joinUrl = window->property("guestInviteCreatedUrl", "text").toString();
    ASSERT_NE(joinUrl, singleUseUrl);
    ASSERT_TRUE(eventually([&] { return window->isShown("guestInviteLinks"); }));
    review("guest-invite-sheet");
    window->click("guestInviteClose");

    // The service holds both links as they were set.
    const QString roomId = app.locator.get<RtcProvider>().state().roomId.value_or(QString());
    // Read back from the service and not from the form, so this proves what was stored and not
    // merely what was displayed.
    const QJsonArray links = runTask(app.locator.get<RtcRepository>().listInviteLinks(roomId));
    ASSERT_EQ(links.size(), 2);
    for (const QJsonValue &value : links) {
        const QJsonObject link = value.toObject();
        // The order of the list is not relied on: the address decides which link is which, and
        // anything but the single-use one is checked as the second.
        const bool single = link.value("join_url").toString() == singleUseUrl;
        SCOPED_TRACE(single ? "the single-use link" : "the unlimited link");
        EXPECT_EQ(link.value("max_uses").toInt(), single ? 1 : 100);
        EXPECT_EQ(link.value("label").toString(), single ? "Собеседование" : "");
        // Dropping the milliseconds makes the difference exact: a link created at 10:00:00.700
        // counts from 10:00:00 and must expire 604800 seconds later.
        const QDateTime created = QDateTime::fromString(link.value("created_at").toString(), Qt::ISODateWithMs);
        // The expiry is in whole seconds, the creation to the millisecond.
        EXPECT_EQ(link.value("expires_at").toInteger() - created.toSecsSinceEpoch(), 7 * 24 * 3600);
        const QJsonObject rights = link.value("permissions").toObject();
        // The default of true makes a missing can_video fail the check, so the refusal has to be
        // stated outright. For the other rights a missing key reads as false and fails as well.
        EXPECT_EQ(rights.value("can_video").toBool(true), false);
        EXPECT_TRUE(rights.value("can_audio").toBool());
        EXPECT_TRUE(rights.value("can_screen_share").toBool());
        EXPECT_TRUE(rights.value("can_chat").toBool());
    }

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
    // Admission is checked from both ends: the guest's client has been told, and the moderator's
    // grid has a tile for the guest.
    ASSERT_TRUE(eventually([&] { return window->find("tile_" + *first.guestId()) != nullptr; }))
        << "the admitted guest is in the room";
    window->click(window->find("guestCard_" + *second.guestId())->findChild<QQuickItem *>("guestReject"));
    ASSERT_TRUE(eventually([&] { return second.rejected(); }));
    // The lobby is empty only when both decisions have taken their cards away, so this also covers
    // the admitted guest's card.
    ASSERT_TRUE(eventually([&] { return window->isShown("guestLobbyEmpty"); }));
    // Guards against the two decisions having reached the wrong guests.
    EXPECT_FALSE(first.rejected());
    EXPECT_FALSE(second.admitted());

    // The token is the last segment of the path: from /guest/join/abc it is abc. It is searched
    // for by itself because it could be logged without the address around it.
    const QString token = QUrl(joinUrl).path().section('/', -1);
    EXPECT_FALSE(log.joined().contains(token)) << "the invite token is in the log";
    EXPECT_FALSE(log.joined().contains(joinUrl)) << "the join address is in the log";
    // An empty capture would pass both checks above, so the name of a frame that was certainly
    // sent has to be found.
    EXPECT_TRUE(log.joined().contains("voice.invite.generate")) << "the frames were logged at all";
}

TEST_F(GuestLobbyViewsTest, AnAdmittedGuestIsAMarkedMemberOfTheChannelAndOpensAsAGuest) {
    window->click(window->find("voice_" + privateChannelId));
    ASSERT_TRUE(eventually([&] { return window->isShown("voiceChannelGrid"); })) << "ann is in the private channel's call";
    RtcProvider &calls = app.locator.get<RtcProvider>();
    const QString roomId = calls.state().roomId.value_or(QString());
    ASSERT_FALSE(roomId.isEmpty());
    // The link is made through the repository, as the first test already covers the sheet. The
    // admission below likewise goes straight to the provider.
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
    // Looks the row up anew on every use, since the list may rebuild its items between the steps
    // and a kept pointer could then dangle.
    const auto guestRow = [&] { return QmlHarness::shownIn(shown("conversationInfoPagePanel"), row); };
    ASSERT_TRUE(eventually([&] { return guestRow() != nullptr; })) << "the guest is listed";
    EXPECT_NE(QmlHarness::shownIn(guestRow(), "guestAvatar"), nullptr) << "with the guest mark";
    // The counterpart to the check above: ann's ordinary avatar in the same panel shows that the
    // mark is not simply put on everybody.
    EXPECT_NE(QmlHarness::shownIn(shown("conversationInfoPagePanel"), "userAvatar"), nullptr) << "ann is no guest";
    review("channel-members-with-guest");

    // In the call, the guest opens as the guest's card, not as a member profile.
    window->click(guestRow());
    ASSERT_TRUE(eventually([&] { return shown("participantInfoGuestBadge") != nullptr; })) << "the guest's card opens";
    EXPECT_EQ(shown("participantInfoName")->property("text").toString(), "Гость Эфира");
    EXPECT_NE(QmlHarness::shownIn(shown("participantInfoName")->parentItem(), "guestAvatar"), nullptr) << "the card's guest form";
    // The absence means something only because the card has already been waited for: by now the
    // click has had its effect.
    EXPECT_EQ(shown("memberProfilePanel"), nullptr);
    review("guest-card-from-members");
    window->click(shown("participantInfoClose"));
    // The guest panel opened later has an item named participantInfoName too, so the card has to
    // be gone before the next step.
    ASSERT_TRUE(eventually([&] { return shown("participantInfoName") == nullptr; }));

    // Gone from the call, the guest opens as the guest panel in the page's sheet.
    guest.close();
    // The click must wait until the provider's own list has dropped the guest, otherwise it would
    // open the in-call card again. The row itself stays listed after the guest has left.
    ASSERT_TRUE(eventually([&] {
        return std::none_of(calls.participants().cbegin(), calls.participants().cend(),
                            [&](const RtcParticipant &p) { return p.userId == guestId; });
    })) << "the guest left the call";
    window->click(guestRow());
    ASSERT_TRUE(eventually([&] { return shown("guestProfilePanel") != nullptr; })) << "the guest panel opens";
    // Searched inside the panel, so that the name is proved to belong to it and not to a card
    // elsewhere in the window.
    EXPECT_EQ(QmlHarness::shownIn(shown("guestProfilePanel"), "participantInfoName")->property("text").toString(), "Гость Эфира");
    EXPECT_EQ(QmlHarness::shownIn(shown("guestProfilePanel"), "participantInfoModeration"), nullptr) << "no moderation outside the call";
    EXPECT_EQ(shown("memberDisplayName"), nullptr) << "no member profile for a guest";
    review("guest-profile-panel");
    window->click(QmlHarness::shownIn(shown("guestProfilePanel"), "guestProfileClose"));
    EXPECT_TRUE(eventually([&] { return shown("guestProfilePanel") == nullptr; }));
}

} // namespace
