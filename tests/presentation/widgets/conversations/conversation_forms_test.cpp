/*
 * Tests the form that creates a conversation, the page that edits one and the panel that lists
 * them, as controllers over a fake client and a manual clock. They share one conversations holder:
 * what a form creates or the edit page renames shows up in its lists, and a creation started by
 * one form blocks another. Permissions come from a separate tags holder, which decides what the
 * edit page and the panel offer. Replies are scripted before the action that asks for them, and
 * events are pumped before results are read.
 */
#include "presentation/widgets/conversations/conversations_panel_model.h"
#include "presentation/widgets/conversations/create_conversation_controller.h"
#include "presentation/widgets/conversations/edit_conversation_controller.h"

#include "conversation_screens_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class ConversationFormsTest : public ::testing::Test, public ConversationScreensFixture {
protected:
    // Forms read this through a callback at the time of a submit, so a test can change or clear it
    // while a form exists.
    std::optional<QString> currentSpace = QStringLiteral("s1");

    // The callbacks capture the fixture, so a form must not outlive it; the tests keep forms in
    // local variables. A voice form is also given its space directly, while a chat form here has
    // only the callback to go by.
    std::unique_ptr<CreateConversationController> form(bool voice = false) {
        auto made = std::make_unique<CreateConversationController>(CreateConversationController::Dependencies{
            &provider, [this] { return currentSpace; }, [this] { return userId; }});
        made->setVoice(voice);
        if (voice) made->setSpaceId("s1");
        return made;
    }
    // Scripts the permission reply and then loads it into the tags holder for user "me" in space
    // s1. Pages opened earlier learn of it through the holder, so this can be called before or
    // after a page starts.
    void grant(const QStringList &codes) {
        client.replyWith("user.space_tags", {{"effective_permissions", QJsonArray::fromStringList(codes)}});
        runTask(tags.loadCurrentUserPermissions("s1", "me"));
    }
};

// --- create forms ------------------------------------------------------------------------------

TEST_F(ConversationFormsTest, NameRules) {
    // The letter takes one UTF-16 unit, so this name is exactly at the limit of 100 and one more
    // letter breaks it.
    const QString hundred(100, QChar(u'я'));
    // Holds the error expected from each validator for the same name; an empty string means that
    // the name is accepted.
    struct Case {
        QString name;
        const char *chat;
        const char *voice;
    };
    // The voice rules use two lengths. The lower limit looks at the trimmed name, so " x " counts
    // as 1 and is too short, while the upper limit looks at the name as typed, so 99 letters
    // between two blanks count as 101. An emoji outside the basic plane takes two units, which
    // makes 51 of them 102.
    const Case cases[] = {
        {"", "Название беседы обязательно", "Название канала обязательно"},
        {"   ", "", "Название канала обязательно"},  // blanks pass the chat form; the request refuses them
        {" x ", "", "Название канала должно содержать не менее 2 символов"},
        {"ab", "", ""},
        {hundred, "", ""},
        {hundred + "я", "Название беседы должно быть не более 100 символов", "Название канала должно быть не более 100 символов"},
        // Voice names are measured before trimming: 99 letters and two blanks are too long.
        {" " + QString(99, QChar(u'я')) + " ", "Название беседы должно быть не более 100 символов",
         "Название канала должно быть не более 100 символов"},
        // UTF-16 units: 50 emoji are 100 units.
        {QString::fromUtf8("😀").repeated(50), "", ""},
        {QString::fromUtf8("😀").repeated(51), "Название беседы должно быть не более 100 символов",
         "Название канала должно быть не более 100 символов"},
    };
    // The validators are static, so the table runs without a form or a client.
    for (const Case &c : cases) {
        EXPECT_EQ(CreateConversationController::validateChatName(c.name), QString::fromUtf8(c.chat)) << c.name.toStdString();
        EXPECT_EQ(CreateConversationController::validateVoiceName(c.name), QString::fromUtf8(c.voice)) << c.name.toStdString();
    }
}

