// The client's space code (repositories, use cases, holders) against the devservice in-process on
// loopback: the demo user's seeded spaces, switching and remembering, member paging, and a new user
// creating a first space.
#include "devservice_test_fixture.h"
#include "families/conversation_store.h"

#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/repositories/file_repository_impl.h"
#include "data/repositories/space_activity_repository_impl.h"
#include "data/repositories/space_repository_impl.h"
#include "domain/use_cases/files/upload_avatar_use_case.h"
#include "domain/use_cases/spaces/create_space_use_case.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "domain/use_cases/spaces/load_space_activity_use_case.h"
#include "domain/use_cases/spaces/load_spaces_use_case.h"
#include "domain/use_cases/spaces/update_space_use_case.h"
#include "domain/use_cases/spaces/upload_space_avatar_use_case.h"
#include "presentation/providers/cross_space_activity_provider.h"
#include "presentation/providers/space_members_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/widgets/spaces/create_space_controller.h"
#include "support/async_helpers.h"
#include "support/event_recorder.h"
#include "support/fake_connection_manager.h"
#include "support/frame_decoders.h"
#include "support/image_bytes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

// Runs the client's space repositories, use cases and providers against a service in the same
// process, so a test can check both what the client shows and what the service stored. A test
// signs a user in by building a Client, drives its holders with runTask, then reads their state or
// the service's stores. Pushes arrive apart from replies, so tests spin until their effect shows.
// The storage, sequence tracker and clock come from the fixture and are shared by the clients of a
// test, while the bus, transport and holders belong to one Client.
QStringList namesOf(const QList<Space> &spaces) {
    QStringList out;
    for (const Space &space : spaces) out.append(space.name);
    return out;
}

// One signed-in client: its transport, the space requests and the holders the main screen uses. The
// storage outlives the client so that a second client on it is the same installation restarted.
struct Client {
    // Members are built in declaration order, so a new one must be declared after whatever it
    // takes by reference. signIn runs in the middle of this list, when only the config, bus,
    // logger, ws and frames exist.
    Client(DevServiceFixture &f, const DevUser &user)
        : config(f.config),
          ws(config, bus, f.seq, f.clock),
          frames(ws),
          signedIn(signIn(f, user)),
          repo(ws, config, logger),
          activityRepo(ws, config, logger),
          load(repo),
          create(repo),
          getMembers(repo),
          loadActivity(activityRepo),
          activity(bus, loadActivity, connection, f.clock),
          spaces(connection, create, bus, load, f.storage, frames.spaces, frames.invitations, f.clock),
          members(bus, getMembers, nullptr),
          files(ws, config, logger),
          upload(files),
          uploadSpacePicture(upload),
          update(repo) {}
    // Requests still in flight fail while the holders waiting for them live.
    ~Client() { ws.disconnect(); }

    ApiConfig config;
    // The client's own bus rather than the fixture's, so two clients in one test do not hear each
    // other's events. It stands above the members that take it and is destroyed after them.
    EventBus bus;
    ApiLogger logger;
    WebSocketClientImpl ws;
    // Has to come before spaces, whose constructor takes two of its decoders.
    FrameDecoders frames;
    // Connected before the holders exist: nothing here plays the catch-up that the first connection
    // would otherwise wait for.
    bool signedIn;
    SpaceRepositoryImpl repo;
    SpaceActivityRepositoryImpl activityRepo;
    LoadSpacesUseCase load;
    CreateSpaceUseCase create;
    GetSpaceMembersUseCase getMembers;
    LoadSpaceActivityUseCase loadActivity;
    // A fake whose state does not follow ws, which signIn connects directly.
    FakeConnectionManager connection;
    CrossSpaceActivityProvider activity;
    SpacesProvider spaces;
    SpaceMembersProvider members;
    FileRepositoryImpl files;
    UploadAvatarUseCase upload;
    UploadSpaceAvatarUseCase uploadSpacePicture;
    UpdateSpaceUseCase update;
    // Declared last, so it records only what happens after sign-in and the building of the
    // holders, and stops before the bus goes.
    EventRecorder events{bus};

