/*
 * Drives SpaceMembersProvider through the real repository and use case, with a fake WebSocket
 * client answering "space.members", so the checks cover both the requests sent and the list that
 * results. Replies come from a small roster that understands paging, search and id filters. A test
 * either runs a task to its end with runTask, or holds the replies, keeps the task in a Pending
 * and releases replies in a chosen order, pumping events so that the waiting coroutines go on. The
 * recorded requests add up over a test, so many tests clear them just before the step they count.
 */
#include "core/config/api_config.h"
#include "domain/events/connection_events.h"
#include "core/logging/api_logger.h"
#include "data/repositories/space_repository_impl.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "domain/use_cases/spaces/member_inviter.h"
#include "presentation/providers/space_member_list_model.h"
#include "presentation/providers/space_members_provider.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Padding to five digits makes text order equal number order, which the cursor comparison in
// Roster relies on: "u00099" sorts before "u00100", while "u99" would sort after "u100".
QString userId(int n) { return QStringLiteral("u%1").arg(n, 5, 10, QLatin1Char('0')); }

// The service side of "space.members": a roster per space, paged after a cursor, searched by
// username, or narrowed to given ids.
struct Roster {
    // Tests change a size before loading to get the page pattern they need. A space that is not
    // listed counts as size 0 and gives empty pages.
    QHash<QString, int> sizes{{"s1", 250}, {"s2", 30}};

    // Answers by id when filter_user_ids is present, otherwise walks the roster in id order. Only
    // the id branch fills in avatar_url, so an avatar in the provider's list shows that a profile
    // fetch was merged in.
    QJsonObject reply(const FakeWebSocketClient::Request &r) const {
        const QJsonObject p = *r.payload;
        const QString space = p.value("space_id").toString();
        QJsonArray members;
        auto record = [&](const QString &id, const QString &avatar) {
            return QJsonObject{{"user_id", id}, {"username", space + "-" + id}, {"avatar_url", avatar}};
        };
        // This branch looks at neither the roster size nor the limit: each id asked for gets a
        // record, even one such as "x1" that no page would contain.
        if (p.contains("filter_user_ids")) {
            for (const auto &id : p.value("filter_user_ids").toArray())
                members.append(record(id.toString(), "http://a/" + id.toString()));
        } else {
            const QString after = p.value("after_user_id").toString();
            const QString search = p.value("search_query").toString();
            // The limit counts the records taken, not the ids visited, so skipped ids do not
            // shorten a page. A request without a limit reads as 0 and gets an empty page.
            for (int i = 0; i < sizes.value(space) && members.size() < p.value("limit").toInteger(); ++i) {
                // The cursor is exclusive: after "u00099" the page starts at "u00100". With >= in
                // place of the strict order kept here, the last member of a page would come again
                // on the next.
                if (!after.isEmpty() && userId(i) <= after) continue;
                if (!search.isEmpty() && !userId(i).contains(search)) continue;
                members.append(record(userId(i), ""));
            }
        }
        return {{"payload", QJsonObject{{"members", members}}}};
    }
};

// Stands in for the invitation use case. The test picks the status of a successful answer, and an
// address without '@' fails with the text that the provider is expected to show.
class ScriptedInviter final : public MemberInviter {
public:
    QString status = QStringLiteral("pending");
    int calls = 0;
    QCoro::Task<Result<QString>> execute(QString, QString email) override {
        // Counted before the address is checked, so a refused address counts too, and an unchanged
        // count means that the provider never got as far as the inviter.
        ++calls;
        if (!email.contains('@')) co_return Result<QString>::failure(ValidationException(QStringLiteral("Invalid email address")));
        co_return Result<QString>::success(status);
    }
};

// Members are built in the order written and destroyed in reverse. The provider therefore has to
// stay below the bus, use case and inviter it is given, so that it is gone before they are.
class SpaceMembersProviderTest : public ::testing::Test {
protected:
    FakeWebSocketClient client;
    ApiLogger logger;
    SpaceRepositoryImpl repo{client, ApiConfig{}, logger};
    GetSpaceMembersUseCase getMembers{repo};
    EventBus bus;
    ScriptedInviter inviter;
    SpaceMembersProvider provider{bus, getMembers, &inviter};
    Roster roster;