TEST_F(ConversationFormsTest, APublicChatClosesTheFormEvenWhenAnEarlierLoadFailed) {
    client.replyError("conversation.list", "backend down");
    client.replyError("conversation.direct_list", "backend down");
    load();
    ASSERT_FALSE(provider.errorText().isEmpty());  // the list's own error stays on screen

    // The holder still carries the error of the failed load. The form must not take it for the
    // outcome of its own creation, or it would stay open after a success.
    auto page = form();
    QSignalSpy finished(page.get(), &CreateConversationController::finished);
    client.replyWith("conversation.create", conversationJson("c1", "chat", "Общий"));
    // The blanks around the name are trimmed before it is sent, as the request checked below
    // shows.
    page->submit("  Общий  ");
    pumpEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(client.requestsOf("conversation.create").last().payload->value("name"), "Общий");
}

TEST_F(ConversationFormsTest, ACreationRunningElsewhereBlocksTheButtonAndEachFormReadsItsOwnOutcome) {
    // The answer is chosen by name, so each form gets its own outcome whatever the order of the
    // requests.
    client.setHandler("conversation.create", [](const FakeWebSocketClient::Request &r) {
        if (r.payload->value("name") == "bad") return QJsonObject{{"payload", QJsonObject{{"error", "name is too long"}}}};
        return QJsonObject{{"payload", conversationJson("c2", "chat", "good")}};
    });
    client.holdReplies("conversation.create");
    auto first = form();
    auto second = form();
    QSignalSpy firstDone(first.get(), &CreateConversationController::finished);
    QSignalSpy secondDone(second.get(), &CreateConversationController::finished);
    first->submit("bad");
    pumpEvents();
    // creating() tells of a creation running anywhere in the shared holder, and so it is true on a
    // form that has sent nothing itself.
    EXPECT_TRUE(second->creating());
    second->submit("good");  // the first form's creation blocks this one
    pumpEvents();
    EXPECT_EQ(client.count("conversation.create"), 1);
    // This also ends the hold: the second form's later request is answered by pumping events, with
    // no further release.
    client.release("conversation.create");
    pumpEvents();
    // The refused form stays open with its error and is no longer busy, so it can be submitted
    // again.
    EXPECT_EQ(firstDone.count(), 0);
    EXPECT_EQ(first->error(), "name is too long");
    EXPECT_FALSE(first->busy());
    // The refusal the holder keeps is the first form's; the second form's success is its own.
    second->submit("good");
    pumpEvents();
    EXPECT_EQ(secondDone.count(), 1);
    EXPECT_EQ(second->error(), "");
}

TEST_F(ConversationFormsTest, FailuresStayOnTheFormAndTheNextAttemptClearsThem) {
    auto page = form();
    QSignalSpy finished(page.get(), &CreateConversationController::finished);
    // Three blanks pass validateChatName, so this name reaches the request, whose refusal becomes
    // the form's error.
    page->submit("   ");  // the request refuses a blank name
    pumpEvents();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(page->error(), "Conversation name is required");
    EXPECT_FALSE(page->busy());

    client.holdReplies("conversation.create");
    client.replyWith("conversation.create", conversationJson("c1"));
    page->submit("Общий");
    pumpEvents();
    EXPECT_TRUE(page->busy());
    // The old error is cleared when the new attempt starts, not when its reply comes; the reply is
    // still held here.
    EXPECT_EQ(page->error(), "");
    // The one finished signal expected at the end also shows that this submit was dropped, not
    // queued to run later.
    page->submit("Общий");  // busy: no second request
    pumpEvents();
    EXPECT_EQ(client.count("conversation.create"), 1);
    client.release("conversation.create");
    pumpEvents();
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ConversationFormsTest, GuardsBeforeAnythingIsSent) {
    auto page = form();
    currentSpace.reset();
    page->submit("Общий");
    // The guards set the error within submit() itself, so it can be read without pumping events.
    EXPECT_EQ(page->error(), "Пространство не выбрано");
    currentSpace = "s1";
    userId.reset();
    page->submit("Общий");
    EXPECT_EQ(page->error(), "Пользователь не авторизован");
    // Events are pumped before counting, so that a request still waiting in the queue would be
    // seen.
    pumpEvents();
    EXPECT_EQ(client.count("conversation.create"), 0);

    // Private: Enter does nothing; the button hands the trimmed name to the members step.
    userId = "me";
    page->setPublic(false);
    QSignalSpy step(page.get(), &CreateConversationController::membersStepRequested);
    // With a private chat, Enter and the button part ways: Enter must not open the next step,
    // while submit() does so and sends nothing yet.
    page->submitFromEnter("Тайная");
    EXPECT_EQ(step.count(), 0);
    page->submit("  Тайная ");
    // The count is asserted first because at(0) may not be called on an empty spy.
    ASSERT_EQ(step.count(), 1);
    EXPECT_EQ(step.at(0).at(0), "Тайная");
    EXPECT_EQ(step.at(0).at(1), "s1");
    EXPECT_EQ(step.at(0).at(2), false);
    pumpEvents();
    EXPECT_EQ(client.count("conversation.create"), 0);
}

