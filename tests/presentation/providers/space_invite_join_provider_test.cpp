/*
 * Tests the flow that takes an invite token from preview to membership, with sign-in changes,
 * approval, failure and stored records in between. The preview comes from a stub, while join
 * requests run through the use cases to a scripted socket client. Tests typically build a flow,
 * report the auth state, open a token and submit, then read the page state and the record in
 * storage. Storage, bus, clock and space list belong to the fixture, so a second flow can pick up
 * what was stored before it.
 */
#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/repositories/space_invite_repository_impl.h"
#include "domain/events/auth_events.h"
#include "domain/events/space_events.h"
#include "domain/use_cases/invites/invite_use_cases.h"
#include "presentation/providers/invites/joined_space_selector.h"
#include "presentation/providers/invites/space_invite_join_provider.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"
#include "manual_clock.h"
#include "memory_storage_repository.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::jsonObject;
using vintorra::testing::ManualClock;
using vintorra::testing::MemoryStorageRepository;
using vintorra::testing::pumpEvents;
using vintorra::testing::runTask;
using State = SpaceInviteJoinState;

namespace {

// Stands in for the space list without real loading. ids starts empty, so contains("s1") turns
// true only after loadSpaces has copied idsAfterLoad, and select just notes the id for the test to
// read.
class ScriptedSpaceList final : public JoinedSpaceSelector {
public:
    bool hasSpaces() const override { return !ids.isEmpty(); }
    bool isLoading() const override { return false; }
    QCoro::Task<> loadSpaces() override {
        ++loads;
        ids = idsAfterLoad;
        co_return;
    }
    bool contains(const QString &spaceId) const override { return ids.contains(spaceId); }
    void select(const QString &spaceId) override { selected = spaceId; }

    QStringList ids;
    QStringList idsAfterLoad;
    QString selected;
    int loads = 0;
};

// The preview answers through a scripted repository seam: the HTTP side has its own tests.
class PreviewStub final : public SpaceInviteRepositoryImpl {
public:
    using SpaceInviteRepositoryImpl::SpaceInviteRepositoryImpl;
    // The token is noted before the failure is raised, so failed previews are recorded as well. A
    // set failure wins over preview and must be reset before a later success. The join calls are
    // inherited and go through the client.
    QCoro::Task<SpaceInvitePreview> previewInviteLink(QString token) override {
        tokens << token;
        if (failure) failure->raise();
        co_return preview;
    }
    SpaceInvitePreview preview;
    std::shared_ptr<const ApiException> failure;
    QStringList tokens;
};

class JoinFlowTest : public ::testing::Test {
protected:
    // The default link needs approval, so submit starts with request_join unless a test changes
    // requireApproval.
    JoinFlowTest() {
        repo.preview = SpaceInvitePreview::fromJson(
            jsonObject(R"({"status": "active", "require_approval": true, "space": {"id": "s1", "name": "Дизайн"}})"));
        spaces.idsAfterLoad = {"s0", "s1"};
    }