    // Opens the session directly in the service's accounts, so no login exchange takes place, and
    // connects with its access token. It may touch only members declared above signedIn, because
    // it runs as that member's initialiser.
    bool signIn(DevServiceFixture &f, const DevUser &user) {
        const IssuedTokens tokens = f.service.accounts().openSession(user, "test", "desktop", "test");
        runTask(ws.connect(config.wsUrl, tokens.accessToken));
        return ws.isConnected();
    }
};

using DevServiceSpacesTest = DevServiceFixture;

QByteArray pngPicture(int side) { return filledImage({side, side}, QColor(30, 120, 200)); }

} // namespace

// The inner scope destroys the first client before the second is built, so the choice has to
// survive in what the fixture keeps between them.
TEST_F(DevServiceSpacesTest, DemoUserSwitchesSpacesAndTheChoiceSurvivesARestart) {
    const DevUser &demo = service.seedDemoUser();
    QString chosen;
    {
        Client client(*this, demo);
        runTask(client.spaces.loadSpaces());
        pumpEvents();
        // Stops the test here if the list is short, since index 2 is read below.
        ASSERT_GE(client.spaces.count(), 4);
        EXPECT_EQ(client.spaces.selectedSpaceId(), client.spaces.spaces().first().spaceId);
        EXPECT_EQ(namesOf(client.spaces.spaces()).first(), "Vintorra");

        // The badges have counts to show: the list load also loads the activity of every space.
        ASSERT_TRUE(spinUntil([&] { return client.activity.getActivity(client.spaces.selectedSpaceId()).has_value(); }));
        EXPECT_EQ(client.activity.getActivity(client.spaces.selectedSpaceId())->mentionCount, 2);

        // The first space is what a client without a remembered choice selects, as checked above.
        // Taking the third one makes a lost choice visible: the restarted client would come up on
        // the first.
        chosen = client.spaces.spaces().at(2).spaceId;
        ASSERT_TRUE(client.spaces.selectSpace(chosen));
        pumpEvents();
    }
    Client restarted(*this, demo);
    runTask(restarted.spaces.loadSpaces());
    pumpEvents();
    EXPECT_EQ(restarted.spaces.selectedSpaceId(), chosen);
}

TEST_F(DevServiceSpacesTest, TheSecondDemoAccountIsAPlainMemberOfEveryDemoSpaceAndItsPublicConversations) {
    const DevUser &demo = service.seedDemoUser();
    // Looked up only after seedDemoUser, which creates this account along with the demo user it
    // returns.
    const DevUser *second = service.accounts().userByEmail("demo2@vintorra.local");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->id, demo.id);
    EXPECT_TRUE(second->emailVerified);
    // Both are printed for whoever starts the service, each with its own password.
    const QRegularExpression line("^Demo account: (demo2?@vintorra\\.local) / (\\S+)$");
    // The optional 2 in the pattern lets one expression match both accounts. Capture 1 is the
    // address and capture 2 the password, and the lists keep the order in which the lines were
    // printed.
    QStringList printed, passwords;
    for (const QString &said : std::as_const(console))
        if (const QRegularExpressionMatch m = line.match(said); m.hasMatch()) {
            printed.append(m.captured(1));
            passwords.append(m.captured(2));
        }
    EXPECT_EQ(printed, (QStringList{"demo@vintorra.local", "demo2@vintorra.local"}));
    ASSERT_EQ(passwords.size(), 2);
    EXPECT_NE(passwords.at(0), passwords.at(1));

    // The second account asks first: the spaces are still the demo user's, seeded once.
    Client client(*this, *second);
    runTask(client.spaces.loadSpaces());
    Client demoClient(*this, demo);
    runTask(demoClient.spaces.loadSpaces());
    ASSERT_GE(client.spaces.count(), 4);
    EXPECT_EQ(namesOf(client.spaces.spaces()), namesOf(demoClient.spaces.spaces()));
    // Two clients have loaded their lists by now, yet the seeding was reported once.
    EXPECT_EQ(console.filter("Seeded the demo spaces").size(), 1);
    // Of the four or more spaces the demo user owns one, so the others belong to further seeded
    // users. The second account owns none.
    EXPECT_EQ(service.stores().get<SpaceStore>().ownedBy(demo.id).size(), 1);
    EXPECT_TRUE(service.stores().get<SpaceStore>().ownedBy(second->id).isEmpty());

    const auto &conversations = service.stores().get<ConversationStore>();
    // Every public conversation the demo user sees (channels, chats, voice channels), listed by name.
    auto namesFor = [&](const QString &userId, const QString &spaceId, bool publicOnly) {
        QStringList out;
        // With publicOnly set, direct conversations are dropped even if they are marked public.
        // Without it, every name in the user's list is returned.
        for (const QJsonValue &c : conversations.list(userId, {{"space_id", spaceId}}).payload.value("conversations").toArray())
            if (!publicOnly || (c.toObject().value("is_public").toBool() && !c.toObject().value("is_direct").toBool()))
                out.append(c.toObject().value("name").toString());
        return out;
    };
    for (const Space &space : client.spaces.spaces()) {
        SCOPED_TRACE(space.name.toStdString());
        // For a user who is not a member this gives an empty object, so the role check fails under
        // the traced space name and the loop goes on to the next space.
        const QJsonObject member = service.stores().get<SpaceStore>().memberJsonOf(space.spaceId, second->id).value_or(QJsonObject{});
        EXPECT_EQ(member.value("role").toString(), "member");
        const QStringList demoSees = namesFor(demo.id, space.spaceId, true);
        const QStringList secondSees = namesFor(second->id, space.spaceId, false);
        // Also keeps the loop below from passing on an empty list. That loop checks one direction
        // only: the second account may see further conversations of its own.
        EXPECT_TRUE(demoSees.contains(QString::fromUtf8("Общий голосовой")));
        for (const QString &name : demoSees) EXPECT_TRUE(secondSees.contains(name)) << name.toStdString();
    }
}