TEST_F(ConversationFormsTest, APublicVoiceChannelJoinsTheVoiceList) {
    // The served list contains c1 alone. The voice channel found at the end can therefore come
    // only from the reply to the creation, not from the list.
    serveLists({conversationJson("c1")});
    load();
    auto page = form(true);
    QSignalSpy finished(page.get(), &CreateConversationController::finished);
    client.replyWith("conversation.create", conversationJson("v1", "voice", "Голос"));
    page->submit("Голос");
    pumpEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(client.requestsOf("conversation.create").last().payload->value("type"), "voice");
    ASSERT_EQ(provider.voiceChannels().size(), 1);
    EXPECT_EQ(provider.voiceChannels().first().id, "v1");
}

// --- the edit page -----------------------------------------------------------------------------

TEST_F(ConversationFormsTest, EditOffersWhatThePermissionsAllow) {
    serveLists({conversationJson("c1", "chat", "Тайная", {{"is_public", false}, {"created_at", "2025-03-07T10:00:00Z"}}),
                conversationJson("c2", "channel", "Общий")});
    load();
    // The member list is asked for by start(), so its reply is scripted before the page opens and
    // read after events are pumped.
    client.replyWith("conversation.members", {{"members", QJsonArray{memberJson("me", "Я"), memberJson("u1", "Анна")}}});
    EditConversationController page({&provider, &tags, &update, &remove, &access, &conversationMembers});
    ASSERT_TRUE(page.start("c1"));
    pumpEvents();
    EXPECT_EQ(page.title(), "Настройки беседы");
    EXPECT_EQ(page.typeText(), "chat");
    EXPECT_EQ(page.visibilityText(), "Приватная");
    // The time of day is dropped: "2025-03-07T10:00:00Z" is shown as "2025-03-07".
    EXPECT_EQ(page.createdText(), "2025-03-07");
    EXPECT_EQ(page.memberIds(), (QStringList{"me", "u1"}));
    // No permissions are loaded yet, and until they are every right counts as missing. Joining the
    // three with "or" makes the check fail if even one is granted.
    EXPECT_FALSE(page.canRename() || page.canManageAccess() || page.canDelete());

    QSignalSpy permissions(&page, &EditConversationController::permissionsChanged);
    // Two of the three rights are granted while the page is open, so it has to pick them up
    // without a new start. The signal is checked for at least one emission, as the exact number is
    // not part of the rule.
    grant({"space:rename_chat", "space:manage_chat_access"});
    EXPECT_GE(permissions.count(), 1);
    EXPECT_TRUE(page.canRename());
    EXPECT_TRUE(page.canManageAccess());
    EXPECT_FALSE(page.canDelete());
    // Names are compared after trimming, so blanks around the old name do not count as a change.
    EXPECT_FALSE(page.hasNameChanged(" Тайная "));
    EXPECT_TRUE(page.hasNameChanged("Новая"));

    // A public conversation offers no access controls, whatever the rights.
    EditConversationController publicPage({&provider, &tags, &update, &remove, &access, &conversationMembers});
    ASSERT_TRUE(publicPage.start("c2"));
    // The rights granted above are still loaded for the same space, so only the conversation being
    // public can make this false.
    EXPECT_FALSE(publicPage.canManageAccess());
    // An id that the holder does not know makes start() return false.
    EXPECT_FALSE(publicPage.start("missing"));
}

