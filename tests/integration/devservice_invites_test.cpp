// Invites end to end against the devservice in-process: a manager makes a link that needs
// approval and hands out a tag; a newcomer opens it (the preview over HTTP), asks to join, the
// manager sees the request arrive and approves it, and the newcomer lands in the space with the
// tag. A link without approval joins at once.
#include "devservice_test_fixture.h"
#include "families/space_store.h"

#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/repositories/space_invite_repository_impl.h"
#include "data/repositories/space_repository_impl.h"
#include "domain/use_cases/invites/invite_use_cases.h"
#include "domain/use_cases/spaces/create_space_use_case.h"
#include "domain/use_cases/spaces/load_spaces_use_case.h"
#include "presentation/providers/invites/invite_flow_bindings.h"
#include "presentation/providers/invites/space_invite_join_provider.h"
#include "presentation/providers/invites/space_invites_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "support/async_helpers.h"
#include "support/fake_connection_manager.h"
#include "support/frame_decoders.h"
#include "support/memory_storage_repository.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

// One signed-in client with the invite holders the views use.
struct InviteClient {
    // Builds the client from the socket up: repositories on the socket, use cases on the
    // repositories, providers on the use cases. Members are initialised in the order they are
    // declared, whatever this list says, and the ones not named here take their defaults in
    // between. The decoders are constructed before signIn connects, so they exist when the first
    // frames come in.
    InviteClient(DevServiceFixture &f, const DevUser &user)
        : config(f.config),
          ws(config, bus, f.seq, f.clock),
          frames(ws),
          signedIn(signIn(f, user)),
          spaceRepo(ws, config, logger),
          inviteRepo(ws, config, logger, f.clock),
          load(spaceRepo),
          create(spaceRepo),
          spaces(connection, create, bus, load, storage, frames.spaces, frames.invitations, f.clock),
          selector(spaces),
          invites(bus, {listLinks, listRequests, generate, revoke, update, allow, approve, reject, bulk}, f.clock),
          flow({preview, join, requestJoin, cancel, storage, bus, {}, {}, selector, f.clock}) {}
    // The socket closes before any member is destroyed, so the providers and decoders are still
    // there during the disconnect.
    ~InviteClient() { ws.disconnect(); }

    // Called from the initialiser list, when just the members down to frames exist. It may use ws
    // and config, but not the repositories or providers declared further down.
    bool signIn(DevServiceFixture &f, const DevUser &user) {
        const IssuedTokens tokens = f.service.accounts().openSession(user, "test", "desktop", "test");
        runTask(ws.connect(config.wsUrl, tokens.accessToken));
        return ws.isConnected();
    }

    ApiConfig config;
    EventBus bus;
    ApiLogger logger{LogLevel::error};
    WebSocketClientImpl ws;
    FrameDecoders frames;
    // Initialising this flag is what connects the client, so it has to stay below ws and frames.
    // Tests read it to tell a failed sign-in from a later failure.
    bool signedIn;
    SpaceRepositoryImpl spaceRepo;
    SpaceInviteRepositoryImpl inviteRepo;
    LoadSpacesUseCase load;
    CreateSpaceUseCase create;
    // The use cases from here to cancel are built on inviteRepo and handed to invites and flow, so
    // they belong between them.
    ListSpaceInviteLinksUseCase listLinks{inviteRepo};
    ListSpaceJoinRequestsUseCase listRequests{inviteRepo};
    GenerateSpaceInviteLinkUseCase generate{inviteRepo};
    RevokeSpaceInviteLinkUseCase revoke{inviteRepo};
    UpdateSpaceInviteLinkUseCase update{inviteRepo};
    UpdateAllowInviteLinksUseCase allow{inviteRepo};
    ApproveSpaceJoinRequestUseCase approve{inviteRepo};
    RejectSpaceJoinRequestUseCase reject{inviteRepo};
    BulkApproveSpaceJoinRequestsUseCase bulk{inviteRepo};
    PreviewSpaceInviteLinkUseCase preview{inviteRepo};
    JoinSpaceInviteLinkUseCase join{inviteRepo};
    RequestSpaceInviteJoinUseCase requestJoin{inviteRepo};
    CancelSpaceInviteJoinRequestUseCase cancel{inviteRepo};
    // Stands in for the connection state that SpacesProvider takes; the requests themselves still
    // go through the real ws.
    FakeConnectionManager connection;
    MemoryStorageRepository storage;
    SpacesProvider spaces;
    SpacesProviderJoinedSelector selector;
    SpaceInvitesProvider invites;
    SpaceInviteJoinProvider flow;
};

