// The signed-in session end to end: the real registrations of the accounts, users, spaces and
// presence areas and of the catch-up, the real WebSocket client and connection manager, and a small
// service on loopback that keeps real state (rotating tokens, the user, spaces, presence). Time is a
// ManualClock; only the loopback I/O runs on the event loop.
#include "composed_app.h"
#include "domain/repositories/file_repository.h"
#include "domain/services/connection_manager.h"
#include "domain/use_cases/sync/sync_state_manager.h"
#include "presentation/navigation/navigator.h"
#include "presentation/providers/calls/guest_invite_provider.h"
#include "presentation/providers/calls/guest_lobby_provider.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/providers/soundboard/soundboard_provider.h"
#include "domain/events/notification_events.h"
#include "presentation/navigation/session_state_source.h"
#include "domain/use_cases/sync/sync_app_state_use_case.h"
#include "presentation/providers/account_session_actions.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/cross_space_activity_provider.h"
#include "presentation/providers/member_profile_provider.h"
#include "presentation/providers/notifications/notification_provider.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/providers/presence_provider.h"
#include "presentation/providers/space_members_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/providers/thread_provider.h"
#include "presentation/providers/integration_bots_provider.h"
#include "presentation/providers/notifications/badge_coordinator.h"
#include "presentation/providers/notifications/notification_provider.h"
#include "presentation/providers/invites/space_invites_provider.h"
#include "presentation/providers/integration_outgoing_webhooks_provider.h"
#include "presentation/providers/integration_polls_provider.h"
#include "presentation/providers/interactive_provider.h"
#include "presentation/providers/integration_webhooks_provider.h"
#include "presentation/services/draft_service.h"
#include "core/services/file_cache_service.h"
#include "presentation/services/network_image_cache.h"
#include "presentation/services/repository_attachment_files.h"
#include "presentation/widgets/messages/attachment_saver.h"
#include "startup_sequence.h"
#include "support/event_recorder.h"
#include "support/fake_file_reveal.h"
#include "support/fake_http_server.h"
#include "support/fake_audio_player.h"
#include "support/fake_connectivity_checker.h"
#include "support/fake_connectivity_monitor.h"
#include "support/fake_notification_server.h"
#include "support/fake_service.h"
#include "support/log_capture.h"
#include "support/qml_harness.h"
#include "presentation/providers/search/message_search_provider.h"
#include "presentation/providers/search/search_ui_provider.h"
#include "presentation/screens/main_screen_model.h"
#include "presentation/widgets/search/global_search_model.h"
#include "presentation/services/snack_bar_service.h"

#include <QtTest/QTest>

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

QJsonObject space(const QString &id, const QString &name) {
    return {{"space_id", id}, {"name", name}, {"created_at", "2026-01-01T10:00:00Z"}};
}

// The service's side of one account: a rotating refresh token, the user, the spaces they belong to
// and who is online. Every answer is computed from this state at the moment of the request.
class AccountService {
public:
    explicit AccountService(FakeService &host) {
        host.handle("auth.refresh_token", [this](const ServiceRequest &r) { refresh(r); });
        host.handle("auth.login", [this](const ServiceRequest &r) { r.reply(signInReply()); });
        host.handle("auth.register", [this](const ServiceRequest &r) {
            user.insert("username", r.payload().value("username"));
            user.insert("email", r.payload().value("email"));
            user.insert("email_verified", false);
            r.reply(signInReply());
        });
        host.handle("auth.verify_email", [this](const ServiceRequest &r) {
            const bool right = r.payload().value("pin_code").toString() == pin;
            if (right) user.insert("email_verified", true);
            r.reply(right ? QJsonObject{{"success", true}} : QJsonObject{{"error", "Invalid PIN"}});
        });
        host.handle("auth.logout", [this](const ServiceRequest &r) {
            refreshToken.clear();
            r.reply({{"success", true}});
        });
        host.handle("user.me", [this](const ServiceRequest &r) { r.reply(user); });
        host.handle("space.list", [this](const ServiceRequest &r) { r.reply({{"spaces", spaces}}); });
        // What a signed-in user's screens load from one space.
        host.handle("space.members", [](const ServiceRequest &r) {
            r.reply({{"members", QJsonArray{QJsonObject{{"user_id", "u2"}, {"username", "bob"}}}}});
        });
        host.handle("space.tags.list", [](const ServiceRequest &r) {
            r.reply({{"tags", QJsonArray{QJsonObject{{"id", "t1"}, {"name", "Design"}}}}});
        });
        host.handle("space.tags.assignments", [](const ServiceRequest &r) {
            r.reply({{"assignments", QJsonArray{QJsonObject{{"user_id", "u2"}, {"tag_ids", QJsonArray{"t1"}}}}}});
        });
        host.handle("space.permissions.catalog", [](const ServiceRequest &r) {
            r.reply({{"effective_permissions", QJsonArray{"space:manage"}}, {"can_manage_tags", true}});
        });
        host.handle("space.activity_summary", [](const ServiceRequest &r) {
            r.reply({{"spaces", QJsonArray{QJsonObject{{"space_id", "sp1"}, {"mention_count", 2}, {"unread_count", 2}}}}});
        });
        host.handle("user.get", [](const ServiceRequest &r) {
            r.reply({{"user_id", r.payload().value("user_id")}, {"username", "bob"}, {"first_name", "Bob"}});
        });
        host.handle("presence.get_multiple", [this](const ServiceRequest &r) {
            QJsonArray answer;
            for (const QJsonValue &id : r.payload().value("user_ids").toArray())
                answer.append(QJsonObject{{"user_id", id}, {"online", online.contains(id.toString())}});
            r.reply({{"presences", answer}});
        });
        // Everything else a signed-in client asks for in passing (heartbeats, focus, tags, activity).
        host.setFallbackHandler([](const ServiceRequest &r) { r.reply({}); });
    }

    QString refreshToken = QStringLiteral("r1");
    QString accessToken;
    // Lifetime of every access token handed out, in seconds.
    qint64 lifetime = 900;
    // When set, a refresh is answered with this error code (the session was ended on the service).
    std::optional<QString> endedWith;
    QString pin = QStringLiteral("4711");
    int rotations = 0;
    QJsonObject user{{"user_id", "u1"},        {"username", "ann"},      {"email", "ann@x.io"},
                     {"email_verified", true}, {"first_name", "Ann"},    {"timezone", "Europe/Moscow"}};
    QJsonArray spaces{space("sp1", "Team")};
    QSet<QString> online;

    // What a device that signed in before this run keeps in its secure store.
    static QHash<QString, QString> storedSession() {
        return {{"refresh_token", "r1"}, {"session_id", "s1"},  {"user_id", "u1"},
                {"username", "ann"},     {"email", "ann@x.io"}, {"email_verified", "true"}};
    }

private:
    QJsonObject issueTokens() {
        ++rotations;
        accessToken = QStringLiteral("a%1").arg(rotations);
        refreshToken = QStringLiteral("r%1").arg(rotations + 1);
        return {{"access_token", accessToken}, {"refresh_token", refreshToken}, {"expires_in", lifetime}};
    }

    void refresh(const ServiceRequest &r) {
        if (endedWith) {
            r.reply({{"error_code", *endedWith}, {"message", "session ended"}});
            return;
        }
        if (r.payload().value("refresh_token").toString() != refreshToken) {
            r.reply({{"error_code", "INVALID_REFRESH_TOKEN"}, {"message", "refresh token already used"}});
            return;
        }
        r.reply(issueTokens());
    }

    QJsonObject signInReply() {
        QJsonObject reply = issueTokens();
        reply.insert("session_id", "s1");
        for (auto it = user.begin(); it != user.end(); ++it) reply.insert(it.key(), it.value());
        return reply;
    }
};

class SessionEndToEndTest : public ::testing::Test, public ComposedApp {
protected:
    EventRecorder events{bus};
    FakeService service;
    AccountService account{service};

    void SetUp() override { locator.reset(); }
    void TearDown() override { endApp(); }

    // Fills the registry as the program does; the authentication holder starts its check here.
    void start(std::vector<AreaModule> areas = {{"accounts", registerAuthDependencies},
                                                {"users", registerUserDependencies},
                                                {"spaces", registerSpacesDependencies},
                                                {"presence", registerPresenceDependencies}}) {
        startApp(service.url().toString(), areas);
    }

    AuthProvider &auth() { return locator.get<AuthProvider>(); }
    SessionStateSource &session() { return locator.get<SessionStateSource>(); }
    ConnectionManager &manager() { return locator.get<ConnectionManager>(); }
    SpacesProvider &spaces() { return locator.get<SpacesProvider>(); }

    bool becomes(AuthState state) {
        const bool reached = spinUntil([&] { return auth().state() == state; });
        pumpEvents();
        return reached;
    }

    QStringList spaceNames() {
        QStringList names;
        for (const Space &space : spaces().spaces()) names << space.spaceId + "=" + space.name;
        names.sort();
        return names;
    }
    QStringList serviceSpaceNames() const {
        QStringList names;
        for (const QJsonValue &space : account.spaces)
            names << space["space_id"].toString() + "=" + space["name"].toString();
        names.sort();
        return names;
    }
};

TEST_F(SessionEndToEndTest, AColdStartWithAStoredSessionRefreshesConnectsAndLoadsTheProfile) {
    adapter->values = AccountService::storedSession();
    start();
    // The stored session is being checked before any screen asks for the holder.
    EXPECT_TRUE(adapter->started.contains("read refresh_token")) << adapter->started.join(", ").toStdString();
    EXPECT_EQ(session().state(), SessionState::Checking);

    ASSERT_TRUE(becomes(AuthState::authenticated));
    EXPECT_EQ(session().state(), SessionState::Authenticated);
    EXPECT_EQ(service.count("auth.refresh_token"), 1);
    EXPECT_EQ(adapter->values.value("refresh_token"), account.refreshToken) << "the rotated token is kept";
    ASSERT_NE(service.sessionConnection(), nullptr);
    EXPECT_EQ(service.sessionConnection()->token(), account.accessToken);
    EXPECT_TRUE(spinUntil([&] { return service.authConnection() == nullptr; }))
        << "the short-lived refresh connection is closed";

    ASSERT_TRUE(spinUntil([&] { return auth().user() && auth().user()->firstName.has_value(); }));
    EXPECT_EQ(auth().user()->firstName, QString("Ann"));
    EXPECT_EQ(auth().user()->timezone, QString("Europe/Moscow"));
    // The first connection's catch-up brings the spaces.
    ASSERT_TRUE(spinUntil([&] { return !spaces().spaces().isEmpty(); }));
    EXPECT_EQ(spaceNames(), serviceSpaceNames());
}