TEST_F(ConversationFormsTest, RenameDeleteAndRemovalFollowTheService) {
    serveLists({conversationJson("c1", "chat", "Тайная", {{"is_public", false}})});
    load();
    client.replyWith("conversation.members", {{"members", QJsonArray{memberJson("me", "Я"), memberJson("u1", "Анна")}}});
    EditConversationController page({&provider, &tags, &update, &remove, &access, &conversationMembers});
    page.start("c1");
    pumpEvents();
    // One spy covers the whole test. It must stay at 0 through the removals and the refused
    // rename, reach 1 with the accepted rename and 2 with the deletion.
    QSignalSpy finished(&page, &EditConversationController::finished);

    // A refused removal keeps the row and says why; an accepted one reloads the members.
    client.replyError("conversation.access.manage", "permission denied");
    page.removeUserGrant("u1");
    pumpEvents();
    EXPECT_FALSE(page.error().isEmpty());
    EXPECT_EQ(page.memberIds(), (QStringList{"me", "u1"}));
    client.replyWith("conversation.access.manage", {{"success", true}});
    // The shorter member list has to be scripted before the removal, because the page asks for the
    // members again as soon as the removal is accepted.
    client.replyWith("conversation.members", {{"members", QJsonArray{memberJson("me", "Я")}}});
    page.removeUserGrant("u1");
    pumpEvents();
    EXPECT_EQ(page.memberIds(), QStringList{"me"});
    EXPECT_EQ(page.error(), "");
    const auto removal = client.requestsOf("conversation.access.manage").last().payload.value();
    EXPECT_EQ(removal.value("action"), "REMOVE");
    EXPECT_EQ(removal.value("subject_type"), "user");

    // A refused rename leaves the list alone; an accepted one renames the row at once and closes.
    client.replyError("conversation.update", "name is too long");
    page.save("Другая");
    pumpEvents();
    EXPECT_EQ(page.error(), "name is too long");
    // The list keeps the old name after the refusal, so the new name must not be written to it
    // before the service agrees.
    EXPECT_EQ(conversation("c1").name, "Тайная");
    EXPECT_EQ(finished.count(), 0);
    client.replyWith("conversation.update", conversationJson("c1", "chat", "Другая"));
    page.save("  Другая ");
    pumpEvents();
    EXPECT_EQ(conversation("c1").name, "Другая");
    EXPECT_EQ(finished.count(), 1);

    // The question uses the name the page was started with, although the row in the list already
    // reads "Другая".
    EXPECT_EQ(page.deleteQuestion(), "Вы уверены, что хотите удалить \"Тайная\"? Это действие нельзя отменить.");
    // The reply names no deleted conversation, yet c1 must leave the list: its removal follows
    // from the success, not from the ids in the reply.
    client.replyWith("conversation.delete", {{"deleted_conversations", QJsonArray{}}});
    page.deleteConfirmed();
    pumpEvents();
    EXPECT_TRUE(conversationIds().isEmpty());
    EXPECT_EQ(finished.count(), 2);
}

// --- the panel ---------------------------------------------------------------------------------