    void SetUp() override {
        client.setHandler("space.members", [this](const auto &r) { return roster.reply(r); });
    }
    QList<FakeWebSocketClient::Request> memberRequests() const { return client.requestsOf("space.members"); }
    // Needs at least one recorded "space.members" request, since it takes the last element without
    // looking; after clearRequests, check the count first.
    QJsonObject lastRequest() const { return *memberRequests().last().payload; }
};

} // namespace

// A full page means there may be more, and only a page shorter than the limit ends the list. With
// 200 members and pages of 100 the second page is still full, so it takes a third, empty page to
// learn that the end was reached.
TEST_F(SpaceMembersProviderTest, PagesFollowTheCursorUntilAShortPage) {
    roster.sizes["s1"] = 200;
    runTask(provider.loadMembers("s1"));
    EXPECT_EQ(provider.members().size(), 100);
    EXPECT_TRUE(provider.hasMore());
    EXPECT_EQ(provider.cursor(), userId(99));

    runTask(provider.loadMembers("s1", 100, true));
    EXPECT_EQ(lastRequest().value("after_user_id").toString(), userId(99));
    EXPECT_EQ(provider.members().size(), 200);
    EXPECT_TRUE(provider.hasMore());  // a full page: there may be more

    runTask(provider.loadMembers("s1", 100, true));
    EXPECT_FALSE(provider.hasMore());
    EXPECT_EQ(provider.cursor(), userId(199));  // an empty page leaves the cursor
    EXPECT_EQ(provider.members().size(), 200);
}

// Space, limit and search together form the key of a list. A request for the next page under a
// different key must drop the old cursor, or the new list would begin somewhere in its middle.
TEST_F(SpaceMembersProviderTest, ANextPageOfAnotherKeyStartsAfresh) {
    runTask(provider.loadMembers("s1"));
    struct Case {
        const char *name;
        QString space;
        qint64 limit;
        std::optional<QString> search;
        int expected;
    };
    // The cases build on each other: each differs from the load before it in one part of the key,
    // so their order matters. The search matches 11 of the 30 ids in s2 (u00001 and u00010 to
    // u00019), and the limit cuts that to 10.
    const Case cases[] = {
        {"another space", "s2", 100, std::nullopt, 30},
        {"another limit", "s2", 10, std::nullopt, 10},
        {"a search", "s2", 10, QString(" 0001 "), 10},
    };
    for (const auto &c : cases) {
        runTask(provider.loadMembers(c.space, c.limit, true, c.search));
        EXPECT_FALSE(lastRequest().contains("after_user_id")) << c.name;
        EXPECT_EQ(provider.members().size(), c.expected) << c.name;
    }
    // The search text is trimmed before it is sent and stored, and text of spaces alone counts as
    // no search, so the field is left out of the request.
    EXPECT_EQ(lastRequest().value("search_query").toString(), "0001");
    EXPECT_EQ(provider.searchQuery(), QString("0001"));
    runTask(provider.loadMembers("s2", 10, false, QString("   ")));
    EXPECT_FALSE(lastRequest().contains("search_query"));
    EXPECT_FALSE(provider.searchQuery().has_value());
}

// A second load of the running key is refused without a request, while a load of another key
// starts at once and takes over. Replies may then arrive in either order, and only the one for the
// current key may touch the list.
TEST_F(SpaceMembersProviderTest, OverlappingLoadsApplyOnlyTheCurrentKey) {
    client.holdReplies("space.members");
    Pending<void> first(provider.loadMembers("s1"));
    Pending<void> next(provider.loadMembers("s1", 100, true));
    EXPECT_TRUE(next.done());  // refused: a load of this key runs
    EXPECT_EQ(memberRequests().size(), 1);
    Pending<void> other(provider.loadMembers("s2"));
    ASSERT_EQ(memberRequests().size(), 2);

    client.releaseNewest("space.members");  // s2 answers first
    pumpEvents();
    EXPECT_EQ(provider.members().size(), 30);
    // Loading is already over here although the s1 request is still unanswered: the flag follows
    // the load of the current key, not the number of open requests.
    EXPECT_FALSE(provider.isLoading());
    client.release("space.members");  // s1's late reply is for an older key
    pumpEvents();
    EXPECT_TRUE(first.done());
    EXPECT_EQ(provider.members().size(), 30);
    EXPECT_EQ(provider.currentSpaceId(), QString("s2"));
}