class DevServiceInvitesTest : public DevServiceFixture {
protected:
    DevServiceInvitesTest() {
        // The pointer refers to a user held by the account store. std::get throws if the account
        // was refused.
        owner = std::get<DevUser *>(service.accounts().createUser("owner", "owner@example.org", "password1"));
        owner->emailVerified = true;
        newcomer = std::get<DevUser *>(service.accounts().createUser("newbie", "newbie@example.org", "password1"));
        newcomer->emailVerified = true;
        spaceId = shareASpace(owner->id, {}, QStringLiteral("Дизайн-студия"));
        auto &store = service.stores().get<SpaceStore>();
        // The tag is made straight in the store, as the owner, because the tests are about handing
        // it out and not about creating it.
        const SpaceOutcome tag =
            store.manageTag(owner->id, {{"space_id", spaceId}, {"action", "CREATE"}, {"tag", QJsonObject{{"name", "Дизайнер"}}}});
        // A refused tag would leave this id empty, since missing JSON keys read as empty values;
        // the test that uses the tag asserts on it first.
        tagId = tag.payload.value("tag").toObject().value("id").toString();
    }

    // Takes what follows the last slash, so a url ending in "/abc" gives "abc".
    static QString tokenOf(const SpaceInviteLink &link) { return link.url.section(QLatin1Char('/'), -1); }

    DevUser *owner = nullptr;
    DevUser *newcomer = nullptr;
    QString spaceId;
    QString tagId;
};

} // namespace

TEST_F(DevServiceInvitesTest, ARequestIsSeenLiveApprovedAndTheNewcomerLandsWithTheTag) {
    ASSERT_FALSE(tagId.isEmpty());
    InviteClient manager(*this, *owner);
    InviteClient joiner(*this, *newcomer);
    ASSERT_TRUE(manager.signedIn && joiner.signedIn);
    runTask(joiner.spaces.loadSpaces());  // as at start-up: the newcomer has no space yet

    runTask(manager.invites.loadForSpace(spaceId));
    ASSERT_TRUE(runTask(manager.invites.generateLink(spaceId, QString("Кандидаты"), 0, 0, true, {tagId})));
    const SpaceInviteLink link = manager.invites.lastGeneratedLink()->link;
    EXPECT_EQ(manager.invites.activeCustomLinks().size(), 1);

    // The sign-in went straight through the socket, so the flow is told of it by hand before it
    // opens a link.
    joiner.flow.updateAuthState(true, true);
    runTask(joiner.flow.openToken(tokenOf(link)));
    ASSERT_EQ(joiner.flow.state(), SpaceInviteJoinState::previewReady) << joiner.flow.errorMessageText().toStdString();
    EXPECT_EQ(joiner.flow.spaceName(), "Дизайн-студия");
    EXPECT_TRUE(joiner.flow.requireApproval());
    // With approval required, submit finishes once the request is filed, so it can be run to its
    // end here without moving the clock.
    runTask(joiner.flow.submit());
    ASSERT_EQ(joiner.flow.state(), SpaceInviteJoinState::pendingApproval);

    ASSERT_TRUE(spinUntil([&] { return manager.invites.pendingRequestsCount() == 1; })) << "the request arrives live";
    // Copied, because approval takes the request out of the provider's list.
    const SpaceJoinRequest request = manager.invites.requests().first();
    EXPECT_EQ(request.displayLabel(), "newbie");
    ASSERT_TRUE(runTask(manager.invites.approveRequest(spaceId, request.id)));
    EXPECT_EQ(manager.invites.pendingRequestsCount(), 0);

    // The membership frame reloads the newcomer's space list; the flow waits for it on the clock.
    ASSERT_TRUE(spinUntil([&] { return joiner.selector.contains(spaceId); }));
    // The manual clock stands still by itself, so each check moves it 100 ms to let the flow's
    // wait run on.
    ASSERT_TRUE(spinUntil([&] {
        clock.advance(100ms);
        return joiner.flow.state() == SpaceInviteJoinState::joined;
    }));
    EXPECT_EQ(joiner.spaces.selectedSpaceId(), spaceId);
    // The rest of the outcome is read from the server's own store: membership, and the tag carried
    // by the link.
    auto &store = service.stores().get<SpaceStore>();
    EXPECT_TRUE(store.isMember(spaceId, newcomer->id));
    EXPECT_TRUE(store.tagHolderIds(spaceId, tagId).contains(newcomer->id));
    // The use count reaches the manager separately from the approval's reply, so it is waited for.
    ASSERT_TRUE(spinUntil([&] { return manager.invites.activeCustomLinks().first().usesCount == 1; }));
}

