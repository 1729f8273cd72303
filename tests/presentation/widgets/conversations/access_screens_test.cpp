/*
 * Drives the page for adding members to a new chat and the page for granting access to an existing
 * one, directly as controllers over a fake client and a manual clock. A page is started, loads its
 * lists through the pickers, gathers people and tags in one selection, and then sends it with
 * create() or confirm(). The two send differently: create() puts the whole selection into one
 * request, confirm() sends one request for each subject. Replies arrive through the event queue,
 * so events are pumped before a result is read, and finished reports the end.
 */
#include "presentation/widgets/conversations/add_members_controller.h"
#include "presentation/widgets/conversations/manage_access_controller.h"

#include "conversation_screens_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// A missing field or a value that is not an array gives an empty list, and an entry that is not a
// string gives an empty string.
QStringList idsOf(const QJsonValue &list) {
    QStringList out;
    for (const QJsonValue &v : list.toArray()) out.append(v.toString());
    return out;
}

// Keeps the order of the chips, so comparisons also check that my own chip comes first.
QStringList chipLabels(const AccessPickerController &page) {
    QStringList out;
    for (const QVariant &chip : page.chips()) out.append(chip.toMap().value("label").toString());
    return out;
}

// GoogleTest builds a new object for each test, so requests, scripted replies and clock time do
// not carry over from one test to the next.
class AccessScreensTest : public ::testing::Test, public ConversationScreensFixture {};

// --- the member picker's search ----------------------------------------------------------------

TEST_F(AccessScreensTest, MemberSearchWaitsForTwoCharactersAndAPauseAndComesBackAtOnce) {
    // The user id is read through a callback, so the page sees the fixture's userId as it is at
    // the moment of the call.
    AddMembersController page({pickers(), &provider, [this] { return userId; }});
    page.start("Проект", "s1", false);
    pumpEvents();
    MemberPickerModel &picker = *page.memberPicker();
    // Starting the page already sends one search with an empty query, which is why each list of
    // searches below begins with "".
    ASSERT_EQ(searches(), QStringList{""});
    EXPECT_EQ(picker.rowCount(), 4);

    // A step sets the query, moves the clock by wait and then compares. sentSoFar is the whole
    // history of searches, not just what the step itself added.
    struct Step {
        const char *typed;
        Millis wait;
        QStringList sentSoFar;
        const char *hint;
    };
    // The steps share one picker and one clock, so their order matters. At the end of the third
    // step 898 ms have passed since "ан" was typed, yet nothing was sent, as the wait began again
    // with "анн". The fourth step needs just 1 ms: "анн " trims to the same query, so the 449 ms
    // already waited still count and make 450.
    const Step steps[] = {
        {"а", 0ms, {""}, "Введите минимум 2 символа"},       // one character sends nothing
        {"ан", 449ms, {""}, ""},                               // two: only after 450 ms of quiet
        {"анн", 449ms, {""}, ""},                              // typing again starts the wait afresh
        {"анн ", 1ms, {"", "анн"}, ""},                        // a trailing blank changes nothing
        {"а", 0ms, {"", "анн", ""}, "Введите минимум 2 символа"},  // shortened to one: the full list at once
        {"бо", 450ms, {"", "анн", "", "бо"}, ""},
        {"", 0ms, {"", "анн", "", "бо", ""}, ""},               // cleared: the full list at once
    };
    for (const Step &s : steps) {
        picker.setQuery(QString::fromUtf8(s.typed));
        clock.advance(s.wait);
        pumpEvents();
        EXPECT_EQ(searches(), s.sentSoFar) << s.typed;
        EXPECT_EQ(picker.queryHint(), QString::fromUtf8(s.hint)) << s.typed;
    }
    EXPECT_EQ(picker.rowCount(), 4);
    // The limit is checked on the searches sent at once as well as on the delayed ones.
    for (const auto &r : client.requestsOf("space.members")) EXPECT_EQ(r.payload->value("limit").toInt(), 50);
}

TEST_F(AccessScreensTest, APickStaysNamedWhenANewSearchHidesIt) {
    AddMembersController page({pickers(), &provider, [this] { return userId; }});
    page.start("Проект", "s1", false);
    pumpEvents();
    page.toggleMember("u1");
    // After the pause the list holds one row and u1 is no longer in it. The chip still reads
    // "Анна", so a pick's name must not depend on the rows now shown.
    page.memberPicker()->setQuery("бор");
    clock.advance(450ms);
    pumpEvents();
    EXPECT_EQ(page.memberPicker()->rowCount(), 1);
    EXPECT_EQ(page.selection().userIds(), (QStringList{"me", "u1"}));
    EXPECT_EQ(chipLabels(page), (QStringList{"Вы", "Анна"}));
}