TEST_F(SessionEndToEndTest, ASessionEndedOnTheServiceSignsOutOnceWithItsNotice) {
    adapter->values = AccountService::storedSession();
    account.lifetime = 120;
    start();
    ASSERT_TRUE(becomes(AuthState::authenticated));
    events.clear();

    // The proactive refresh before expiry learns that the session was revoked elsewhere.
    account.endedWith = QStringLiteral("SESSION_REVOKED");
    ASSERT_TRUE(advanceUntil([&] { return auth().state() == AuthState::unauthenticated; }, 120s));
    ASSERT_TRUE(spinUntil([&] { return events.count("AuthSessionClearedEvent") == 1; }));
    EXPECT_FALSE(adapter->values.contains("refresh_token"));
    EXPECT_EQ(manager().phase(), ConnectionPhase::disconnected);
    ASSERT_TRUE(spinUntil([&] { return service.sessionConnection() == nullptr; }));

    EXPECT_EQ(session().consumeSessionEndedBanner(), QString("Сессия завершена"));
    EXPECT_FALSE(session().consumeSessionEndedBanner().has_value()) << "the notice is shown once";
    advanceUntil([] { return false; }, 10s);
    EXPECT_EQ(events.count("AuthSessionClearedEvent"), 1);
    EXPECT_EQ(service.count("auth.refresh_token"), 2) << "no refresh after the session ended";
}

// How the service becomes reachable again after a start without network.
struct Recovery {
    const char *name;
    bool networkReported;  // the system reports the network back, or the holder's back-off runs
};

void PrintTo(const Recovery &recovery, std::ostream *out) { *out << recovery.name; }

class StartWithoutNetworkTest : public SessionEndToEndTest, public ::testing::WithParamInterface<Recovery> {};

TEST_P(StartWithoutNetworkTest, ShowsTheDiagnosedFailureAndRecoversByItself) {
    adapter->values = AccountService::storedSession();
    service.setHandshake(FakeService::Handshake::Refuse);
    checker.reason = ConnectionFailureReason::noInternet;
    start();

    // The refresh is retried a few times before the holder gives up for now.
    ASSERT_TRUE(advanceUntil([&] { return auth().state() == AuthState::connectionFailure; }, 60s));
    ASSERT_TRUE(spinUntil([&] { return session().connectionFailureReason().has_value(); }));
    EXPECT_EQ(session().connectionFailureReason(), ConnectionFailureReason::noInternet);
    const auto retryAt = session().nextRetryAt();
    ASSERT_TRUE(retryAt.has_value()) << "the failure screen counts down to the next attempt";
    EXPECT_GT(*retryAt, clock.now());
    EXPECT_TRUE(adapter->values.contains("refresh_token")) << "a network failure never signs out";

    if (GetParam().networkReported) monitor.report({ConnectionKind::none});
    service.setHandshake(FakeService::Handshake::Accept);
    if (GetParam().networkReported) {
        monitor.report({ConnectionKind::wifi});
        // Before the back-off would have tried again.
        ASSERT_TRUE(advanceUntil([&] { return auth().state() == AuthState::authenticated; },
                                 Millis(clock.now().msecsTo(*retryAt)) - 200ms, 100ms));
        EXPECT_LT(clock.now(), *retryAt);
    } else {
        ASSERT_TRUE(advanceUntil([&] { return auth().state() == AuthState::authenticated; }, 120s));
    }
    EXPECT_EQ(session().state(), SessionState::Authenticated);
    EXPECT_FALSE(session().connectionFailureReason().has_value());
    EXPECT_EQ(manager().phase(), ConnectionPhase::connected);
    ASSERT_NE(service.sessionConnection(), nullptr);
    EXPECT_EQ(service.sessionConnection()->token(), account.accessToken);
}