// The reply has three records for two ids. The first load checks for a repeat within one page, and
// the second, which gets the same reply, for repeats of members already held.
TEST_F(SpaceMembersProviderTest, RepeatedMembersAreAddedOnce) {
    client.setHandler("space.members", [](const auto &) {
        return QJsonObject{{"payload", QJsonObject{{"members", QJsonArray{QJsonObject{{"user_id", "a"}}, QJsonObject{{"user_id", "b"}},
                                                                           QJsonObject{{"user_id", "a"}}}}}}};
    });
    runTask(provider.loadMembers("s1", 3));
    EXPECT_EQ(provider.members().size(), 2);
    runTask(provider.loadMembers("s1", 3, true));
    EXPECT_EQ(provider.members().size(), 2);
}

// Ids already fetched are remembered, so the views can ask again and again at no cost. The rest go
// out in batches: 1200 ids make requests of 500, 500 and 200.
TEST_F(SpaceMembersProviderTest, ProfilesAreFetchedOnceInBatchesOf500) {
    runTask(provider.loadMembers("s1", 10));
    client.clearRequests();
    // The guest id, the empty id and the second "x1" are all dropped, which leaves one id to ask
    // for. The limit sent is the batch size of 500, not the number of ids.
    runTask(provider.ensureProfilesLoaded({"g_guest", "", "x1", "x1"}, "s1"));
    ASSERT_EQ(memberRequests().size(), 1);
    EXPECT_EQ(lastRequest().value("filter_user_ids").toArray(), QJsonArray{"x1"});
    EXPECT_EQ(lastRequest().value("limit").toInteger(), 500);

    QStringList many;
    for (int i = 0; i < 1200; ++i) many.append(QStringLiteral("m%1").arg(i));
    client.clearRequests();
    runTask(provider.ensureProfilesLoaded(many, "s1"));
    ASSERT_EQ(memberRequests().size(), 3);
    EXPECT_EQ(memberRequests()[0].payload->value("filter_user_ids").toArray().size(), 500);
    EXPECT_EQ(memberRequests()[2].payload->value("filter_user_ids").toArray().size(), 200);

    client.clearRequests();
    runTask(provider.ensureProfilesLoaded(many, "s1"));
    EXPECT_TRUE(memberRequests().isEmpty());

    // A fresh first page of the space forgets what was fetched (the list was emptied too).
    runTask(provider.loadMembers("s1", 10));
    client.clearRequests();
    runTask(provider.ensureProfilesLoaded({"m1"}, "s1"));
    EXPECT_EQ(memberRequests().size(), 1);
}

// Ids count as fetched only when their batch succeeds. If they were marked on sending and stayed
// so after an error, these members would have no profile until the list was loaded afresh.
TEST_F(SpaceMembersProviderTest, AFailedBatchIsAskedForAgain) {
    runTask(provider.loadMembers("s1", 10));
    client.replyError("space.members", "busy");
    runTask(provider.ensureProfilesLoaded({"x1", "x2"}, "s1"));
    client.setHandler("space.members", [this](const auto &r) { return roster.reply(r); });
    client.clearRequests();
    runTask(provider.ensureProfilesLoaded({"x1", "x2"}, "s1"));
    EXPECT_EQ(memberRequests().size(), 1);
    EXPECT_TRUE(provider.memberById("x2").has_value());
}