// --- the members-and-tags step -----------------------------------------------------------------

TEST_F(AccessScreensTest, SelectionRulesOfTheMembersStep) {
    AddMembersController page({pickers(), &provider, [this] { return userId; }});
    EXPECT_EQ(page.selectionCaption(), "");  // nothing known yet: no chips at all
    page.start("Проект", "s1", false);
    pumpEvents();
    // Once the list showed me: the caption with 1 and my chip alone.
    EXPECT_EQ(page.selectionCaption(), "Выбрано (1):");
    EXPECT_EQ(chipLabels(page), QStringList{"Вы"});
    // My chip is labelled "Вы" but its avatar is mine: my initials, not the label's "В".
    EXPECT_EQ(page.chips().at(0).toMap().value("name").toString(), "Я");
    // The caption counts me, but hasSelection() does not: with nobody else picked there is nothing
    // to go on with.
    EXPECT_FALSE(page.hasSelection());

    page.toggleMember("me");  // my own row does nothing
    page.removeMember("me");  // and my chip cannot be removed
    EXPECT_EQ(page.selection().userIds(), QStringList{"me"});

    page.toggleMember("u2");
    EXPECT_TRUE(page.hasSelection());
    EXPECT_EQ(page.selectionCaption(), "Выбрано (2):");
    // Row 2 is the row of u2, so the pick shows in the list as well as in the chips.
    EXPECT_EQ(page.memberPicker()->data(page.memberPicker()->index(2), MemberPickerModel::SelectedRole), true);
    page.toggleMember("u2");
    EXPECT_FALSE(page.hasSelection());

    // A tag alone is enough; the tab starts its picker, which lists the tags sorted by name.
    page.setActiveTab(1);
    pumpEvents();
    ASSERT_EQ(page.tagPicker()->rowCount(), 2);
    EXPECT_EQ(page.tagPicker()->data(page.tagPicker()->index(0), TagPickerModel::NameRole), "Backend");
    page.toggleTag("t2");
    EXPECT_TRUE(page.hasSelection());
    EXPECT_EQ(chipLabels(page), (QStringList{"Вы", "design"}));
    // The filter ignores case and looks inside the name: "END" is found in "Backend" but not in
    // "design", which leaves one row of two.
    page.tagPicker()->setFilter("END");
    EXPECT_EQ(page.tagPicker()->rowCount(), 1);
    page.tagPicker()->setFilter("zzz");
    EXPECT_EQ(page.tagPicker()->emptyText(), "Нет тегов по запросу \"zzz\"");
}

TEST_F(AccessScreensTest, CreatingAPrivateChatSendsMeThePicksAndTheTagsAndClosesOnlyOnSuccess) {
    AddMembersController page({pickers(), &provider, [this] { return userId; }});
    page.start("Проект", "s1", false);
    pumpEvents();
    // The spy is connected before the first attempt, so its count covers the refused creation too
    // and has to be 0 until one succeeds.
    QSignalSpy finished(&page, &AccessPickerController::finished);

    page.create();  // only me: nothing is sent
    pumpEvents();
    EXPECT_EQ(client.count("conversation.create"), 0);

    page.toggleMember("u1");
    client.replyError("conversation.create", "member is not in this space");
    page.create();
    pumpEvents();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(page.error(), "member is not in this space");
    EXPECT_FALSE(page.busy());
    EXPECT_EQ(page.selection().userIds(), (QStringList{"me", "u1"}));  // the picks stay
    // The payload is optional, and value() throws when it is empty, so a request without one
    // cannot pass unnoticed.
    auto sent = client.requestsOf("conversation.create").last().payload.value();
    EXPECT_FALSE(sent.value("is_public").toBool());
    EXPECT_EQ(idsOf(sent.value("member_ids")), (QStringList{"me", "u1"}));
    // With no tag picked the field is left out of the request, not sent as an empty list.
    EXPECT_FALSE(sent.contains("tag_ids"));

    // The tag joins the picks kept from the refused attempt, so the second request is made without
    // choosing u1 again.
    page.toggleTag("t1");
    client.replyWith("conversation.create", conversationJson("c9", "chat", "Проект", {{"is_public", false}}));
    page.create();
    pumpEvents();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(page.error(), "");
    sent = client.requestsOf("conversation.create").last().payload.value();
    EXPECT_EQ(idsOf(sent.value("tag_ids")), QStringList{"t1"});
}

// --- the access screen -------------------------------------------------------------------------