INSTANTIATE_TEST_SUITE_P(Recoveries, StartWithoutNetworkTest,
                         ::testing::Values(Recovery{"BackOff", false}, Recovery{"NetworkReported", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SessionEndToEndTest, SignInRegistrationVerificationAndSignOutPublishAndClearWhatTheyMust) {
    start();
    ASSERT_TRUE(becomes(AuthState::unauthenticated));
    EXPECT_EQ(service.acceptedConnectionCount(), 0) << "nothing stored, nothing asked";

    // Sign-in: the invitation check is published, the session connects.
    runTask(auth().login("ann@x.io", "password1"));
    ASSERT_EQ(auth().state(), AuthState::authenticated);
    ASSERT_TRUE(spinUntil([&] { return events.count("InvitationsCheckedEvent") == 1; }));
    EXPECT_EQ(adapter->values.value("refresh_token"), account.refreshToken);
    EXPECT_EQ(service.sessionConnection()->token(), account.accessToken);

    // Sign-out: the service hears it, the connection closes, nothing of the session stays.
    locator.get<SyncStateManager>().setLastSyncedAt("sp1", clock.now());
    events.clear();
    runTask(auth().logout());
    EXPECT_EQ(auth().state(), AuthState::unauthenticated);
    EXPECT_EQ(service.count("auth.logout"), 1);
    for (const char *key : {"refresh_token", "session_id", "token_expiry", "user_id", "username", "email",
                            "email_verified", "last_user_seq"})
        EXPECT_FALSE(adapter->values.contains(key)) << key;
    EXPECT_FALSE(locator.get<SyncStateManager>().hasSyncState("sp1"));
    EXPECT_EQ(manager().phase(), ConnectionPhase::disconnected);
    ASSERT_TRUE(spinUntil([&] { return service.sessionConnection() == nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return events.count("AuthSessionClearedEvent") == 1; }));
    EXPECT_FALSE(auth().user().has_value());

    // Registration: completed and checked, then the e-mail step; a wrong PIN changes nothing.
    events.clear();
    runTask(auth().registerUser("bob", "bob@x.io", "password1"));
    ASSERT_EQ(auth().state(), AuthState::authenticated);
    ASSERT_TRUE(spinUntil([&] { return events.count("RegistrationCompletedEvent") == 1; }));
    EXPECT_EQ(events.count("InvitationsCheckedEvent"), 1);
    EXPECT_TRUE(session().waitsForVerification());
    EXPECT_EQ(auth().email(), QString("bob@x.io"));

    EXPECT_FALSE(runTask(auth().verifyEmail("0000")));
    EXPECT_FALSE(auth().emailVerified());
    EXPECT_TRUE(runTask(auth().verifyEmail(account.pin)));
    EXPECT_TRUE(auth().emailVerified());
    ASSERT_TRUE(spinUntil([&] { return events.count("EmailVerifiedEvent") == 1; }));
    EXPECT_EQ(adapter->values.value("email_verified"), "true") << "a restart remembers the verified e-mail";
}

// A hostile or broken service sends messages no list can place: one without an id (a second one
// would vanish silently as a copy of the first) and one with an index beyond the largest valid one
// (it would stay pinned as the newest). Pages and live messages alike drop them, with a log line.
TEST_F(SessionEndToEndTest, AMessageWithoutAnIdOrWithAnAbsurdIndexIsDroppedWithALogLine) {
    adapter->values = AccountService::storedSession();
    start(standardAreaModules());
    ASSERT_TRUE(becomes(AuthState::authenticated));
    ASSERT_TRUE(spinUntil([&] { return !spaces().spaces().isEmpty(); }));
    ASSERT_TRUE(spaces().selectSpace("sp1"));
    const auto message = [](const QString &id, qint64 index) {
        QJsonObject m{{"conversation_id", "c1"}, {"msg_index", index}, {"author_id", "u2"}, {"text", "hello"}};
        if (!id.isEmpty()) m.insert("message_id", id);
        return m;
    };
    service.replyWith("conversation.list", {{"conversations", QJsonArray{QJsonObject{{"conversation_id", "c1"}, {"space_id", "sp1"},
                                                                                     {"name", "general"}, {"type", "channel"}}}}});
    service.replyWith("message.list",
                      {{"messages", QJsonArray{message("m9", 9'000'000'000'000), message("", 3), message("m1", 1)}}});
    LogCapture log;
    runTask(locator.get<ConversationsProvider>().loadConversations("sp1"));
    auto &messages = locator.get<MessagesProvider>();
    ASSERT_TRUE(spinUntil([&] { return messages.currentConversationId() == QString("c1") && !messages.isLoading(); }));
    const auto ids = [&] {
        QStringList out;
        for (const Message &m : messages.messages()) out << m.id;
        return out;
    };
    EXPECT_EQ(ids(), QStringList{"m1"});

    service.pushEvent("message.new", message("", 4));
    service.pushEvent("message.new", message("", 5));
    service.pushEvent("message.new", message("m8", 8'000'000'000'000));
    service.pushEvent("message.new", message("m2", 2));
    ASSERT_TRUE(spinUntil([&] { return ids().size() == 2; }));
    for (int i = 0; i < 5; ++i) pumpEvents();
    EXPECT_EQ(ids(), (QStringList{"m2", "m1"}));
    EXPECT_EQ(log.count("a message without an id"), 3) << log.joined().toStdString();
    EXPECT_TRUE(log.contains("message m9 with the index 9000000000000, above 999999999")) << log.joined().toStdString();
    EXPECT_TRUE(log.contains("message m8 with the index 8000000000000, above 999999999")) << log.joined().toStdString();
}

// The window is closed while the service cannot be reached: the program ends as appMain ends it
// (connections closed, the registry torn down, no clock moved any more), and nothing the start set
// going is left waiting for an answer that will never come; a coroutine left waiting is memory
// that is never freed, which the sanitizer build reports at exit.
TEST_F(SessionEndToEndTest, ClosingWhileTheServiceIsUnreachableLeavesNothingOfTheStartWaiting) {
    adapter->values = AccountService::storedSession();
    service.setHandshake(FakeService::Handshake::Stall);
    start(standardAreaModules());
    Pending<void> startup(runStartupSteps(standardStartupSteps(locator, {})));
    // The stored session is being checked, the refresh's connection hangs, retries wait.
    advanceUntil([] { return false; }, 30s);
    EXPECT_NE(auth().state(), AuthState::authenticated);

    closeAsTheProgramCloses();
    EXPECT_TRUE(startup.done());
    EXPECT_EQ(clock.activeTimerCount(), 0) << "coroutines still wait on the clock, which no event loop will run";
}

TEST_F(SessionEndToEndTest, AfterAnOutageTheClientHoldsWhatTheServiceHolds) {
    adapter->values = AccountService::storedSession();
    account.spaces = {space("sp1", "Team"), space("sp2", "Design")};
    start();
    ASSERT_TRUE(becomes(AuthState::authenticated));
    ASSERT_TRUE(spinUntil([&] { return spaces().spaces().size() == 2; }));
    auto &presence = locator.get<PresenceProvider>();
    presence.requestPresences({"u2", "u3"});
    ASSERT_TRUE(spinUntil([&] { return presence.getPresence("u2").has_value(); }));
    EXPECT_FALSE(presence.getPresence("u2")->online);

    // The connection drops and stays down for a while; meanwhile the service's state changes.
    service.setSessionHandshake(FakeService::Handshake::Refuse);
    service.abortSession();
    ASSERT_TRUE(spinUntil([&] { return manager().phase() != ConnectionPhase::connected; }));
    account.spaces = {space("sp1", "Team renamed"), space("sp3", "Support")};
    account.online = {"u2"};
    advanceUntil([] { return false; }, 10s);
    EXPECT_NE(manager().phase(), ConnectionPhase::connected);

    // The service returns; the reconnect catches everything up.
    service.setSessionHandshake(FakeService::Handshake::Accept);
    ASSERT_TRUE(advanceUntil([&] { return manager().phase() == ConnectionPhase::connected; }, 120s));
    ASSERT_TRUE(advanceUntil([&] { return spaceNames() == serviceSpaceNames(); }, 10s));
    ASSERT_TRUE(advanceUntil([&] { return presence.getPresence("u2") && presence.getPresence("u2")->online; }, 10s));
    ASSERT_TRUE(presence.getPresence("u3").has_value());
    EXPECT_FALSE(presence.getPresence("u3")->online);
    EXPECT_EQ(auth().state(), AuthState::authenticated) << "an outage never signs out";
}

// --- Nothing of a user outlives their sign-out ----------------------------------------------------

// What a registered object with per-user state still holds; empty when it holds nothing. Every such
// type of the real registrations needs its entry: a new one fails the test below until it has one.
using LeftOver = std::function<QString(ServiceLocator &, const QHash<QString, QString> &stored)>;

QString unless(bool empty, const QString &what) { return empty ? QString() : what; }

const QHash<QString, LeftOver> &leftOverChecks() {
    static const QHash<QString, LeftOver> checks{
        {"SeqTracker",
         [](ServiceLocator &l, const QHash<QString, QString> &stored) {
             return unless(l.get<SeqTracker>().lastUserSeq() == 0 && !stored.contains("last_user_seq"), "sequence numbers");
         }},
        {"SyncStateManager",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             return unless(l.get<SyncStateManager>().snapshot().isEmpty(), "watermarks");
         }},
        {"MemberProfileProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             return unless(!l.get<MemberProfileProvider>().hasProfile(), "an open member profile");
         }},
        {"CrossSpaceActivityProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             return unless(l.get<CrossSpaceActivityProvider>().summaries().isEmpty(), "activity counts");
         }},
        {"SpacesProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &stored) {
             const SpacesProvider &spaces = l.get<SpacesProvider>();
             return unless(spaces.spaces().isEmpty() && !spaces.selectedSpace() && !stored.contains("selected_space_id"),
                           "spaces or the chosen space");
         }},
        {"SpaceMembersProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             const SpaceMembersProvider &members = l.get<SpaceMembersProvider>();
             return unless(members.members().isEmpty() && !members.currentSpaceId(), "members");
         }},
        {"SpaceTagsProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             const SpaceTagsProvider &tags = l.get<SpaceTagsProvider>();
             return unless(tags.tags().isEmpty() && !tags.spaceId() && !tags.permissionsLoaded(), "tags or rights");
         }},
        {"PresenceProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             const PresenceProvider &presence = l.get<PresenceProvider>();
             return unless(!presence.getPresence("u2") && !presence.isHeartbeatRunning(), "presence");
         }},
        {"MessagesProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             const MessagesProvider &messages = l.get<MessagesProvider>();
             return unless(messages.messages().isEmpty() && !messages.currentConversationId() && !messages.selectedConversation(),
                           "an open conversation");
         }},
        {"ConversationsProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             const ConversationsProvider &c = l.get<ConversationsProvider>();
             return unless(c.conversations().isEmpty() && c.directChats().isEmpty() && !c.selectedConversation() &&
                               !c.currentSpaceId(),
                           "conversations or the selection");
         }},
        {"SyncAppStateUseCase",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             return unless(!l.get<SyncAppStateUseCase>().hasQueuedFollowUp(), "a queued catch-up");
         }},
        {"MediaPlaybackService",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             const MediaPlaybackService &audio = l.get<MediaPlaybackService>();
             return unless(!audio.isPlaying() && !audio.activeFileId(), "an audio message playing");
         }},
        {"FullScreenHost",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             return unless(!l.get<FullScreenHost>().shown(), "a picture or video open full screen");
         }},
        {"SnackBarService",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             return unless(!l.get<SnackBarService>().shown(), "a notice: " + l.get<SnackBarService>().text());
         }},
        {"DraftService",
         [](ServiceLocator &l, const QHash<QString, QString> &) { return unless(l.get<DraftService>().count() == 0, "a draft"); }},
        {"RtcProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             const RtcProvider &calls = l.get<RtcProvider>();
             return unless(calls.state().status == RtcCallStatus::idle && calls.activeRooms().isEmpty() &&
                               !calls.pendingInteraction() && calls.voiceChannelIds().isEmpty(),
                           "a call or the rooms known to run");
         }},
        {"SoundboardProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             const SoundboardProvider &soundboard = l.get<SoundboardProvider>();
             return unless(!soundboard.roomId() && soundboard.catalog().isEmpty() &&
                               soundboard.status() == SoundboardProvider::Status::idle,
                           "a call's sounds");
         }},
        {"FileCacheService",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             return unless(!runTask(l.get<FileCacheService>().getCachedFilePath("f1")), "a downloaded file");
         }},
        {"NetworkImageCache",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             const QString folder = l.get<NetworkImageCache>().diskFolder();
             return unless(QDir(folder).isEmpty(QDir::Files), "a downloaded picture");
         }},
        {"IntegrationBotsProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             const IntegrationBotsProvider &bots = l.get<IntegrationBotsProvider>();
             return unless(bots.holdsNoCommands() && bots.bots().isEmpty() && !bots.currentSpaceId(),
                           "a conversation's commands or a space's bots");
         }},
        {"IntegrationPollsProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             return unless(l.get<IntegrationPollsProvider>().holdsNoPolls(), "a poll with the user's vote");
         }},
        {"InteractiveProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             return unless(l.get<InteractiveProvider>().holdsNothing(), "a bot message's notes or resting controls");
         }},
        {"IntegrationWebhooksProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             const IntegrationWebhooksProvider &webhooks = l.get<IntegrationWebhooksProvider>();
             return unless(webhooks.webhooks().isEmpty() && !webhooks.currentSpaceId(), "a space's incoming webhooks");
         }},
        {"IntegrationOutgoingWebhooksProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             const IntegrationOutgoingWebhooksProvider &webhooks = l.get<IntegrationOutgoingWebhooksProvider>();
             return unless(webhooks.webhooks().isEmpty() && !webhooks.currentSpaceId(), "a space's outgoing webhooks");
         }},
        {"NotificationProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             const NotificationProvider &notifications = l.get<NotificationProvider>();
             return unless(!notifications.isMuted("sp1") && !notifications.isMuted("c1") &&
                               !notifications.getCachedSettings(NotificationProvider::settingsCacheKey("sp1")),
                           "a mute or a space's notification settings");
         }},
        {"BadgeCoordinator",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             return unless(l.get<BadgeCoordinator>().countedActivity() == 0, "a count on the application badge");
         }},
        {"GuestInviteProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             return unless(l.get<GuestInviteProvider>().links().isEmpty(), "a room's guest invite links");
         }},
        {"GuestLobbyProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             const GuestLobbyProvider &lobby = l.get<GuestLobbyProvider>();
             return unless(lobby.waitingGuests().isEmpty() && !lobby.roomId(), "a room's waiting guests");
         }},
        {"SpaceInvitesProvider",
         [](ServiceLocator &l, const QHash<QString, QString> &) {
             const SpaceInvitesProvider &invites = l.get<SpaceInvitesProvider>();
             return unless(invites.links().isEmpty() && invites.requests().isEmpty() && !invites.currentSpaceId(),
                           "a space's invite links or join requests");
         }},
    };
    return checks;
}

// How a signed-in user leaves.
struct SignOutRoute {
    const char *name;
    std::function<void(ServiceLocator &, AccountService &)> signOut;
};

void PrintTo(const SignOutRoute &route, std::ostream *out) { *out << route.name; }