    // Replaces any earlier flow over the same storage, much as a restart would. The new flow is
    // built before the old one is destroyed, so both exist for a moment.
    void makeFlow() {
        flow = std::make_unique<SpaceInviteJoinProvider>(SpaceInviteJoinProvider::Dependencies{
            preview, join, requestJoin, cancel, storage, bus, pendingToken, clearToken, spaces, clock});
    }
    QJsonObject stored() const {
        return QJsonDocument::fromJson(storage.values.value(SpaceInviteJoinProvider::storageKey).toUtf8()).object();
    }
    // The age is subtracted from the manual clock, and milliseconds are kept in the text so that a
    // record one millisecond past the limit can be told from one exactly at it.
    void storeRecord(const QString &stage, qint64 ageMs, const QString &requestId = {}) {
        QJsonObject record{{"token", "tok1234"},
                           {"created_at", clock.now().addMSecs(-ageMs).toLocalTime().toString(Qt::ISODateWithMs)},
                           {"stage", stage}};
        if (!requestId.isEmpty()) record.insert("request_id", requestId);
        storage.values.insert(SpaceInviteJoinProvider::storageKey,
                              QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
    }

    ManualClock clock;
    FakeWebSocketClient client;
    ApiLogger logger{LogLevel::error};
    EventBus bus;
    MemoryStorageRepository storage;
    std::function<QString()> pendingToken = [] { return QString(); };
    std::function<void(const QString &)> clearToken = [](const QString &) {};
    ScriptedSpaceList spaces;
    PreviewStub repo{client, ApiConfig{}, logger, clock};
    PreviewSpaceInviteLinkUseCase preview{repo};
    JoinSpaceInviteLinkUseCase join{repo};
    RequestSpaceInviteJoinUseCase requestJoin{repo};
    CancelSpaceInviteJoinRequestUseCase cancel{repo};
    // Declared last and therefore destroyed first, while everything handed to it still exists.
    std::unique_ptr<SpaceInviteJoinProvider> flow;
};

} // namespace

TEST_F(JoinFlowTest, PreviewAndAuthenticationDecideTheFirstPage) {
    struct Case {
        const char *name;
        const char *preview;  // nullptr: the preview fails
        bool signedIn;
        bool verified;
        State expected;
        const char *invalidStatus;
    };
    // The link is judged before the sign-in: an unknown link gives invalidLink even to a
    // signed-out user, not authRequired. A preview with no status at all reads as not_found.
    const Case cases[] = {
        {"signed out", R"({"status": "active"})", false, false, State::authRequired, ""},
        {"unverified", R"({"status": "active"})", true, false, State::emailVerificationRequired, ""},
        {"ready", R"({"status": "active"})", true, true, State::previewReady, ""},
        {"expired link", R"({"status": "expired"})", true, true, State::invalidLink, "expired"},
        {"unknown link", R"({})", false, false, State::invalidLink, "not_found"},
        {"preview failed", nullptr, true, true, State::error, ""},
    };
    for (const auto &c : cases) {
        makeFlow();
        flow->updateAuthState(c.signedIn, c.verified);
        repo.failure.reset();
        if (c.preview)
            repo.preview = SpaceInvitePreview::fromJson(jsonObject(c.preview));
        else
            repo.failure = NetworkException(QStringLiteral("Invite preview timed out")).clone();
        runTask(flow->openToken("  tok1234  "));
        EXPECT_EQ(flow->state(), c.expected) << c.name;
        EXPECT_EQ(flow->invalidStatusText(), c.invalidStatus) << c.name;
        EXPECT_EQ(repo.tokens.last(), "tok1234") << c.name;
        // Only an invalid link drops the record. The last row follows one that removed it, so the
        // record found there was written by its own run, although its preview failed.
        const bool keepsRecord = c.expected != State::invalidLink;
        EXPECT_EQ(storage.values.contains(SpaceInviteJoinProvider::storageKey), keepsRecord) << c.name;
    }
    EXPECT_EQ(flow->errorMessageText(), SpaceInviteJoinProvider::humanError("Invite preview timed out"));
}

TEST_F(JoinFlowTest, SigningInAndVerifyingMoveTheFlowOn) {
    makeFlow();
    flow->updateAuthState(false, false);
    runTask(flow->openToken("tok1234"));
    ASSERT_EQ(flow->state(), State::authRequired);
    // No token is opened again: the change of auth state alone moves the waiting flow to its next
    // page.
    flow->updateAuthState(true, false);
    EXPECT_EQ(flow->state(), State::emailVerificationRequired);
    flow->updateAuthState(true, true);
    EXPECT_EQ(flow->state(), State::previewReady);
    flow->updateAuthState(false, false);
    EXPECT_EQ(flow->state(), State::idle) << "losing the sign-in ends the flow";
    // The state changes at once, but the record is checked only after the event loop has run,
    // since nothing here awaits its removal.
    pumpEvents();
    EXPECT_FALSE(storage.values.contains(SpaceInviteJoinProvider::storageKey));
}

TEST_F(JoinFlowTest, ARequestWaitsAndTheApprovalJoinsAndSelectsTheSpace) {
    makeFlow();
    flow->updateAuthState(true, true);
    runTask(flow->openToken("tok1234"));
    client.replyWith("space.invite_link.request_join", jsonObject(R"({"status": "PENDING", "space_id": "s1", "request_id": "q1"})"));
    runTask(flow->submit());
    EXPECT_EQ(flow->state(), State::pendingApproval);
    EXPECT_EQ(stored().value("stage").toString(), "pending");
    EXPECT_EQ(stored().value("request_id").toString(), "q1");
    // Hiding only takes the page away: the approval further down still completes the join.
    flow->hidePendingApproval();
    EXPECT_TRUE(flow->flowHidden());

    QSignalSpy notices(flow.get(), &SpaceInviteJoinProvider::joinNoticeRequested);
    // The space is the same and only the request id differs, so matching on the space alone would
    // end the flow here.
    bus.emit(SpaceJoinRejectedEvent("s1", "other", "", ""));
    pumpEvents();
    EXPECT_EQ(flow->state(), State::pendingApproval) << "another request's rejection is not ours";
    bus.emit(SpaceJoinApprovedEvent("s1", "q1"));
    pumpEvents();
    EXPECT_EQ(flow->state(), State::joined);
    EXPECT_EQ(spaces.selected, "s1");
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().first().toString(), "Вы вступили в пространство");
    EXPECT_FALSE(storage.values.contains(SpaceInviteJoinProvider::storageKey));
}