// A fetched profile fills gaps and does not replace what is known. The name "anna" wins over the
// placeholder "Unknown", the role "admin" from the list stays although the fetch says "owner", the
// missing first name is taken over, and the time zone survives a fetch that lacks it.
TEST_F(SpaceMembersProviderTest, MergedRecordsKeepWhatTheFetchLacks) {
    client.setHandler("space.members", [](const auto &r) {
        if (r.payload->contains("filter_user_ids"))
            return QJsonObject{{"payload", QJsonObject{{"members", QJsonArray{QJsonObject{
                                                              {"user_id", "a"}, {"username", "Unknown"}, {"role", "owner"},
                                                              {"first_name", "Anna"}}}}}}};
        return QJsonObject{{"payload", QJsonObject{{"members", QJsonArray{QJsonObject{
                                                          {"user_id", "a"}, {"username", "anna"}, {"role", "admin"},
                                                          {"avatar_url", ""}, {"timezone", "Europe/Riga"}}}}}}};
    });
    runTask(provider.loadMembers("s1"));
    runTask(provider.ensureProfilesLoaded({"a"}, "s1"));
    const SpaceMember merged = *provider.memberById("a");
    EXPECT_EQ(merged.username, "anna");
    EXPECT_EQ(merged.role, "admin");
    EXPECT_EQ(merged.firstName, "Anna");
    EXPECT_EQ(merged.timezone, "Europe/Riga");
    // An empty avatar_url from the list is reported as no avatar, not as an empty address.
    EXPECT_EQ(provider.getAvatarUrlFor("a"), std::nullopt);
}

// Profile fetches belong to the space whose list is held. The space is checked before sending, and
// a reply that comes after a switch or a reset is dropped; otherwise "x2" from s2 would turn up
// among the members of s1.
TEST_F(SpaceMembersProviderTest, MembersOfOneSpaceNeverEnterAnothersList) {
    runTask(provider.loadMembers("s2", 10));
    client.clearRequests();
    runTask(provider.ensureProfilesLoaded({"x1"}, "s1"));
    EXPECT_TRUE(memberRequests().isEmpty());
    EXPECT_FALSE(provider.memberById("x1").has_value());

    // The list switches space while a fetch for the old one is on its way.
    client.holdReplies("space.members");
    Pending<void> fetching(provider.ensureProfilesLoaded({"x2"}, "s2"));
    Pending<void> switching(provider.loadMembers("s1", 10));
    // The page for s1 is answered first, so the list is already filled with its 10 members when
    // the older fetch for s2 comes back.
    client.releaseNewest("space.members");
    pumpEvents();
    client.release("space.members");
    pumpEvents();
    EXPECT_TRUE(fetching.done());
    EXPECT_FALSE(provider.memberById("x2").has_value());
    EXPECT_EQ(provider.members().size(), 10);

    // After a reset, nothing fetched for the old session comes back either.
    client.holdReplies("space.members");
    Pending<void> late(provider.ensureProfilesLoaded({"x3"}, "s1"));
    provider.reset();
    client.release("space.members");
    pumpEvents();
    EXPECT_TRUE(provider.members().isEmpty());
    EXPECT_FALSE(provider.currentSpaceId().has_value());
}

// The event's flag tells a reconnection (true) from a first connection (false), and only the
// former reloads. The reload drops the earlier limit of 10 and the search and asks for the plain
// first page of 100.
TEST_F(SpaceMembersProviderTest, ReconnectionReloadsTheUnfilteredFirstPage) {
    runTask(provider.loadMembers("s1", 10, false, QString("0000")));
    client.clearRequests();
    bus.emit(WebSocketConnectedEvent(false));
    pumpEvents();
    EXPECT_TRUE(memberRequests().isEmpty());
    bus.emit(WebSocketConnectedEvent(true));
    pumpEvents();
    ASSERT_EQ(memberRequests().size(), 1);
    // Comparing the whole payload also proves that neither a cursor nor a search text was sent
    // along.
    EXPECT_EQ(lastRequest(), jsonObject(R"({"space_id": "s1", "limit": 100})"));

    // During a load the refresh waits for it to finish.
    client.holdReplies("space.members");
    Pending<void> running(provider.loadMembers("s1", 5));
    bus.emit(WebSocketConnectedEvent(true));
    pumpEvents();
    // Two requests so far: the earlier refresh and the running load. The new refresh is only
    // noted, and becomes the third request once the running load has its reply.
    EXPECT_EQ(memberRequests().size(), 2);
    client.release("space.members");
    pumpEvents();
    EXPECT_EQ(memberRequests().size(), 3);
    EXPECT_EQ(provider.pageSize(), 100);
}