class SignOutEmptiesEveryHolderTest : public SessionEndToEndTest, public ::testing::WithParamInterface<SignOutRoute> {
protected:
    // Everything a session fills: the list and the chosen space, activity, members, tags and rights,
    // presence, an open profile, watermarks, the sequence numbers and a catch-up with one queued.
    void fillEveryHolder() {
        ASSERT_TRUE(spinUntil([&] { return !spaces().spaces().isEmpty(); }));
        ASSERT_TRUE(spaces().selectSpace("sp1"));
        runTask(locator.get<SpaceMembersProvider>().loadMembers("sp1"));
        runTask(locator.get<SpaceTagsProvider>().loadForMembers("sp1", {"u2"}));
        service.replyWith("conversation.list",
                          {{"conversations", QJsonArray{QJsonObject{{"conversation_id", "c1"}, {"space_id", "sp1"},
                                                                    {"name", "general"}, {"type", "channel"}}}}});
        service.replyWith("conversation.direct_list", {{"chats", QJsonArray{}}});
        service.replyWith("thread.list", {{"threads", QJsonArray{}}});
        service.replyWith("message.list", QJsonObject{{"messages", QJsonArray{QJsonObject{
                                                          {"message_id", "m1"}, {"conversation_id", "c1"}, {"msg_index", 1}, {"author_id", "u2"}}}}});
        Pending<void> conversations(locator.get<ConversationsProvider>().loadConversations("sp1"));
        ASSERT_TRUE(spinUntil([&] { return conversations.done(); }));
        ASSERT_TRUE(locator.get<ConversationsProvider>().selectedConversation().has_value());
        auto &presence = locator.get<PresenceProvider>();
        presence.requestPresences({"u2"});
        locator.get<DraftService>().saveDraft("c1", {"не отправлено", {}, {}, std::nullopt});
        service.replyWith("voice.soundboard.list", {{"bundled", QJsonArray{QJsonObject{{"id", "horn"}}}}});
        locator.get<SoundboardProvider>().attachCall(true, "r1", QStringLiteral("sp1"));
        service.replyWith("integration.commands.list",
                          {{"commands", QJsonArray{QJsonObject{{"trigger", "/deploy"}, {"description", "bot"}}}}});
        runTask(locator.get<IntegrationBotsProvider>().loadCommandsNow("sp1", "c1"));
        service.replyWith("integration.bot.list", {{"bots", QJsonArray{QJsonObject{{"id", "b1"}, {"space_id", "sp1"}}}}});
        runTask(locator.get<IntegrationBotsProvider>().loadBotsNow("sp1"));
        service.replyWith("integration.webhook.list", {{"webhooks", QJsonArray{QJsonObject{{"id", "w1"}, {"space_id", "sp1"}}}}});
        runTask(locator.get<IntegrationWebhooksProvider>().loadWebhooksNow("sp1"));
        service.replyWith("integration.outgoing.list", {{"webhooks", QJsonArray{QJsonObject{{"id", "o1"}, {"space_id", "sp1"}}}}});
        runTask(locator.get<IntegrationOutgoingWebhooksProvider>().loadOutgoingWebhooksNow("sp1"));
        // A poll is on screen with the user's vote.
        Poll poll;
        poll.id = "m1";
        poll.conversationId = "c1";
        poll.question = "Куда?";
        poll.options = {{"1", "Сюда", 1}};
        poll.totalVotes = 1;
        poll.myVote = "1";
        locator.get<IntegrationPollsProvider>().registerPoll(poll);
        // A bot message carries a note under its controls (outside a space, so nothing is sent).
        InteractiveElement botControl;
        botControl.actionId = "go";
        botControl.signedToken = "sig";
        Message botMessage;
        botMessage.id = "m9";
        botMessage.conversationId = "c1";
        runTask(locator.get<InteractiveProvider>().activateElement(botControl, botMessage, std::nullopt));
        // A conversation is muted.
        service.replyWith("notify.mute.set",
                          {{"mute", QJsonObject{{"scope", "CONVERSATION"}, {"scope_id", "c1"}, {"muted", true}}}});
        ASSERT_TRUE(runTask(locator.get<NotificationProvider>().muteConversation("c1", 900, false)));
        // A manager looked at a space's invite links and join requests.
        service.replyWith("space.invite_link.list",
                          {{"links", QJsonArray{QJsonObject{{"id", "l1"}, {"space_id", "sp1"}, {"label", "Кандидаты"}}}}});
        service.replyWith("space.join_request.list",
                          {{"requests", QJsonArray{QJsonObject{{"id", "r1"}, {"space_id", "sp1"}, {"user_id", "u3"}, {"status", "pending"}}}}});
        runTask(locator.get<SpaceInvitesProvider>().loadForSpace("sp1"));
        ASSERT_FALSE(locator.get<SpaceInvitesProvider>().links().isEmpty());
        // A moderator looked at a room's guest links and its lobby.
        service.replyWith("voice.invite.list",
                          {{"invites", QJsonArray{QJsonObject{{"invite_token", "t1"}, {"join_url", "https://x/join/t1"}}}}});
        runTask(locator.get<GuestInviteProvider>().loadLinks("room-9"));
        service.replyWith("voice.guest.list", {{"guests", QJsonArray{QJsonObject{{"guest_id", "g_1"}, {"display_name", "Гость"}}}}});
        runTask(locator.get<GuestLobbyProvider>().loadWaitingGuests("room-9"));
        ASSERT_EQ(locator.get<GuestLobbyProvider>().waitingCount(), 1);
        MemberProfileData bob;
        bob.userId = "u2";
        bob.displayName = "Bob";
        locator.get<MemberProfileProvider>().openProfile(bob, QString("sp1"));
        locator.get<SyncStateManager>().setLastSyncedAt("sp1", clock.now());
        // An audio message plays.
        runTask(locator.get<MediaPlaybackService>().playFromUrl("f1", "https://files.example/f1"));
        ASSERT_TRUE(locator.get<MediaPlaybackService>().isPlaying());
        // A call rings.
        bus.emit(IncomingPushCallEvent(QStringLiteral("room-9"), QStringLiteral("Bob"), QStringLiteral("c1")));
        // A picture is open full screen.
        locator.get<FullScreenHost>().show(QUrl("qrc:/Vintorra/presentation/widgets/media/ImageViewerView.qml"));
        // A file was downloaded, and a picture is on disk as the picture cache keeps it.
        runTask(locator.get<FileCacheService>().saveFile("f1", "отчёт"));
        QFile picture(QDir(locator.get<NetworkImageCache>().diskFolder()).filePath("4f1c"));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write("picture bytes");
        picture.close();
        // A file was saved from a message: "Сохранено:" with its path stays until dismissed.
        saveAFile();
        // The selected conversation's messages load into the registry's list.
        auto &messages = locator.get<MessagesProvider>();
        ASSERT_TRUE(spinUntil([&] { return messages.messages().size() == 1; }));
        // Two catch-ups asked while the first still waits for its space list.
        const int listsAsked = service.count("space.list");
        service.holdReplies("space.list", QJsonObject{{"spaces", account.spaces}});
        service.pushEvent("sync.status", {{"needed", true}, {"user_seq", 41}});
        ASSERT_TRUE(service.waitForRequests("space.list", listsAsked + 1));
        service.pushEvent("sync.status", {{"needed", true}, {"user_seq", 42}});
        ASSERT_TRUE(spinUntil([&] {
            return presence.getPresence("u2").has_value() && locator.get<MemberProfileProvider>().hasProfile() &&
                   !locator.get<CrossSpaceActivityProvider>().summaries().isEmpty() &&
                   locator.get<SyncAppStateUseCase>().hasQueuedFollowUp() && adapter->values.contains("last_user_seq") &&
                   locator.get<RtcProvider>().state().status == RtcCallStatus::incoming &&
                   !locator.get<SoundboardProvider>().catalog().isEmpty() &&
                   adapter->values.contains("selected_space_id");
        }));
    }

    // A file card's save, over the registry's file service, the service's download address and a
    // loopback storage.
    void saveAFile() {
        storage.route("GET", "/files/f1", {200, {}, "%PDF-1.4 the report", true});
        service.replyWith("file.get_download_url",
                          {{"download_url", storage.url("/files/f1").toString()}, {"expires_at", qint64(4102444800)}});
        RepositoryAttachmentFiles files(locator.get<FileRepository>());
        AttachmentSaver saver(&files, &reveal, &locator.get<SnackBarService>(), downloads.path());
        saver.setFileId("f1");
        saver.setProperty("fileName", "report.pdf");
        saver.save();
        ASSERT_TRUE(spinUntil([&] { return !saver.downloading(); }));
        ASSERT_TRUE(locator.get<SnackBarService>().text().startsWith("Сохранено: "));
    }
    FakeHttpServer storage;
    FakeFileReveal reveal;
    QTemporaryDir downloads;

    // Each registered type with per-user state and what it still holds; every one needs a check.
    QStringList leftOvers() {
        QStringList found;
        for (const auto &[type, name] : locator.userStateTypes()) {
            const auto check = leftOverChecks().constFind(name);
            if (check == leftOverChecks().cend()) {
                found << name + ": no check in this test";
                continue;
            }
            if (const QString left = (*check)(locator, adapter->values); !left.isEmpty()) found << name + ": " + left;
        }
        found.sort();
        return found;
    }
};