// The same space joined twice in one run announces both joins.
TEST_F(JoinFlowTest, EveryJoinIsAnnounced) {
    makeFlow();
    flow->updateAuthState(true, true);
    repo.preview.requireApproval = false;
    client.replyWith("space.invite_link.join", jsonObject(R"({"status": "JOINED", "space_id": "s1"})"));
    QSignalSpy notices(flow.get(), &SpaceInviteJoinProvider::joinNoticeRequested);
    // Both rounds return the same space id, so a notice tied to a change of id would be raised
    // only once. dismiss ends the first round before the token is opened again.
    for (int i = 0; i < 2; ++i) {
        runTask(flow->openToken("tok1234"));
        runTask(flow->submit());
        EXPECT_EQ(flow->state(), State::joined);
        runTask(flow->dismiss());
    }
    EXPECT_EQ(notices.size(), 2);
}

// A service that keeps changing its mind gets one switch per press, then the error page.
TEST_F(JoinFlowTest, TheJoinModeSwitchesAtMostOncePerSubmit) {
    makeFlow();
    flow->updateAuthState(true, true);
    runTask(flow->openToken("tok1234"));
    // The preview asks for approval, so submit sends request_join, is told approval_not_required
    // and switches to join. That answers approval_required, which would send it back; instead it
    // stops with an error after one request of each kind.
    client.replyError("space.invite_link.request_join", "approval_not_required");
    client.replyError("space.invite_link.join", "approval_required");
    runTask(flow->submit());
    EXPECT_EQ(flow->state(), State::error);
    EXPECT_EQ(flow->errorMessageText(), "Режим приглашения изменился. Повторите попытку.");
    EXPECT_EQ(client.count("space.invite_link.request_join"), 1);
    EXPECT_EQ(client.count("space.invite_link.join"), 1);

    // The preview still asks for approval, so this press again starts with request_join and uses
    // its one switch to reach join. ALREADY_MEMBER counts as joined.
    client.replyWith("space.invite_link.join", jsonObject(R"({"status": "ALREADY_MEMBER", "space_id": "s1"})"));
    runTask(flow->retryPreview());
    runTask(flow->submit());
    EXPECT_EQ(flow->state(), State::joined) << "one switch still helps";
    EXPECT_EQ(flow->joinStatus(), QString("ALREADY_MEMBER"));
}