// After an "instant_join" the new member is already in the space, so the provider reloads the
// first page before it returns the status. The invitation counts as running until that reload
// ends, and another one started meanwhile gets no value.
TEST_F(SpaceMembersProviderTest, InvitationsRunOneAtATime) {
    inviter.status = "instant_join";
    runTask(provider.loadMembers("s1", 5));
    client.clearRequests();
    const auto joined = runTask(provider.inviteMember("s1", "a@b.cc"));
    EXPECT_EQ(joined, QString("instant_join"));
    EXPECT_EQ(memberRequests().size(), 1);  // the first page was reloaded before the answer
    EXPECT_EQ(provider.pageSize(), 100);
    EXPECT_FALSE(provider.isInviting());

    // Holding the page reply stops the first invitation between the inviter's answer and the end
    // of its reload, which is the window the second one has to be refused in.
    client.holdReplies("space.members");
    Pending<std::optional<QString>> first(provider.inviteMember("s1", "c@d.ee"));
    EXPECT_TRUE(provider.isInviting());
    const auto second = runTask(provider.inviteMember("s1", "e@f.gg"));
    EXPECT_FALSE(second.has_value());
    EXPECT_EQ(inviter.calls, 2);
    client.release("space.members");
    pumpEvents();
    EXPECT_EQ(first.value(), QString("instant_join"));

    // A failed invitation gives no value, leaves the reason in errorText, and must still clear the
    // inviting flag, or no later invitation could start.
    EXPECT_FALSE(runTask(provider.inviteMember("s1", "nope")).has_value());
    EXPECT_EQ(provider.errorText(), "Invalid email address");
    EXPECT_FALSE(provider.isInviting());
}

// Views lose their scroll position and selection on a model reset, so each change has to arrive as
// inserted, removed or changed rows. The spies are set up before the first load so that filling
// the empty list is covered too.
TEST_F(SpaceMembersProviderTest, TheModelHearsOnlyTheRowsThatChanged) {
    QAbstractItemModel *model = provider.membersModel();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    runTask(provider.loadMembers("s1"));
    runTask(provider.loadMembers("s1", 100, true));
    EXPECT_EQ(inserted.size(), 2);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(model->rowCount(), 200);
    EXPECT_EQ(model->data(model->index(150, 0), SpaceMemberListModel::UserIdRole).toString(), userId(150));
    EXPECT_EQ(model->roleNames().value(SpaceMemberListModel::DisplayNameRole), "displayName");

    // Row 7 is already in the list and gains only an avatar, so one dataChanged with row 7 as both
    // its first and last row is expected.
    runTask(provider.ensureProfilesLoaded({userId(7)}, "s1"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 7);
    EXPECT_EQ(changed.first().at(1).toModelIndex().row(), 7);
    EXPECT_EQ(model->data(model->index(7, 0), SpaceMemberListModel::AvatarUrlRole).toString(), "http://a/" + userId(7));

    // Another list (a search) empties the rows and fills them again, still row by row.
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    runTask(provider.loadMembers("s1", 100, false, QString("0001")));
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(model->rowCount(), 11);  // u00001, u00010 … u00019
}

// A first page of the list it already holds (a reconnection) keeps the rows while it is on its way
// and then changes only what differs: who left goes, who joined comes in at their place, a renamed
// member's row changes. A view keeps its place.
TEST_F(SpaceMembersProviderTest, AReloadOfTheSameListChangesOnlyTheRowsThatDiffer) {
    roster.sizes["s1"] = 50;
    runTask(provider.loadMembers("s1"));
    ASSERT_EQ(provider.count(), 50);
    QAbstractItemModel *model = provider.membersModel();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    // u00005 left, u00050 joined, u00007 changed their name.
    client.setHandler("space.members", [this](const auto &r) {
        // Starts from the 50 members u00000 to u00049. Once index 5 is removed, index 6 holds
        // u00007, which is renamed, and u00050 is added at index 49, so the size is 50 again and
        // only the row signals show what happened.
        QJsonObject reply = roster.reply(r);
        QJsonArray members = reply.value("payload").toObject().value("members").toArray();
        members.removeAt(5);
        QJsonObject renamed = members[6].toObject();
        renamed.insert("username", "Новое имя");
        members[6] = renamed;
        members.append(QJsonObject{{"user_id", userId(50)}, {"username", "s1-" + userId(50)}});
        return QJsonObject{{"payload", QJsonObject{{"members", members}}}};
    });
    client.holdReplies("space.members");
    bus.emit(WebSocketConnectedEvent(true));
    pumpEvents();
    ASSERT_EQ(memberRequests().size(), 2);
    EXPECT_EQ(model->rowCount(), 50) << "the rows stay while the page is on its way";
    EXPECT_TRUE(provider.isLoading());
    client.release("space.members");
    pumpEvents();

    EXPECT_EQ(reset.size(), 0);
    ASSERT_EQ(removed.size(), 1);
    // Argument 1 of rowsRemoved and rowsInserted is the first row, after the parent index. Removal
    // comes at the old row 5; the other 49 rows then fill 0 to 48, so the insertion is at 49.
    EXPECT_EQ(removed.first().at(1).toInt(), 5);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 49);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 6);
    EXPECT_TRUE(changed.first().at(2).value<QList<int>>().contains(SpaceMemberListModel::UsernameRole));
    EXPECT_EQ(model->rowCount(), 50);
    EXPECT_EQ(provider.members().at(6).username, "Новое имя");
    EXPECT_EQ(model->data(model->index(6, 0), SpaceMemberListModel::UsernameRole).toString(), "Новое имя");
    EXPECT_EQ(model->data(model->index(49, 0), SpaceMemberListModel::UserIdRole).toString(), userId(50));
    EXPECT_FALSE(provider.memberById(userId(5)).has_value());
}