TEST_P(SignOutEmptiesEveryHolderTest, NothingOfThePreviousUserStays) {
    adapter->values = AccountService::storedSession();
    account.lifetime = 120;
    start(standardAreaModules());  // every area, as the program registers them
    ASSERT_TRUE(becomes(AuthState::authenticated));
    fillEveryHolder();
    const QStringList filled = leftOvers();
    ASSERT_EQ(filled.size(), static_cast<qsizetype>(locator.userStateTypes().size()))
        << "not every holder was filled, so the test could not tell: " << filled.join("; ").toStdString();

    GetParam().signOut(locator, account);
    ASSERT_TRUE(advanceUntil([&] { return auth().state() == AuthState::unauthenticated; }, 120s));
    // The held list arrives late for the signed-out user; a late reply must change nothing either.
    service.releaseHeld("space.list");
    advanceUntil([] { return false; }, 5s);

    EXPECT_EQ(leftOvers(), QStringList()) << "kept after the sign-out";
    for (const char *key : {"refresh_token", "session_id", "token_expiry", "user_id"})
        EXPECT_FALSE(adapter->values.contains(key)) << key;
    EXPECT_EQ(manager().phase(), ConnectionPhase::disconnected);
    EXPECT_FALSE(auth().user().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Routes, SignOutEmptiesEveryHolderTest,
    ::testing::Values(SignOutRoute{"TheUserFromTheProfileMenu",
                                   [](ServiceLocator &locator, AccountService &) {
                                       Pending<void> signOut(locator.get<AccountSessionActions>().signOut());
                                       ASSERT_TRUE(spinUntil([&] { return signOut.done(); }));
                                   }},
                      SignOutRoute{"TheServiceEndingTheSession",
                                   [](ServiceLocator &, AccountService &account) {
                                       // Learnt at the proactive refresh before the token expires.
                                       account.endedWith = QStringLiteral("SESSION_REVOKED");
                                   }}),
    [](const auto &info) { return std::string(info.param.name); });

// What the signed-in user reads on the main screen: every area as the program registers it, the real
// main screen in a window, the service on loopback. The open conversation's messages are marked read
// only while the user can see them: not while the window is away, not while the narrow layout's
// conversation list covers them; once they are seen again, what they show is marked read.
class MainScreenReadMarksTest : public SessionEndToEndTest {
protected:
    QJsonArray channel;  // the messages of "c1", newest first as the service lists them
    QJsonArray otherConversations;  // listed after "c1"
    QJsonArray directChats;

    void SetUp() override {
        SessionEndToEndTest::SetUp();
        service.handle("conversation.list", [this](const ServiceRequest &r) {
            QJsonArray list{QJsonObject{{"conversation_id", "c1"}, {"space_id", "sp1"}, {"name", "general"},
                                        {"type", "channel"}, {"is_public", true}, {"last_message_index", 2},
                                        {"last_read_index", 1}}};
            for (const QJsonValue &more : otherConversations) list.append(more);
            r.reply({{"conversations", list}});
        });
        service.handle("conversation.direct_list", [this](const ServiceRequest &r) { r.reply({{"chats", directChats}}); });
        service.handle("message.list", [this](const ServiceRequest &r) { r.reply({{"messages", channel}}); });
        for (qint64 index : {2, 1}) channel.append(message(index));
        adapter->values = AccountService::storedSession();
        start(standardAreaModules());
        ASSERT_TRUE(becomes(AuthState::authenticated));
        ASSERT_TRUE(spinUntil([&] { return !spaces().selectedSpaceId().isEmpty(); }));
    }
    void TearDown() override {
        harness.reset();
        SessionEndToEndTest::TearDown();
    }

    static QJsonObject message(qint64 index) {
        return {{"message_id", QStringLiteral("m%1").arg(index)}, {"conversation_id", "c1"}, {"space_id", "sp1"},
                {"msg_index", index}, {"author_id", "u2"}, {"author_name", "bob"}, {"text", "hi"},
                {"sent_at", "2026-01-15T11:00:00Z"}, {"status", "sent"}};
    }
    MessagesProvider &messages() { return locator.get<MessagesProvider>(); }
    // The indexes the user's read marks named, in order.
    QList<qint64> readMarks() const {
        QList<qint64> out;
        for (const ReceivedFrame &r : service.requestsOf("message.mark_read")) out << r.payload.value("msg_index").toInteger();
        return out;
    }
    void openMainScreen(QSize size) {
        harness = std::make_unique<QmlHarness>();
        ASSERT_TRUE(harness->load("presentation/screens/MainScreen.qml", {}, size)) << harness->errors().toStdString();
        ASSERT_TRUE(spinUntil([&] { return messages().messages().size() == 2 && !messages().isLoading(); }));
        pumpEvents();
    }
    // Another member writes in the open conversation, a frame after anything else arrived; the
    // message shows on the list.
    void arrives(qint64 index) {
        clock.advance(MessagesProvider::kArrivalFrame);
        service.pushEvent("message.new", message(index));
        ASSERT_TRUE(spinUntil([&] { return !messages().messages().isEmpty() && messages().messages().first().msgIndex == index; }));
        pumpEvents();
    }
    static void windowGoes(Qt::ApplicationState state) {
        Q_EMIT qGuiApp->applicationStateChanged(state);
        pumpEvents();
    }

    std::unique_ptr<QmlHarness> harness;
};

TEST_F(MainScreenReadMarksTest, AMessageArrivingWhileTheWindowIsAwayIsReadWhenTheUserIsBack) {
    openMainScreen({1280, 720});
    ASSERT_TRUE(spinUntil([&] { return readMarks() == QList<qint64>{2}; })) << "the opened conversation is seen";

    windowGoes(Qt::ApplicationInactive);
    arrives(3);
    windowGoes(Qt::ApplicationHidden);
    arrives(4);
    EXPECT_EQ(readMarks(), QList<qint64>{2}) << "nobody saw 3 or 4";

    windowGoes(Qt::ApplicationActive);
    ASSERT_TRUE(spinUntil([&] { return readMarks().size() == 2; }));
    EXPECT_EQ(readMarks(), (QList<qint64>{2, 4})) << "back in front, the newest shown is read";
    arrives(5);
    EXPECT_TRUE(spinUntil([&] { return readMarks().last() == 5; })) << "what arrives in sight is read at once";
}

TEST_F(MainScreenReadMarksTest, AMessageArrivingBehindTheNarrowConversationListIsReadWhenTheListCloses) {
    openMainScreen({600, 720});
    ASSERT_TRUE(spinUntil([&] { return readMarks() == QList<qint64>{2}; }));

    harness->click("openConversationsButton");
    ASSERT_TRUE(harness->isShown("conversationsScrim"));
    arrives(3);
    EXPECT_EQ(readMarks(), QList<qint64>{2}) << "the conversation list covers the messages";

    // Wide enough for both side by side: the messages are seen again.
    harness->resize({1280, 720});
    harness->settle();
    ASSERT_TRUE(spinUntil([&] { return readMarks().size() == 2; }));
    EXPECT_EQ(readMarks().last(), 3);

    harness->resize({600, 720});
    harness->settle();
    arrives(4);
    EXPECT_EQ(readMarks().size(), 2) << "narrow again, the open list covers them again";
    harness->click("conversationsScrim");
    ASSERT_TRUE(spinUntil([&] { return readMarks().size() == 3; }));
    EXPECT_EQ(readMarks().last(), 4);
}


// The global search as the user reaches it: Ctrl+K on the real main screen, the query typed, the hit
// opened with Enter, all with the keyboard, against the service on loopback.
class MainScreenSearchTest : public MainScreenReadMarksTest {
protected:
    QJsonArray hits;

    void SetUp() override {
        MainScreenReadMarksTest::SetUp();
        hits = QJsonArray{QJsonObject{{"message_id", "m1"}, {"conversation_id", "c1"}, {"space_id", "sp1"},
                                      {"author_name", "bob"}, {"text", "deploy is done"}, {"msg_index", 1},
                                      {"sent_at", "2026-01-15T11:00:00Z"}}};
        service.handle("search.messages", [this](const ServiceRequest &r) { r.reply({{"results", hits}}); });
        // As the root view does before it shows the window.
        locator.registerSingleton<SnackBarService>(std::make_shared<SnackBarService>(clock));
        openMainScreen({1280, 720});
        // The root view's page stack gives the screen the keyboard.
        harness->root()->forceActiveFocus();
        harness->settle();
    }
    int listRequests() const { return int(service.requestsOf("message.list").size()); }
    MainScreenModel *screenModel() const {
        return harness->root()->findChild<MainScreenModel *>(QString(), Qt::FindDirectChildrenOnly);
    }
    // Ctrl+K, the words typed, the pause over.
    void searchFor(const QString &words) {
        harness->key(Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(spinUntil([&] { return harness->isShown("globalSearchModal"); }));
        harness->settle();
        for (const QChar c : words) QTest::keyClick(harness->window(), c.toLatin1());
        clock.advance(MessageSearchProvider::kDebounce);
        ASSERT_TRUE(spinUntil([&] { return service.count("search.messages") > 0 && harness->find("hitCard") != nullptr; }));
        harness->settle();
    }
};

TEST_F(MainScreenSearchTest, EnterOnAHitOpensItsMessageHighlightedAndLoadsTheConversationOnce) {
    searchFor("deploy");
    const QJsonObject asked = service.requestsOf("search.messages").last().payload;
    EXPECT_EQ(asked.value("query").toString(), "deploy");
    EXPECT_EQ(asked.value("conversation_id").toString(), "c1") << "a conversation is open: the current chat's scope";
    QQuickItem *scope = harness->find("scopeButton");
    ASSERT_TRUE(scope);
    EXPECT_EQ(scope->property("contentItem").value<QQuickItem *>()->property("text").toString(), "В: general")
        << "the scope button names another scope than the one searched";
    EXPECT_TRUE(harness->property("hitPreview", "text").toString().contains("deploy</span></b>"));

    const int listsBefore = listRequests();
    harness->key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !harness->isShown("globalSearchModal"); }));
    pumpEvents();
    EXPECT_EQ(listRequests(), listsBefore + 1) << "loaded once, around the hit";
    EXPECT_EQ(service.requestsOf("message.list").last().payload.value("around_msg_index").toInteger(), 1);
    auto *panel = harness->find("messagesPanel");
    ASSERT_NE(panel, nullptr);
    auto *panelModel = panel->property("model").value<QObject *>();
    auto *scroll = panelModel->property("scroll").value<QObject *>();
    ASSERT_TRUE(spinUntil([&] { return scroll->property("highlightedMessageId").toString() == "m1"; }));
    // Back on the screen, Ctrl+K opens the window again.
    harness->key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(spinUntil([&] { return harness->isShown("globalSearchModal"); }));
}