TEST_F(ConversationFormsTest, ThePanelAsksOnePermissionRequestPerSpaceAndBacksOff) {
    serveLists({conversationJson("c1")}, {directChatJson("d1", "bob")});
    client.holdReplies("user.space_tags");
    // The panel is created before the first load, so it sees the list change that makes it ask for
    // the permissions of that space.
    ConversationsPanelModel panel({&provider, &tags, [this] { return userId; }});
    load("s1");
    // Each of the five pushes changes the list again while the first permission request is still
    // held. One request in all means that the panel does not ask anew for each change.
    for (int i = 0; i < 5; ++i) {  // a burst of list changes
        push("conversation.updated", {{"conversation_id", "c1"}, {"space_id", "s1"}, {"name", QString("c1-%1").arg(i)}});
        pumpEvents();
    }
    EXPECT_EQ(client.count("user.space_tags"), 1);

    // Another space and back while the first request is still out: that request is joined.
    load("s2");
    load("s1");
    QStringList asked;
    for (const auto &r : client.requestsOf("user.space_tags")) asked << r.payload->value("space_id").toString();
    // Three loads lead to two requests: s1 asks, s2 asks, and the return to s1 finds its own
    // request still running.
    EXPECT_EQ(asked, (QStringList{"s1", "s2"}));

    // The first space's request fails: leaving and coming back does not skip its back-off.
    client.setHandler("user.space_tags", [](const FakeWebSocketClient::Request &) {
        return QJsonObject{{"payload", QJsonObject{{"error", "backend down"}}}};
    });
    // The oldest held request is the one for s1, so s1 fails while the request for s2 stays held.
    client.releaseOldest("user.space_tags");
    pumpEvents();
    load("s2");
    load("s1");
    pumpEvents();
    // Neither space asks again: the request for s2 is still out, and s1 is waiting out its
    // back-off.
    EXPECT_EQ(client.count("user.space_tags"), 2);
    client.setHandler("user.space_tags", [](const FakeWebSocketClient::Request &) {
        return QJsonObject{{"payload", QJsonObject{{"effective_permissions", QJsonArray{"space:delete_chat"}}}}};
    });
    client.release("user.space_tags");  // the second space's answer, for a space no longer shown
    // The clock has not moved since the failure, so the back-off is 1000 ms counted from there:
    // nothing at 999 ms, and the third request 1 ms later.
    clock.advance(999ms);
    pumpEvents();
    EXPECT_EQ(client.count("user.space_tags"), 2);
    clock.advance(1ms);
    pumpEvents();
    EXPECT_EQ(client.count("user.space_tags"), 3);
    // The right to delete chats is enough on its own to make the panel editable, but it does not
    // allow creating voice channels.
    EXPECT_TRUE(panel.canEdit());
    EXPECT_FALSE(panel.canCreateVoiceChannel());
}

TEST_F(ConversationFormsTest, PanelBody) {
    ConversationsPanelModel panel({&provider, &tags, [this] { return userId; }});
    // Both lists have to be scripted to fail, as the load asks for ordinary conversations and
    // direct chats separately.
    client.replyError("conversation.list", "backend down");
    client.replyError("conversation.direct_list", "backend down");
    load();
    EXPECT_EQ(panel.body(), ConversationsPanelModel::Body::Error);
    serveLists({conversationJson("v1", "voice")});  // voice channels alone: still empty
    load("s1", true);
    EXPECT_EQ(panel.body(), ConversationsPanelModel::Body::Empty);
    // One direct chat beside the same voice channel is enough to turn the empty state into a list.
    serveLists({conversationJson("v1", "voice")}, {directChatJson("d1", "bob")});
    load("s1", true);
    EXPECT_EQ(panel.body(), ConversationsPanelModel::Body::List);
    EXPECT_TRUE(panel.hasDirectChats());
    client.holdReplies("conversation.list");
    // The load is started without being waited for, so the panel can be read while the reply is
    // held. Loading then takes the place of the list that was shown before.
    Pending<void> loading(provider.loadConversations("s1", true));
    pumpEvents();
    EXPECT_EQ(panel.body(), ConversationsPanelModel::Body::Loading);
    // Lets the pending load finish while the holder and the client it uses still exist.
    client.release("conversation.list");
    pumpEvents();
}

} // namespace
