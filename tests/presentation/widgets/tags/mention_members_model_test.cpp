#include "presentation/widgets/tags/tags_fixture.h"

#include "presentation/widgets/mentions/mention_members_model.h"

#include <QAbstractItemModel>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class MentionMembersModelTest : public TagsFixture {
protected:
    MentionMembersModel mention{MentionMembersModel::Dependencies{&members, nullptr, &assignments, &getMembers}};

    QStringList ids() const {
        const int role = mention.rows()->roleNames().key("userId");
        QStringList out;
        for (int i = 0; i < mention.rows()->rowCount(); ++i) out.append(mention.rows()->index(i, 0).data(role).toString());
        return out;
    }
};

} // namespace

TEST_F(MentionMembersModelTest, EveryHeldMemberByName) {
    serviceMembers = {QJsonObject{{"user_id", "u1"}, {"username", "zoe"}}, QJsonObject{{"user_id", "u2"}, {"username", "Adam"}},
                      QJsonObject{{"user_id", "u3"}, {"username", "bella"}}};
    loadSpace();
    mention.showAll();
    EXPECT_EQ(mention.title(), "Все участники");
    EXPECT_EQ(ids(), (QStringList{"u2", "u3", "u1"}));
    EXPECT_EQ(mention.countText(), "3 участника");
    mention.showOnline();  // nobody's presence is known
    EXPECT_EQ(mention.title(), "Участники онлайн");
    EXPECT_EQ(mention.count(), 0);
}

// The space's list is let go while no members page shows it: a mention of everyone then asks the
// service for the space's members instead of showing an empty sheet; a list held for that space is
// shown as it is, and one held for another space is not taken for this one.
TEST_F(MentionMembersModelTest, EveryoneOfASpaceWhoseListIsNotHeldIsAskedOfTheService) {
    struct Case {
        const char *name;
        const char *heldSpace;  // the space the list holds, if any
        int memberRequests;
        QStringList shown;
    };
    const Case cases[] = {
        {"nothing held", nullptr, 1, {"u1", "u2", "u3", "u4"}},
        {"another space held", "s2", 1, {"u1", "u2", "u3", "u4"}},
        {"this space held", "s1", 0, {"u1", "u2", "u3", "u4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        members.reset();
        if (c.heldSpace) runTask(members.loadMembers(c.heldSpace));
        client.clearRequests();
        client.holdReplies("space.members");
        mention.showAll("s1");
        pumpEvents();
        EXPECT_EQ(mention.title(), "Все участники");
        EXPECT_EQ(mention.loading(), c.memberRequests > 0);
        ASSERT_EQ(client.count("space.members"), c.memberRequests);
        if (c.memberRequests > 0) {
            EXPECT_EQ(client.requestsOf("space.members").constFirst().payload->value("space_id").toString(), "s1");
        }
        client.release("space.members");
        pumpEvents();
        EXPECT_FALSE(mention.loading());
        EXPECT_EQ(ids(), c.shown);
        // Those online among them: nobody's presence is known here.
        mention.showOnline("s1");
        pumpEvents();
        EXPECT_EQ(mention.title(), "Участники онлайн");
        EXPECT_FALSE(mention.loading());
        EXPECT_EQ(mention.count(), 0);
    }
    // A refused list says so.
    members.reset();
    client.replyError("space.members", "boom");
    mention.showAll("s1");
    pumpEvents();
    EXPECT_EQ(mention.count(), 0);
    EXPECT_EQ(mention.error(), "Не удалось загрузить участников");
}

TEST_F(MentionMembersModelTest, ATagsCarriersAreAskedOfTheServiceNotTakenFromWhatIsLoaded) {
    loadSpace();
    // The loaded assignments are stale: the service now has u9 and u3 carrying the tag, u1 no more.
    runTask(tags.loadForMembers("s1", {"u1", "u2"}));
    client.setHandler("space.tags.assignments", [](const auto &) {
        return QJsonObject{{"payload", jsonObject(R"({"assignments": [
            {"user_id": "u9", "tag_ids": ["t1"]}, {"user_id": "u1", "tag_ids": ["t2"]}, {"user_id": "u3", "tag_ids": ["t2", "t1"]}]})")}};
    });
    serviceMembers.append(QJsonObject{{"user_id", "u9"}, {"username", "late"}, {"first_name", "Яна"}});
    client.setHandler("space.members", [this](const FakeWebSocketClient::Request &r) {
        QJsonArray picked;
        const QJsonArray wanted = r.payload->value("filter_user_ids").toArray();
        for (const QJsonValue &m : std::as_const(serviceMembers))
            if (wanted.contains(m.toObject().value("user_id"))) picked.append(m);
        return QJsonObject{{"payload", QJsonObject{{"members", picked}}}};
    });
    client.clearRequests();
    client.holdReplies("space.members");
    mention.showTag("t1", "Дизайн", "s1");
    EXPECT_EQ(mention.title(), "@Дизайн — участники");
    pumpEvents();
    EXPECT_TRUE(mention.loading());
    ASSERT_EQ(client.count("space.members"), 1);
    const QJsonObject asked = *client.requestsOf("space.members").constFirst().payload;
    EXPECT_EQ(asked.value("filter_user_ids").toArray(), (QJsonArray{"u9", "u3"}));
    EXPECT_EQ(asked.value("space_id").toString(), "s1");
    client.release("space.members");
    pumpEvents();
    EXPECT_FALSE(mention.loading());
    EXPECT_EQ(ids(), (QStringList{"u3", "u9"}));  // by display name: "Имя u3" before "Яна"
}

// A lookup that cannot be answered says so; a tag nobody carries is an empty list, not a failure.
// The next list shown starts without the old failure.
TEST_F(MentionMembersModelTest, ATagLookupThatCannotBeAnsweredSaysSo) {
    struct Case {
        const char *name;
        const char *spaceId;
        const char *refused;  // the request the service refuses, if any
        const char *tagId;
        int assignmentRequests;
        int memberRequests;
        const char *error;
    };
    const Case cases[] = {
        {"no space", "", nullptr, "t1", 0, 0, "Не удалось загрузить участников"},
        {"assignments refused", "s1", "space.tags.assignments", "t1", 1, 0, "Не удалось загрузить участников"},
        {"nobody carries the tag", "s1", nullptr, "t9", 1, 0, ""},
        {"members refused", "s1", "space.members", "t1", 1, 1, "Не удалось загрузить участников"},
    };
    loadSpace();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.refused) client.replyError(c.refused, "boom");
        client.clearRequests();
        mention.showAll();
        mention.showTag(c.tagId, "Дизайн", c.spaceId);
        pumpEvents();
        EXPECT_FALSE(mention.loading());
        EXPECT_EQ(mention.count(), 0);
        EXPECT_EQ(mention.error(), QString::fromUtf8(c.error));
        EXPECT_EQ(client.count("space.tags.assignments"), c.assignmentRequests);
        EXPECT_EQ(client.count("space.members"), c.memberRequests);
        mention.showAll();
        EXPECT_EQ(mention.error(), "");
    }
}

TEST_F(MentionMembersModelTest, AnAnswerForAnEarlierTapChangesNothing) {
    loadSpace();
    client.holdReplies("space.members");
    mention.showTag("t1", "Дизайн", "s1");
    pumpEvents();
    mention.showAll();
    const int all = mention.count();
    client.release("space.members");
    pumpEvents();
    EXPECT_EQ(mention.title(), "Все участники");
    EXPECT_EQ(mention.count(), all);
    EXPECT_FALSE(mention.loading());
}