// The composer nearly always has the keyboard; Ctrl+K there opens the search and leaves the draft
// as it was (on X11 the text field's own binding for it deletes to the end of the line).
TEST_F(MainScreenSearchTest, CtrlKFromTheComposerOpensTheSearchAndKeepsTheDraft) {
    QQuickItem *field = harness->find("composerField");
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    for (const QChar c : QStringLiteral("draft")) QTest::keyClick(harness->window(), c.toLatin1());
    harness->key(Qt::Key_Home);
    ASSERT_EQ(field->property("text").toString(), "draft");

    harness->key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(spinUntil([&] { return harness->isShown("globalSearchModal"); }));
    EXPECT_EQ(field->property("text").toString(), "draft");
}

TEST_F(MainScreenSearchTest, AHitDeletedMeanwhileSaysTheMessageIsGone) {
    hits = QJsonArray{QJsonObject{{"message_id", "m-gone"}, {"conversation_id", "c1"}, {"space_id", "sp1"},
                                  {"text", "deploy later"}, {"msg_index", 2}}};
    searchFor("deploy");
    harness->key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !harness->isShown("globalSearchModal"); }));
    EXPECT_EQ(locator.get<SnackBarService>().text(), "Сообщение больше недоступно.");
}

// Searching inside the open chat, as the user does it: Ctrl+F (or the chat header's search button)
// opens the window in the chat's scope, the words are typed, the arrows step through the hits, and
// Enter lands on the chosen one, highlighted in its conversation.
TEST_F(MainScreenSearchTest, CtrlFSearchesTheOpenChatAndTheArrowsStepToTheHitThatOpens) {
    hits = QJsonArray{QJsonObject{{"message_id", "m2"}, {"conversation_id", "c1"}, {"space_id", "sp1"}, {"author_name", "bob"},
                                  {"text", "hi again"}, {"msg_index", 2}},
                      QJsonObject{{"message_id", "m1"}, {"conversation_id", "c1"}, {"space_id", "sp1"}, {"author_name", "bob"},
                                  {"text", "hi"}, {"msg_index", 1}}};
    harness->key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return harness->isShown("globalSearchModal"); }));
    harness->settle();
    for (const QChar c : QStringLiteral("hi")) QTest::keyClick(harness->window(), c.toLatin1());
    clock.advance(MessageSearchProvider::kDebounce);
    ASSERT_TRUE(spinUntil([&] { return service.count("search.messages") == 1 && harness->find("hitCard") != nullptr; }));
    harness->settle();
    const QJsonObject asked = service.requestsOf("search.messages").last().payload;
    EXPECT_EQ(asked.value("conversation_id").toString(), "c1");
    EXPECT_FALSE(asked.contains("space_ids")) << "only this chat is searched";

    auto *search = harness->find("globalSearchModal")->findChild<GlobalSearchModel *>();
    ASSERT_NE(search, nullptr);
    ASSERT_EQ(search->rowCount(), 2);
    harness->key(Qt::Key_Down);
    EXPECT_EQ(search->selectedIndex(), 1);
    harness->key(Qt::Key_Down);
    EXPECT_EQ(search->selectedIndex(), 0) << "past the last hit, back to the first";
    harness->key(Qt::Key_Up);
    EXPECT_EQ(search->selectedIndex(), 1);
    harness->saveForReview("in_chat_search_second_hit");

    harness->key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !harness->isShown("globalSearchModal"); }));
    auto *panelModel = harness->find("messagesPanel")->property("model").value<QObject *>();
    auto *scroll = panelModel->property("scroll").value<QObject *>();
    EXPECT_TRUE(spinUntil([&] { return scroll->property("highlightedMessageId").toString() == "m1"; }));
    EXPECT_EQ(service.requestsOf("message.list").last().payload.value("around_msg_index").toInteger(), 1);

    // The chat header's button opens the same search again.
    harness->settle();
    harness->click("chatSearchButton");
    ASSERT_TRUE(spinUntil([&] { return harness->isShown("globalSearchModal"); }));
    EXPECT_EQ(screenModel()->searchUi()->globalScope(), GlobalSearchScope::currentChat);
}

// While the window has a query, the conversation list behind it ranks its chats by the hits (then
// name matches) and marks each match with its hit count; closing the window puts the list back.
class MainScreenSearchRankingTest : public MainScreenSearchTest {
protected:
    void SetUp() override {
        otherConversations = QJsonArray{
            QJsonObject{{"conversation_id", "c2"}, {"space_id", "sp1"}, {"name", "random"}, {"type", "channel"}, {"is_public", true}},
            QJsonObject{{"conversation_id", "c3"}, {"space_id", "sp1"}, {"name", "deploy-notes"}, {"type", "channel"},
                        {"is_public", true}}};
        directChats = QJsonArray{QJsonObject{{"id", "d1"}, {"space_id", "sp1"},
                                             {"companion", QJsonObject{{"id", "u2"}, {"nickname", "bob"}}}}};
        MainScreenSearchTest::SetUp();
        auto hit = [](const char *id, const char *conversation, qint64 index) {
            return QJsonObject{{"message_id", id}, {"conversation_id", conversation}, {"space_id", "sp1"}, {"author_name", "bob"},
                               {"text", "deploy"}, {"msg_index", index}};
        };
        hits = QJsonArray{hit("m7", "c2", 7), hit("m1", "c1", 1), hit("m8", "c2", 8), hit("m9", "d1", 9)};
    }
    // The chats' rows from top to bottom, as drawn.
    QStringList chatOrder() const {
        QList<std::pair<qreal, QString>> rows;
        for (const char *id : {"c1", "c2", "c3"})
            if (QQuickItem *row = harness->find(QStringLiteral("conversation_") + id))
                rows.append({row->mapToScene({0, 0}).y(), QString::fromLatin1(id)});
        std::sort(rows.begin(), rows.end());
        QStringList out;
        for (const auto &[y, id] : rows) out.append(id);
        return out;
    }
    QString searchBadgeOf(const QString &id, const QString &kind = QStringLiteral("conversation_")) const {
        QQuickItem *row = harness->find(kind + id);
        QQuickItem *badge = row ? row->findChild<QQuickItem *>("searchBadge") : nullptr;
        return badge && badge->isVisible() ? badge->property("text").toString() : QString();
    }
};

TEST_F(MainScreenSearchRankingTest, TheListRanksChatsByHitsWhileTheQueryIsActiveAndNotAfter) {
    ASSERT_TRUE(spinUntil([&] { return chatOrder().size() == 3; }));
    ASSERT_EQ(chatOrder(), (QStringList{"c1", "c2", "c3"}));
    searchFor("deploy");
    ASSERT_TRUE(spinUntil([&] { return chatOrder() == QStringList{"c2", "c1", "c3"}; })) << chatOrder().join(',').toStdString();
    harness->settle();
    EXPECT_EQ(searchBadgeOf("c2"), "S 2");
    EXPECT_EQ(searchBadgeOf("c1"), "S 1");
    EXPECT_EQ(searchBadgeOf("c3"), "") << "matched by its name, without hits";
    EXPECT_TRUE(harness->find("conversation_c3")->property("searchMatched").toBool());
    EXPECT_EQ(searchBadgeOf("d1", "direct_"), "S 1") << "direct chats are ranked and marked too";
    harness->saveForReview("search_ranked_conversation_list");

    harness->key(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !harness->isShown("globalSearchModal"); }));
    harness->settle();
    EXPECT_EQ(chatOrder(), (QStringList{"c1", "c2", "c3"}));
    EXPECT_EQ(searchBadgeOf("c2"), "");
    EXPECT_FALSE(harness->find("conversation_c2")->property("searchMatched").toBool());
    EXPECT_EQ(searchBadgeOf("d1", "direct_"), "");
}

// The list's own search button opens the window, in the open chat's scope.
TEST_F(MainScreenSearchRankingTest, TheListsSearchButtonOpensTheWindow) {
    harness->click("panelSearchButton");
    ASSERT_TRUE(spinUntil([&] { return harness->isShown("globalSearchModal"); }));
    EXPECT_EQ(screenModel()->searchUi()->globalScope(), GlobalSearchScope::currentChat) << "a chat is open";
}

// A space's integrations as a manager reaches them on the real main screen: the space menu's
// "Интеграции" opens the integrations page for the current space, which loads its three lists and
// shows its bots; the bot form creates one on the wire, and the token's one-time page follows with
// the token the service gave, hidden until asked for.
class MainScreenIntegrationsTest : public MainScreenReadMarksTest {
protected:
    struct RequestedPage {
        QString path;
        QVariantMap properties;
    };
    QList<RequestedPage> requested;
    QObject following;

    void SetUp() override {
        MainScreenReadMarksTest::SetUp();
        service.replyWith("integration.webhook.list", {{"webhooks", QJsonArray{}}});
        service.replyWith("integration.outgoing.list", {{"webhooks", QJsonArray{}}});
        service.replyWith("integration.bot.list",
                          {{"bots", QJsonArray{QJsonObject{{"id", "b1"}, {"space_id", "sp1"}, {"name", "deploy-bot"}}}}});
    }
    void followNavigator() {
        QObject::connect(&locator.get<Navigator>(), &Navigator::stackRequested, &following,
                         [this](int, const QUrl &url, const QVariantMap &properties) {
                             if (url.isEmpty()) return;
                             requested.append({url.toString().section(QStringLiteral("qrc:/Vintorra/"), 1), properties});
                         });
    }
    // Shows the page the navigator asked the stack for last, as the root view's StackView does.
    void showRequested(const QString &page, QSize size = {1280, 720}) {
        ASSERT_FALSE(requested.isEmpty());
        ASSERT_TRUE(requested.last().path.endsWith(page + ".qml")) << requested.last().path.toStdString();
        ASSERT_TRUE(harness->load(requested.last().path, requested.last().properties, size))
            << harness->errors().toStdString();
        pumpEvents();
        harness->settle();
    }
};

