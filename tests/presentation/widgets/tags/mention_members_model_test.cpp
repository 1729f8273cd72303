#include "presentation/widgets/tags/tags_fixture.h"

#include "presentation/widgets/mentions/mention_members_model.h"

#include <QAbstractItemModel>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class MentionMembersModelTest : public TagsFixture {
protected:
    MentionMembersModel mention{MentionMembersModel::Dependencies{&members, &tags, nullptr}};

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

TEST_F(MentionMembersModelTest, ATagsCarriersAreFetchedWhenNotLoaded) {
    loadSpace();
    // u9 carries the tag but is not on the loaded page: the sheet waits for their record.
    serviceAssignments.insert("u9", {"t1"});
    runTask(tags.loadForMembers("s1", {"u1", "u2", "u9"}));
    serviceMembers.append(QJsonObject{{"user_id", "u9"}, {"username", "late"}, {"first_name", "Яна"}});
    client.holdReplies("space.members");
    mention.showTag("t1", "Дизайн", "s1");
    EXPECT_EQ(mention.title(), "@Дизайн — участники");
    EXPECT_TRUE(mention.loading());
    client.release("space.members");
    pumpEvents();
    EXPECT_FALSE(mention.loading());
    EXPECT_FALSE(mention.failed());
    QStringList got = ids();
    got.sort();
    EXPECT_EQ(got, (QStringList{"u1", "u2", "u9"}));

    // A tag whose carriers cannot be fetched says so.
    serviceAssignments = {{"gone", {"t2"}}};
    runTask(tags.loadForMembers("s1", {"gone"}));
    mention.showTag("t2", "Backend", "s1");
    pumpEvents();
    EXPECT_TRUE(mention.failed());
}