TEST_F(DevServiceSpacesTest, MembersOfTheBigSpaceArrivePageByPage) {
    Client client(*this, service.seedDemoUser());
    runTask(client.spaces.loadSpaces());
    // The seeded space with well over a thousand members sits at index 2 of the list.
    const QString big = client.spaces.spaces().at(2).spaceId;

    runTask(client.members.loadMembers(big));
    int pages = 1;
    while (client.members.hasMore()) {
        // The true adds the page to the members already held, so the size read after the loop
        // covers all pages.
        runTask(client.members.loadMembers(big, 100, true));
        ++pages;
    }
    const qsizetype all = client.members.members().size();
    EXPECT_GE(all, 1400);
    // Integer division counts the full pages and the 1 stands for the last, shorter one: 1432
    // members would be 14 full pages and one of 32, 15 in all. The first load names no page size,
    // so the count also relies on its default being 100.
    EXPECT_EQ(pages, all / 100 + 1);
    EXPECT_FALSE(client.members.error().has_value());

    // An empty name would turn the search below into blanks alone, which could not show that
    // anything was filtered.
    const QString last = client.members.members().at(10).lastName;
    ASSERT_FALSE(last.isEmpty());
    // The leading blanks and lower case show that the search ignores both. The false starts the
    // list over, so afterwards it holds matches only.
    runTask(client.members.loadMembers(big, 100, false, "  " + last.toLower()));
    EXPECT_FALSE(client.members.members().isEmpty());
    // Strictly fewer than all, because a search term that was ignored would also give a list that
    // is not empty.
    EXPECT_LT(client.members.members().size(), all);
}

TEST_F(DevServiceSpacesTest, ANewUserCreatesAFirstSpaceAndLandsInIt) {
    // std::get throws if createUser returned its other alternative, which ends the test here. The
    // reference is to the service's own record, so setting emailVerified changes what the service
    // sees.
    DevUser &user = *std::get<DevUser *>(service.accounts().createUser("newcomer", "new@example.org", "password1"));
    user.emailVerified = true;
    Client client(*this, user);
    runTask(client.spaces.loadSpaces());
    EXPECT_EQ(client.spaces.count(), 0);

    const std::optional<Space> created = runTask(client.spaces.createSpace(QString::fromUtf8("Моя команда"), {}));
    ASSERT_TRUE(created.has_value()) << client.spaces.errorText().toStdString();
    // Creating a space also selects it, with no call to selectSpace.
    EXPECT_EQ(client.spaces.selectedSpaceId(), created->spaceId);
    EXPECT_EQ(created->ownerId, user.id);

    // The service announces the new space too; the list keeps one entry for it.
    ASSERT_TRUE(spinUntil([&] { return client.events.count("SpaceCreatedEvent") == 1; }));
    // The space reached the client twice, in the reply and in the event. A list that appended both
    // would count 2.
    EXPECT_EQ(client.spaces.count(), 1);

    // Others do not see it.
    Client demo(*this, service.seedDemoUser());
    runTask(demo.spaces.loadSpaces());
    EXPECT_FALSE(namesOf(demo.spaces.spaces()).contains(QString::fromUtf8("Моя команда")));
}