// Each group is told only when its values change: a page tells the list once and the status twice
// (loading, loaded); profiles that only fill in records change rows, not the list's figures.
TEST_F(SpaceMembersProviderTest, GroupsAreToldOnlyWhatChanged) {
    QSignalSpy list(&provider, &SpaceMembersProvider::listChanged);
    QSignalSpy status(&provider, &SpaceMembersProvider::statusChanged);
    QSignalSpy inviting(&provider, &SpaceMembersProvider::invitingChanged);

    runTask(provider.loadMembers("s1"));
    EXPECT_EQ(list.size(), 2);  // the fresh list for s1, then its first page
    EXPECT_EQ(status.size(), 2);
    EXPECT_EQ(inviting.size(), 0);

    list.clear();
    status.clear();
    // Both ids are already in the list, so only their records gain an avatar. Count, cursor and
    // the other list figures stay as they were, and a fetch of profiles is not shown as loading.
    runTask(provider.ensureProfilesLoaded({userId(3), userId(4)}, "s1"));
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(status.size(), 0);

    // With the inviter's default "pending" status the list group stays quiet. The two signals are
    // the inviting flag going on and off.
    runTask(provider.inviteMember("s1", "a@b.c"));
    EXPECT_EQ(inviting.size(), 2);
    EXPECT_EQ(list.size(), 0);
}

// When the holder goes the model must go first: whatever still reads the holder at the model's end
// (a view being torn down) finds the list whole. Under AddressSanitizer the reverse order is a use
// after free.
TEST(SpaceMembersProviderLifetime, TheModelGoesBeforeTheListItReads) {
    FakeWebSocketClient client;
    ApiLogger logger;
    SpaceRepositoryImpl repo{client, ApiConfig{}, logger};
    GetSpaceMembersUseCase getMembers{repo};
    EventBus bus;
    Roster roster;
    client.setHandler("space.members", [&roster](const auto &r) { return roster.reply(r); });
    auto provider = std::make_unique<SpaceMembersProvider>(bus, getMembers, nullptr);
    runTask(provider->loadMembers("s2"));
    ASSERT_EQ(provider->members().size(), 30);

    // A plain pointer is taken beforehand because unique_ptr::reset clears its own pointer before
    // it deletes the object, so the callback could not reach the holder through provider.
    const SpaceMembersProvider *holder = provider.get();
    QStringList readAtModelEnd;
    QObject::connect(provider->membersModel(), &QObject::destroyed, [holder, &readAtModelEnd] {
        // Runs while the holder is being destroyed, and works only as long as its member list is
        // still alive then. A list destroyed before the model would be read after its end.
        for (const SpaceMember &member : holder->members()) readAtModelEnd.append(member.userId);
    });
    provider.reset();
    ASSERT_EQ(readAtModelEnd.size(), 30);
    EXPECT_EQ(readAtModelEnd.first(), userId(0));
    EXPECT_EQ(readAtModelEnd.last(), userId(29));
}