TEST_F(MainScreenIntegrationsTest, TheSpaceMenuOpensTheIntegrationsAndABotIsCreatedThere) {
    openMainScreen({1280, 720});
    followNavigator();
    harness->click("selectorHeader");
    harness->settle();
    ASSERT_TRUE(harness->isShown("spaceMenuIntegrations"));
    harness->click("spaceMenuIntegrations");
    pumpEvents();
    ASSERT_EQ(locator.get<Navigator>().currentPage(), "IntegrationsScreen");
    EXPECT_EQ(requested.last().properties.value("spaceId"), "sp1") << "the page is for the current space";

    showRequested("IntegrationsScreen");
    for (const char *list : {"integration.webhook.list", "integration.outgoing.list", "integration.bot.list"}) {
        ASSERT_TRUE(service.waitForRequests(list)) << list;
        EXPECT_EQ(service.requestsOf(list).last().payload.value("space_id"), "sp1") << list;
    }
    harness->click("botsTab");
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->isShown("botCard_b1");
    }));

    harness->click("createBotFab");
    pumpEvents();
    showRequested("BotFormScreen", {900, 1500});
    harness->find("botNameField")->setProperty("text", "ci-bot");
    service.replyWith("integration.bot.create",
                      {{"bot", QJsonObject{{"id", "b2"}, {"space_id", "sp1"}, {"name", "ci-bot"}}}, {"token", "qvb_once"}});
    ASSERT_TRUE(harness->isShown("botSubmit"));
    harness->click("botSubmit");
    ASSERT_TRUE(spinUntil([&] { return locator.get<Navigator>().currentPage() == "BotTokenRevealScreen"; }))
        << service.count("integration.bot.create") << " create requests; " << harness->property("botFormError", "text").toString().toStdString();
    EXPECT_EQ(service.requestsOf("integration.bot.create").last().payload.value("name"), "ci-bot");
    EXPECT_EQ(locator.get<IntegrationBotsProvider>().entryNames(), (QStringList{"deploy-bot", "ci-bot"}));

    showRequested("BotTokenRevealScreen");
    EXPECT_EQ(harness->property("tokenValue", "text").toString(), QString(32, QChar(0x2022))) << "hidden at first";
    EXPECT_FALSE(harness->property("revealDone", "enabled").toBool());
    harness->click("toggleToken");
    harness->settle();
    EXPECT_EQ(harness->property("tokenValue", "text").toString(), "qvb_once");
}

// The bot's page invites it into a channel of the space: the button lists the channels and the
// chosen one goes out on the wire.
TEST_F(MainScreenIntegrationsTest, TheBotPageInvitesTheBotIntoAChosenChannel) {
    openMainScreen({1280, 720});
    followNavigator();
    harness->click("selectorHeader");
    harness->settle();
    harness->click("spaceMenuIntegrations");
    pumpEvents();
    showRequested("IntegrationsScreen");
    harness->click("botsTab");
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->isShown("botCard_b1");
    }));
    harness->click("botCard_b1");
    pumpEvents();
    showRequested("BotDetailScreen");

    service.replyWith("integration.bot.invite", {{"success", true}});
    ASSERT_TRUE(harness->isShown("inviteBot"));
    harness->click("inviteBot");
    harness->settle();
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->isShown("inviteCandidate_c1");
    })) << "the channel list opens";
    harness->click("inviteCandidate_c1");
    ASSERT_TRUE(service.waitForRequests("integration.bot.invite"));
    const QJsonObject invite = service.requestsOf("integration.bot.invite").last().payload;
    EXPECT_EQ(invite.value("conversation_id"), "c1");
    EXPECT_EQ(invite.value("space_id"), "sp1");
}

} // namespace

namespace {

// Notifications on the composed app: every area as the program registers it, the real main screen,
// the service on loopback and a notification server of our own on the private session bus. The
// open conversation holds back its pushes only while the window is in front; a click on a
// notification opens its conversation; the bell mutes and the mute holds the next push back.
class MainScreenNotificationsTest : public MainScreenReadMarksTest {
protected:
    FakeNotificationServer server;

    void SetUp() override {
        if (!server.available()) GTEST_SKIP() << "no private session bus with a free notification name";
        otherConversations.append(QJsonObject{{"conversation_id", "c2"}, {"space_id", "sp1"}, {"name", "random"},
                                              {"type", "channel"}, {"is_public", true}, {"last_message_index", 0},
                                              {"last_read_index", 0}});
        MainScreenReadMarksTest::SetUp();
    }
    // The service pushes a message notification; returns once the client has handled the frame.
    void pushMessage(const QString &conversationId, const QString &body) {
        int received = 0;
        QObject context;
        QObject::connect(&locator.get<WebSocketClient>(), &WebSocketClient::messageStream, &context,
                         [&received](const QJsonObject &frame) {
                             if (frame.value("type").toString() == "notification.push.message") ++received;
                         });
        service.pushEvent("notification.push.message",
                          {{"title", "bob в #general"},
                           {"body", body},
                           {"data", QJsonObject{{"conversation_id", conversationId}, {"space_id", "sp1"},
                                                {"message_id", "m-" + body}, {"mention", "false"}}}});
        ASSERT_TRUE(spinUntil([&] { return received == 1; }));
        pumpEvents();
    }
    QStringList shownBodies() const {
        QStringList out;
        for (const auto &shown : server.shown()) out << shown.body;
        return out;
    }
    ConversationsProvider &conversations() { return locator.get<ConversationsProvider>(); }
};

TEST_F(MainScreenNotificationsTest, TheOpenConversationIsHeldBackOnlyInFrontAndAClickOpensItsPlace) {
    openMainScreen({1280, 720});
    ASSERT_EQ(conversations().selectedConversationId(), "c1");
    ASSERT_TRUE(spinUntil([&] { return !service.requestsOf("notify.push.endpoint.upsert").isEmpty(); }));

    pushMessage("c1", "в открытом");
    pushMessage("c2", "в другом");
    windowGoes(Qt::ApplicationInactive);
    pushMessage("c1", "окно в фоне");
    ASSERT_TRUE(spinUntil([&] { return server.shown().size() == 2; }, 3000)) << shownBodies().join('|').toStdString();
    pumpEvents(20);
    EXPECT_EQ(shownBodies(), (QStringList{"в другом", "окно в фоне"}));
    EXPECT_EQ(server.shown().first().summary, "bob в #general");

    server.invoke(server.shown().first().id);
    EXPECT_TRUE(spinUntil([&] { return conversations().selectedConversationId() == "c2"; }))
        << conversations().selectedConversationId().toStdString();
}

TEST_F(MainScreenNotificationsTest, TheBellMutesTheOpenConversationAndItsPushesStayQuiet) {
    service.handle("notify.mute.set", [](const ServiceRequest &r) {
        r.reply({{"mute", QJsonObject{{"scope", "CONVERSATION"}, {"scope_id", r.payload().value("scope_id")},
                                      {"muted", true}}}});
    });
    openMainScreen({1280, 720});
    windowGoes(Qt::ApplicationInactive);
    auto &holder = locator.get<NotificationProvider>();
    ASSERT_TRUE(runTask(holder.muteConversation("c1", 900, false)));
    pumpEvents(10);
    EXPECT_EQ(harness->property("bellButton", "iconName").toString(), "notifications_off");
    pushMessage("c1", "тихо");
    pumpEvents(20);
    EXPECT_TRUE(server.shown().isEmpty());

    // The crossed bell lifts the mute; the next push is heard.
    harness->click("bellButton");
    ASSERT_TRUE(spinUntil([&] { return !holder.isMuted("c1"); }));
    pushMessage("c1", "снова слышно");
    ASSERT_TRUE(spinUntil([&] { return server.shown().size() == 1; }, 3000));
    EXPECT_EQ(shownBodies(), QStringList{"снова слышно"});
}

// The popup as the user works it: the bell opens it on the open conversation, a level row and the
// mute switch are clicked, "Готово" sends just those two changes, and the muted conversation's next
// push stays quiet.
TEST_F(MainScreenNotificationsTest, ThePopupsRowsSetTheLevelAndTheMuteThatDoneSends) {
    service.handle("notify.settings.get", [](const ServiceRequest &r) { r.reply({{"settings", QJsonObject{}}}); });
    service.handle("notify.settings.update", [](const ServiceRequest &r) { r.reply({{"settings", r.payload()}}); });
    service.handle("notify.mute.set", [](const ServiceRequest &r) {
        r.reply({{"mute", QJsonObject{{"scope", "CONVERSATION"}, {"scope_id", r.payload().value("scope_id")},
                                      {"muted", true}}}});
    });
    openMainScreen({1280, 720});
    windowGoes(Qt::ApplicationInactive);
    harness->click("bellButton");
    ASSERT_TRUE(harness->showsSoon("popupDone")) << "the bell opens no popup";
    for (const char *row : {"level-1", "level0", "level1", "level2", "mentionsAlwaysNotify", "muteSwitch"})
        EXPECT_TRUE(harness->isShown(row)) << row;
    EXPECT_TRUE(harness->property("level-1", "checked").toBool()) << "a conversation without its own level follows the space";

    harness->click("level1");
    harness->click("muteSwitch");
    ASSERT_TRUE(harness->showsSoon("muteDuration")) << "the durations come with the switch";
    EXPECT_TRUE(harness->property("level1", "checked").toBool());
    EXPECT_FALSE(harness->property("level-1", "checked").toBool());
    harness->click("popupDone");
    ASSERT_TRUE(spinUntil([&] { return service.count("notify.mute.set") == 1 && service.count("notify.settings.update") == 1; }));
    const QJsonObject level = service.requestsOf("notify.settings.update").first().payload;
    EXPECT_EQ(level.value("level").toString(), "MENTIONS_ONLY");
    EXPECT_EQ(level.value("scope_id").toString(), "c1");
    EXPECT_EQ(service.requestsOf("notify.mute.set").first().payload.value("scope_id").toString(), "c1");
    ASSERT_TRUE(spinUntil([&] { return !harness->isShown("popupDone"); })) << "\"Готово\" leaves the popup open";
    ASSERT_TRUE(spinUntil([&] { return harness->property("bellButton", "iconName").toString() == "notifications_off"; }));

    pushMessage("c1", "тихо");
    pumpEvents(20);
    EXPECT_TRUE(server.shown().isEmpty()) << shownBodies().join('|').toStdString();
}

// Threads and the hovered message's keys as the user reaches them on the real main screen, against
// the service on loopback: "Начать тред" in the menu and Ctrl+Shift+T create the thread on the
// service and open it beside the chat, and what is written there goes into it; Ctrl+R and Ctrl+E
// act on the message under the pointer, only where its menu offers the act.
class MainScreenThreadsTest : public MainScreenReadMarksTest {
protected:
    void SetUp() override {
        MainScreenReadMarksTest::SetUp();
        // The older message is the user's own.
        QJsonObject mine = channel.at(1).toObject();
        mine.insert("author_id", "u1");
        mine.insert("author_name", "ann");
        channel.replace(1, mine);
        // The newer one is bob's, who gave his full name.
        QJsonObject bobs = channel.at(0).toObject();
        bobs.insert("author_first_name", "Борис");
        bobs.insert("author_last_name", "Орлов");
        channel.replace(0, bobs);
        service.handle("message.list", [this](const ServiceRequest &r) {
            r.reply({{"messages", r.payload().value("conversation_id").toString() == "c1" ? channel : QJsonArray{}}});
        });
        service.handle("thread.create", [](const ServiceRequest &r) {
            r.reply({{"thread_id", "t1"}, {"space_id", "sp1"}, {"type", "thread"}, {"name", "Тред"},
                     {"parent_id", r.payload().value("parent_conversation_id")}});
        });
        service.handle("message.send", [](const ServiceRequest &r) {
            r.reply({{"message", QJsonObject{{"message_id", "r1"}, {"conversation_id", r.payload().value("conversation_id")},
                                             {"space_id", "sp1"}, {"msg_index", 1}, {"author_id", "u1"},
                                             {"text", r.payload().value("text")}, {"sent_at", "2026-01-15T11:05:00Z"},
                                             {"status", "sent"}}}});
        });
        locator.registerSingleton<SnackBarService>(std::make_shared<SnackBarService>(clock));
        openMainScreen({1280, 720});
        harness->root()->forceActiveFocus();
        harness->settle();
    }