TEST_F(DevServiceSpacesTest, ANewSpaceGetsThePictureChosenOnTheCreatePage) {
    DevUser &user = *std::get<DevUser *>(service.accounts().createUser("painter", "painter@example.org", "password1"));
    user.emailVerified = true;
    Client client(*this, user);
    runTask(client.spaces.loadSpaces());

    // The explicit reference return types matter: with a deduced type the lambdas would return
    // copies of the use cases. The page is declared after the client, so it is gone before the
    // objects it refers to.
    CreateSpaceController page({&client.spaces, [&]() -> UploadSpaceAvatarUseCase & { return client.uploadSpacePicture; },
                                [&]() -> UpdateSpaceUseCase & { return client.update; }});
    QSignalSpy finished(&page, &CreateSpaceController::finished);
    QSignalSpy snackbar(&page, &CreateSpaceController::snackbar);
    // Picked at 700 and cropped to 512, so the size of the stored picture tells which of the two
    // was uploaded.
    page.setPickedImage(pngPicture(700));
    // What the crop widget hands back: the framed part at the upload size.
    page.confirmCrop(pngPicture(512));
    ASSERT_TRUE(page.hasAvatar());
    runTask(page.handleCreateSpace(QString::fromUtf8("Мастерская"), {}));
    // One call has created the space, uploaded the picture and attached it; a snackbar would mean
    // that a step reported a problem.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(snackbar.count(), 0) << snackbar.value(0).value(0).toString().toStdString();

    // The service pushes the new picture; the current space in the list shows it, and its address
    // serves the cropped upload.
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Space> current = client.spaces.selectedSpace();
        return current && !current->avatarUrl.isEmpty();
    }));
    const Space current = *client.spaces.selectedSpace();
    EXPECT_EQ(current.name, QString::fromUtf8("Мастерская"));
    // The last path segment is the file's id: a path ending in "/abc" gives "abc", and path()
    // leaves out any query.
    const QString fileId = QUrl(current.avatarUrl).path().section('/', -1);
    const StoredFile *stored = service.files().file(fileId);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->fileType, "space_avatar");
    EXPECT_EQ(stored->spaceId, current.spaceId);
    EXPECT_EQ(QImage::fromData(service.files().contentOf(*stored)).size(), QSize(512, 512));
}

// An upload is bound to the space it was made for, even when the same user owns both spaces.
TEST_F(DevServiceSpacesTest, APictureUploadedForOneSpaceCannotBeAttachedToAnother) {
    DevUser &user = *std::get<DevUser *>(service.accounts().createUser("owner", "owner@example.org", "password1"));
    user.emailVerified = true;
    Client client(*this, user);
    runTask(client.spaces.loadSpaces());
    const std::optional<Space> first = runTask(client.spaces.createSpace(QString::fromUtf8("Первое"), {}));
    const std::optional<Space> second = runTask(client.spaces.createSpace(QString::fromUtf8("Второе"), {}));
    ASSERT_TRUE(first && second);

    const Result<QString> uploaded = runTask(client.uploadSpacePicture.execute(pngPicture(64), first->spaceId));
    ASSERT_FALSE(uploaded.isFailure()) << uploaded.errorMessage().toStdString();
    const Result<Space> attached = runTask(client.update.execute(second->spaceId, uploaded.value(), {}));
    ASSERT_TRUE(attached.isFailure());
    // The refusal reads as if the file did not exist, not as a missing permission.
    EXPECT_TRUE(attached.errorMessage().contains("file not found")) << attached.errorMessage().toStdString();

    // Into its own space it goes.
    const Result<Space> own = runTask(client.update.execute(first->spaceId, uploaded.value(), {}));
    // Same user and same upload as in the refused request, only the space differs. So the space
    // was the reason for the refusal, and the failed attempt did not use the upload up.
    ASSERT_FALSE(own.isFailure()) << own.errorMessage().toStdString();
    EXPECT_FALSE(own.value().avatarUrl.isEmpty());
}