TEST_F(DevServiceInvitesTest, ALinkWithoutApprovalJoinsAtOnceAndARevokedOneIsRefused) {
    InviteClient manager(*this, *owner);
    InviteClient joiner(*this, *newcomer);
    runTask(manager.invites.loadForSpace(spaceId));
    ASSERT_TRUE(runTask(manager.invites.generateLink(spaceId, std::nullopt, 60, 0, false, {})));
    // Copied before the next generateLink, which replaces the last generated link.
    const SpaceInviteLink open = manager.invites.lastGeneratedLink()->link;
    ASSERT_TRUE(runTask(manager.invites.generateLink(spaceId, std::nullopt, 0, 0, true, {})));
    const SpaceInviteLink closing = manager.invites.lastGeneratedLink()->link;
    ASSERT_TRUE(runTask(manager.invites.revokeLink(spaceId, closing.id)));
    EXPECT_EQ(manager.invites.archivedLinks().size(), 1) << "the revoked link moves to the archive";

    joiner.flow.updateAuthState(true, true);
    runTask(joiner.flow.openToken(tokenOf(closing)));
    // A revoked link fails at the preview, before there is anything to submit.
    EXPECT_EQ(joiner.flow.state(), SpaceInviteJoinState::invalidLink);
    EXPECT_EQ(joiner.flow.invalidStatusText(), "revoked");
    // Clears the refused link so that the same flow can open the next one.
    runTask(joiner.flow.dismiss());

    runTask(joiner.flow.openToken(tokenOf(open)));
    ASSERT_EQ(joiner.flow.state(), SpaceInviteJoinState::previewReady);
    // Held as pending instead of run to its end: without approval, submit goes on to wait for the
    // joined space on the manual clock, and the loop below is what moves that clock. Waiting for
    // it first would leave nobody to advance the time.
    Pending<void> submitting(joiner.flow.submit());
    ASSERT_TRUE(spinUntil([&] {
        clock.advance(100ms);
        return joiner.flow.state() == SpaceInviteJoinState::joined;
    }));
    EXPECT_EQ(joiner.flow.joinStatus(), QString("JOINED"));
    EXPECT_TRUE(service.stores().get<SpaceStore>().isMember(spaceId, newcomer->id));
}

TEST_F(DevServiceInvitesTest, AnEmailInvitationIsPrintedLikeThePin) {
    InviteClient manager(*this, *owner);
    // InviteClient has no use case for inviting by address, so one is made here on the manager's
    // repository.
    InviteMemberUseCase invite(manager.inviteRepo);
    const Result<QString> sent = runTask(invite.execute(spaceId, "friend@example.org"));
    ASSERT_TRUE(sent.isSuccess()) << sent.error().message().toStdString();
    // No account has this address, so the invitation stays pending and a mail is printed.
    EXPECT_EQ(sent.value(), "pending");
    EXPECT_TRUE(console.join('\n').contains("[mail] Invitation to \"Дизайн-студия\" for friend@example.org"));
    // This address belongs to the newcomer made in the fixture, so the same call adds an existing
    // user at once.
    const Result<QString> added = runTask(invite.execute(spaceId, "newbie@example.org"));
    EXPECT_EQ(added.value(), "instant_join");
}