TEST_F(JoinFlowTest, TerminalRedeemErrorsShowTheInvalidPage) {
    makeFlow();
    flow->updateAuthState(true, true);
    runTask(flow->openToken("tok1234"));
    // The preview found the link active, so the refusal comes only at submit. The code
    // link_exhausted becomes the status exhausted.
    client.replyError("space.invite_link.request_join", "link_exhausted");
    runTask(flow->submit());
    EXPECT_EQ(flow->state(), State::invalidLink);
    EXPECT_EQ(flow->invalidStatusText(), "exhausted");
}

TEST_F(JoinFlowTest, AStoredRecordLivesTwentyFourHours) {
    struct Case {
        const char *name;
        qint64 ageMs;
        bool taken;
    };
    // The limit is inclusive: 24 * 3600 * 1000 gives 86,400,000 ms and is still taken, while
    // 86,400,001 ms is not.
    const Case cases[] = {
        {"exactly 24 h", 24LL * 3600 * 1000, true},
        {"a millisecond older", 24LL * 3600 * 1000 + 1, false},
    };
    for (const auto &c : cases) {
        storage.values.clear();
        repo.tokens.clear();
        storeRecord("preview", c.ageMs);
        makeFlow();
        runTask(flow->initialize());
        pumpEvents();
        // A preview request is the sign that the record was taken up. No auth state has been
        // reported, so a record at this stage does not wait for one.
        EXPECT_EQ(!repo.tokens.isEmpty(), c.taken) << c.name;
        EXPECT_EQ(storage.values.contains(SpaceInviteJoinProvider::storageKey), c.taken) << c.name;
    }
}

TEST_F(JoinFlowTest, AStoredRequestWaitsForTheSignInState) {
    storeRecord("pending", 1000, "q1");
    makeFlow();
    runTask(flow->initialize());
    pumpEvents();
    EXPECT_TRUE(repo.tokens.isEmpty()) << "held back until the sign-in state is known";
    flow->updateAuthState(true, true);
    pumpEvents();
    // The pending page and q1 come from the stored record alone: submit is not called and no reply
    // to request_join is scripted.
    EXPECT_EQ(flow->state(), State::pendingApproval);
    EXPECT_EQ(flow->requestId(), QString("q1"));

    storeRecord("pending", 1000, "q1");
    makeFlow();
    runTask(flow->initialize());
    // Signed out is a known state, unlike the silence before it, and it discards the stored
    // request instead of holding it back further.
    flow->updateAuthState(false, false);
    pumpEvents();
    EXPECT_EQ(flow->state(), State::idle);
    EXPECT_FALSE(storage.values.contains(SpaceInviteJoinProvider::storageKey));
}

TEST_F(JoinFlowTest, HumanErrorsNameNoTestServer) {
    const QStringList messages = {"Invite preview timed out", "Failed to load invite preview",
                                  "The server is currently unavailable. Please try again later.",
                                  "Server not found. Please verify the server address.",
                                  "Unable to connect to server. Please check your internet connection."};
    for (const QString &message : messages) {
        const QString text = SpaceInviteJoinProvider::humanError(message);
        EXPECT_NE(text, message);
        for (const char *hint : {"тестов", "WS_URL", "backend", "Backend"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(hint))) << text.toStdString();
    }
    // An empty message gets the general text, so the page is not left blank, while a message with
    // no known wording is passed on unchanged.
    EXPECT_EQ(SpaceInviteJoinProvider::humanError(""), "Не удалось обработать приглашение");
    EXPECT_EQ(SpaceInviteJoinProvider::humanError("rate limit exceeded"), "Слишком много попыток. Попробуйте позже.");
    EXPECT_EQ(SpaceInviteJoinProvider::humanError("custom"), "custom");
}