    QQuickItem *rowOf(const QString &id) const {
        QQuickItem *list = harness->find("timelineList");
        for (int i = 0; list && i < list->property("count").toInt(); ++i) {
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
            if (row && row->property("messageId").toString() == id) return row;
        }
        return nullptr;
    }
    // The pointer rests on a message's row.
    void pointAt(const QString &id) {
        QQuickItem *row = rowOf(id);
        ASSERT_TRUE(row) << id.toStdString();
        const QPointF centre = row->mapToScene(QPointF(row->width() / 3, row->height() / 2));
        QTest::mouseMove(harness->window(), centre.toPoint());
        harness->settle();
        QObject *panelModel = harness->find("messagesPanel")->property("model").value<QObject *>();
        QObject *hover = panelModel->property("hover").value<QObject *>();
        ASSERT_EQ(hover->property("hoveredId").toString(), id) << centre.x() << "," << centre.y();
    }
    // The composer of the chat column (the first) or of the open thread.
    QObject *composerIn(const char *container) const {
        QQuickItem *root = harness->find(container);
        QList<QQuickItem *> items{root};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (!items.at(i)) continue;
            if (auto *composer = items.at(i)->property("composer").value<QObject *>()) return composer;
            items += items.at(i)->childItems();
        }
        return nullptr;
    }
    QStringList threadRoots() const {
        QStringList out;
        for (const ReceivedFrame &r : service.requestsOf("thread.create")) out << r.payload.value("root_message_id").toString();
        return out;
    }
};

TEST_F(MainScreenThreadsTest, TheMenusStartThreadCreatesItOpensItAndTheReplyGoesIntoIt) {
    QQuickItem *timeline = harness->find("messageTimeline");
    ASSERT_TRUE(timeline);
    QMetaObject::invokeMethod(timeline, "openMenu", Q_ARG(int, 0), Q_ARG(QString, "m2"), Q_ARG(double, 200.0),
                              Q_ARG(double, 200.0), Q_ARG(QString, QString()));
    harness->settle();
    ASSERT_TRUE(harness->find("menu_create_thread"));
    harness->click("menu_create_thread");
    ASSERT_TRUE(spinUntil([&] { return harness->isShown("threadPanel"); })) << "the new thread opens beside the chat";
    EXPECT_EQ(threadRoots(), QStringList{"m2"});
    const QJsonObject asked = service.requestsOf("thread.create").first().payload;
    EXPECT_EQ(asked.value("parent_conversation_id").toString(), "c1");

    // The thread's composer has the keyboard, so the reply is typed straight into the thread.
    QQuickItem *field = nullptr;
    for (QQuickItem *item : harness->find("threadPanel")->findChildren<QQuickItem *>("composerField")) field = item;
    ASSERT_TRUE(field);
    ASSERT_TRUE(spinUntil([&] { return field->hasActiveFocus(); })) << "the opened thread's composer does not take the keyboard";
    for (const char c : std::string("first reply")) QTest::keyClick(harness->window(), c);
    harness->key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return service.count("message.send") == 1; }));
    const QJsonObject sent = service.requestsOf("message.send").first().payload;
    EXPECT_EQ(sent.value("conversation_id").toString(), "t1");
    EXPECT_EQ(sent.value("text").toString(), "first reply");
}

// The open thread is read only while the user can see it, like the chat beside it: a reply arriving
// while the window is away stays unread until the window is back in front.
TEST_F(MainScreenThreadsTest, AReplyArrivingInTheOpenThreadWhileTheWindowIsAwayIsReadWhenTheUserIsBack) {
    pointAt("m2");
    harness->key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(spinUntil([&] { return harness->isShown("threadPanel"); }));
    auto *thread = qobject_cast<MessagesProvider *>(locator.get<ThreadProvider>().threadMessagesObject());
    ASSERT_TRUE(thread);
    ASSERT_TRUE(spinUntil([&] { return !thread->isLoading(); }));
    const auto threadReadMarks = [&] {
        QList<qint64> out;
        for (const ReceivedFrame &r : service.requestsOf("message.mark_read"))
            if (r.payload.value("conversation_id").toString() == "t1") out << r.payload.value("msg_index").toInteger();
        return out;
    };
    const auto replyArrives = [&](qint64 index) {
        clock.advance(MessagesProvider::kArrivalFrame);
        QJsonObject reply = message(index);
        reply.insert("message_id", QStringLiteral("t1-%1").arg(index));
        reply.insert("conversation_id", "t1");
        service.pushEvent("message.new", reply);
        ASSERT_TRUE(spinUntil([&] { return !thread->messages().isEmpty() && thread->messages().first().msgIndex == index; }));
        pumpEvents();
    };

    windowGoes(Qt::ApplicationInactive);
    replyArrives(1);
    EXPECT_EQ(threadReadMarks(), QList<qint64>{}) << "nobody saw the reply";

    windowGoes(Qt::ApplicationActive);
    ASSERT_TRUE(spinUntil([&] { return !threadReadMarks().isEmpty(); }));
    EXPECT_EQ(threadReadMarks().last(), 1) << "back in front, the reply shown is read";
    replyArrives(2);
    EXPECT_TRUE(spinUntil([&] { return threadReadMarks().last() == 2; })) << "what arrives in sight is read at once";
}

TEST_F(MainScreenThreadsTest, AThreadTheServiceRefusesIsToldAndNothingOpens) {
    service.replyError("thread.create", "permission denied");
    pointAt("m2");
    harness->key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(spinUntil([&] { return locator.get<SnackBarService>().text().startsWith("Failed to create thread: "); }))
        << locator.get<SnackBarService>().text().toStdString();
    EXPECT_FALSE(harness->isShown("threadPanel"));
}

// The composer takes the keyboard when the conversation opens and keeps Ctrl+E for inline code; a
// click on the timeline gives the keyboard to the list, and the screen's keys reach the hovered row.
TEST_F(MainScreenThreadsTest, TheKeysActOnTheHoveredMessageWhereItsMenuOffersTheAct) {
    QObject *composer = composerIn("composerSlot");
    ASSERT_TRUE(composer);
    QQuickItem *list = harness->find("timelineList");
    ASSERT_TRUE(list);
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, list->mapToScene(QPointF(list->width() / 2, 10)).toPoint());
    harness->settle();
    ASSERT_TRUE(list->hasActiveFocus());

    pointAt("m2");  // someone else's: a reply and a thread, no edit
    harness->key(Qt::Key_E, Qt::ControlModifier);
    harness->settle();
    EXPECT_FALSE(composer->property("isEditing").toBool());

    pointAt("m1");  // the user's own
    harness->key(Qt::Key_E, Qt::ControlModifier);
    harness->settle();
    EXPECT_TRUE(composer->property("isEditing").toBool());

    // The composer has the keyboard again; Ctrl+R is not one of its keys and still reaches the screen.
    pointAt("m2");
    harness->key(Qt::Key_R, Qt::ControlModifier);
    harness->settle();
    EXPECT_TRUE(composer->property("isReplying").toBool());
    EXPECT_FALSE(composer->property("isEditing").toBool());
    EXPECT_EQ(composer->property("replyAuthor").toString(), "Борис Орлов") << "the name shown above the message, not the login";

    harness->key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(spinUntil([&] { return harness->isShown("threadPanel"); }));
    EXPECT_EQ(threadRoots(), QStringList{"m2"});
}

TEST_F(MainScreenThreadsTest, WhileTheComposerHasTheKeyboardCtrlEStaysItsCodeFormat) {
    QObject *composer = composerIn("composerSlot");
    ASSERT_TRUE(composer);
    QQuickItem *field = harness->find("composerSlot")->findChild<QQuickItem *>("composerField");
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    pointAt("m1");
    harness->key(Qt::Key_E, Qt::ControlModifier);
    harness->settle();
    EXPECT_FALSE(composer->property("isEditing").toBool()) << "the field's own Ctrl+E wins while it has the keyboard";
}

} // namespace