TEST_F(AccessScreensTest, GrantsGoOneAfterAnotherPeopleFirst) {
    ManageAccessController page({pickers(), &access});
    // The last argument lists the people who are already members; here it takes u2 out of the
    // picker.
    page.start("c1", "s1", "Проект", false, {"u2"});
    pumpEvents();
    // Existing members are not listed; the signed-in user can be picked.
    EXPECT_EQ(page.memberPicker()->rowOf("u2"), -1);
    EXPECT_EQ(page.memberPicker()->data(page.memberPicker()->index(0), MemberPickerModel::IsMeRole), false);
    EXPECT_FALSE(page.hasSelection());
    page.toggleMember("u3");
    page.toggleMember("me");
    page.toggleTag("t1");
    QSignalSpy finished(&page, &AccessPickerController::finished);

    // Holding the replies stops the run after each request, which makes the sequence visible.
    client.holdReplies("conversation.access.manage");
    page.confirm();
    QStringList subjects;
    for (int i = 0; i < 3; ++i) {
        pumpEvents();
        // Were all grants sent together, the first pass would find 3 held requests. Releasing the
        // oldest at the end of a pass lets the next grant go out when the following pass pumps
        // events.
        ASSERT_EQ(client.heldCount("conversation.access.manage"), 1) << "one request at a time";
        const auto payload = client.requestsOf("conversation.access.manage").last().payload.value();
        subjects << payload.value("subject_type").toString() + ":" + payload.value("subject_id").toString();
        EXPECT_EQ(payload.value("action"), "ADD");
        client.releaseOldest("conversation.access.manage");
    }
    pumpEvents();
    EXPECT_EQ(subjects, (QStringList{"user:u3", "user:me", "tag:t1"}));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
}

TEST_F(AccessScreensTest, RefusedGrantsAreNamedAndThePageStaysBusyThroughItsPause) {
    ManageAccessController page({pickers(), &access});
    page.start("c1", "s1", "Проект", false, {});
    pumpEvents();
    page.toggleMember("u1");     // listed: named by its display name
    page.toggleMember("ghost");  // never listed: the bare id
    page.toggleTag("t9");        // never listed either
    // The answer depends on the subject: "ghost" is accepted, u1 and t9 are refused. A refusal
    // must therefore not stop the grants that come after it, and three requests are expected.
    client.setHandler("conversation.access.manage", [](const FakeWebSocketClient::Request &r) {
        if (r.payload->value("subject_id") == "ghost") return QJsonObject{{"payload", QJsonObject{{"success", true}}}};
        return QJsonObject{{"payload", QJsonObject{{"error", "tag does not belong to the specified space"}}}};
    });
    QSignalSpy finished(&page, &AccessPickerController::finished);
    page.confirm();
    pumpEvents();
    EXPECT_EQ(client.count("conversation.access.manage"), 3);
    // Only the two refused subjects are named, joined by "; ". The accepted "ghost" is left out.
    EXPECT_EQ(page.error(), "Не удалось добавить: Анна: tag does not belong to the specified space; "
                            "t9: tag does not belong to the specified space");

    // "Добавить" during the pause sends nothing again.
    EXPECT_TRUE(page.busy());
    page.confirm();
    pumpEvents();
    // The pause is 2000 ms: after 1999 ms the page is still open, and 1 ms more finishes it. The
    // result is true although two of the three grants were refused.
    clock.advance(1999ms);
    pumpEvents();
    EXPECT_EQ(client.count("conversation.access.manage"), 3);
    EXPECT_EQ(finished.count(), 0);
    clock.advance(1ms);
    pumpEvents();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(client.count("conversation.access.manage"), 3);
}

TEST_F(AccessScreensTest, AnAccessPageGoneDuringItsGrantsSendsNoMore) {
    // The page lives on the heap so that it can be destroyed in mid-run. Dependencies is spelled
    // out because make_unique cannot forward a bare braced list.
    auto page = std::make_unique<ManageAccessController>(ManageAccessController::Dependencies{pickers(), &access});
    page->start("c1", "s1", "Проект", false, {});
    pumpEvents();
    page->toggleMember("u1");
    page->toggleMember("u2");
    client.holdReplies("conversation.access.manage");
    page->confirm();
    pumpEvents();
    // The grant for u1 is still unanswered here. Its reply then arrives with the page gone, and
    // must neither touch the page nor start the grant for u2.
    page.reset();
    client.release("conversation.access.manage");
    pumpEvents();
    EXPECT_EQ(client.count("conversation.access.manage"), 1);
}

} // namespace
