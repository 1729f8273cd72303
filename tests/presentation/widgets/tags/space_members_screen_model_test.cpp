/*
 * Checks the model behind a space's members page: paging, the tag lookup after a successful load,
 * the delayed search and the members' local time. The fake service cuts its pages out of one fixed
 * list, so the expected counts come from real cursor and filter arithmetic rather than from canned
 * replies. The model works on the fixture's members and tags holders, which is why results are
 * read from the screen and from those holders. Time moves through the fixture's clock: a test
 * advances it, then pumps events so that work that has fallen due can run.
 */
#include "presentation/widgets/tags/tags_fixture.h"

#include "presentation/widgets/spaces/space_members_screen_model.h"

#include <QTimeZone>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The members page over the real members and tags holders; the service answers search and paging
// from a list of 250 members.
class SpaceMembersScreenModelTest : public TagsFixture {
protected:
    std::unique_ptr<SpaceMembersScreenModel> screen;

    void SetUp() override {
        TagsFixture::SetUp();
        serviceMembers = {};
        // Ids are padded to three digits, m001 to m250, and names alternate: odd numbers are anna,
        // even ones boris. A search for "anna" therefore matches 125 members, which fills one page
        // of 100 and leaves 25 for the next.
        for (int i = 1; i <= 250; ++i)
            serviceMembers.append(QJsonObject{{"user_id", QString("m%1").arg(i, 3, 10, QLatin1Char('0'))},
                                              {"username", i % 2 ? QString("anna%1").arg(i) : QString("boris%1").arg(i)},
                                              {"timezone", "Europe/Moscow"}});
        client.setHandler("space.members", [this](const auto &r) {
            const QString search = r.payload->value("search_query").toString().toLower();
            const QString after = r.payload->value("after_user_id").toString();
            const qint64 limit = r.payload->value("limit").toInteger();
            QJsonArray page;
            // Without a cursor the page starts at the first member. With one, rows are skipped up
            // to and including the cursor itself, so after m100 the page opens with m101 and no
            // member comes twice.
            bool started = after.isEmpty();
            for (const QJsonValue &m : serviceMembers) {
                const QString id = m.toObject().value("user_id").toString();
                if (!started) {
                    started = id == after;
                    continue;
                }
                if (!search.isEmpty() && !m.toObject().value("username").toString().contains(search)) continue;
                if (page.size() < limit) page.append(m);
            }
            return QJsonObject{{"payload", QJsonObject{{"members", page}}}};
        });
        screen = std::make_unique<SpaceMembersScreenModel>(
            SpaceMembersScreenModel::Dependencies{nullptr, &members, &tags, nullptr, &clock});
        screen->setSpaceId("s1");
    }

    // Next-page requests carry a string cursor and are left out, so one entry stands for one new
    // search. A request without a search text is listed as an empty string, the same as a cleared
    // search.
    QStringList searchesSent() const {
        QStringList out;
        for (const auto &r : client.requestsOf("space.members"))
            if (!r.payload->value("after_user_id").isString()) out.append(r.payload->value("search_query").toString());
        return out;
    }
};

} // namespace

TEST_F(SpaceMembersScreenModelTest, LoadingBringsAPageThenTheTagsOfItsMembers) {
    runTask(screen->loadMembersAndTags(false));
    EXPECT_EQ(members.count(), 100);
    EXPECT_TRUE(screen->hasMore());
    EXPECT_EQ(screen->countText(), "100+ участников");
    const auto asked = client.requestsOf("space.tags.assignments");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().payload->value("member_user_ids").toArray().size(), 100);

    // Paging on to the end: the last page is short and nothing more is offered.
    runTask(screen->loadMembersAndTags(true));
    runTask(screen->loadMembersAndTags(true));
    EXPECT_EQ(members.count(), 250);
    EXPECT_FALSE(screen->hasMore());
    EXPECT_EQ(screen->countText(), "250 участников");
    // The third page brought 50 members, fewer than 100, which ended the paging; the last tag
    // request still names all 250 held members, not just the new 50.
    EXPECT_EQ(client.requestsOf("space.tags.assignments").last().payload->value("member_user_ids").toArray().size(), 250);
}

TEST_F(SpaceMembersScreenModelTest, AFailedFirstPageLoadsNoTags) {
    client.replyError("space.members", "boom");
    runTask(screen->loadMembersAndTags(false));
    EXPECT_FALSE(screen->error().isEmpty());
    EXPECT_FALSE(screen->hasMembers());
    EXPECT_EQ(client.count("space.tags.assignments"), 0);
}

TEST_F(SpaceMembersScreenModelTest, SearchWaitsForAPauseAndTwoCharacters) {
    using namespace std::chrono_literals;
    struct Step {
        const char *typed;  // nullptr: no keystroke, time passes
        Millis wait;
        QStringList sentSoFar;
        const char *hint;
    };
    const Step steps[] = {
        {"a", 1s, {}, "Введите минимум 2 символа"},
        {"an", 300ms, {}, ""},
        {"ann", 300ms, {}, ""},           // each keystroke starts the wait again
        {nullptr, 150ms, {"ann"}, ""},    // 450 ms after the last change: one search
        {" ann ", 450ms, {"ann", "ann"}, ""},
        {"bo", 100ms, {"ann", "ann"}, ""},
        {"", 0ms, {"ann", "ann", ""}, ""},  // cleared: at once, unfiltered, the pending search dropped
        {nullptr, 1s, {"ann", "ann", ""}, ""},
        {"   ", 1s, {"ann", "ann", ""}, ""},  // only blanks: empty, no hint
    };
    // One screen and one clock run through the steps, so the typed text, a running wait and the
    // sent list carry over. After "ann" 300 ms are not enough; 150 ms more make 450 and the search
    // goes out.
    for (const Step &s : steps) {
        if (s.typed) screen->setSearch(QString::fromLatin1(s.typed));
        clock.advance(s.wait);
        pumpEvents();
        EXPECT_EQ(searchesSent(), s.sentSoFar) << (s.typed ? s.typed : "(wait)");
        EXPECT_EQ(screen->searchHint(), QString::fromUtf8(s.hint)) << (s.typed ? s.typed : "(wait)");
    }
}

TEST_F(SpaceMembersScreenModelTest, SearchResultsPageOnWithTheSameText) {
    screen->setSearch("anna");
    clock.advance(SpaceMembersScreenModel::kSearchDebounce);
    pumpEvents();
    EXPECT_EQ(members.count(), 100);
    screen->loadNextPage();
    pumpEvents();
    EXPECT_EQ(members.count(), 125);
    EXPECT_EQ(client.requestsOf("space.members").last().payload->value("search_query").toString(), "anna");
    for (const SpaceMember &m : members.members()) EXPECT_TRUE(m.username.startsWith("anna")) << m.username.toStdString();
}

TEST_F(SpaceMembersScreenModelTest, LocalTimeFollowsTheClock) {
    // Moscow is at UTC+3, so 20:59 UTC reads 23:59 there, and one minute later it is 00:00 of the
    // next day.
    clock.setNow(QDateTime(QDate(2026, 3, 1), QTime(20, 59), QTimeZone::utc()));
    EXPECT_EQ(screen->localTime("Europe/Moscow"), "23:59");
    const int before = screen->tick();
    clock.advance(std::chrono::minutes(1));
    EXPECT_GT(screen->tick(), before);
    EXPECT_EQ(screen->localTime("Europe/Moscow"), "00:00");
    EXPECT_EQ(screen->localTime("Nowhere/City"), "—");
}
