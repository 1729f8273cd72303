// The composer's slash commands over a real bots holder and message list: when the commands are
// asked for, what typing and the commands button open, the keys of the pop-up (after the mention
// pop-up's), and what choosing a command does.
#include "presentation/services/draft_service.h"
#include "presentation/widgets/composer/message_composer_model.h"

#include "presentation/providers/messages_fixture.h"
#include "slash_commands_fixture.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

const QString kComposerCommandList = kCommandList;

// The composer is bound to the inherited message list and to the drafts and bots holder declared
// here; tests drive it by typing, keys and buttons, then read the pop-up back or count requests on
// the scripted client.
class SlashComposerTest : public MessagesFixture {
protected:
    // client and logger are inherited, and the base is constructed before this member, so both
    // exist when they are handed over.
    ScriptedCommands commands{client, logger};
    DraftService drafts;
    // Declared last so that it is destroyed first, while the drafts and the bots holder it was
    // given by address still exist.
    std::unique_ptr<MessageComposerModel> composer;

    // The messages and the command reply are scripted before the composer is bound and the
    // conversation opened, so the answers are in place when a request arrives. The reply and edit
    // tests rely on m3 and m4.
    void SetUp() override {
        MessagesFixture::SetUp();
        history.fill("c1", 1, 3);
        history.fill("c2", 1, 2);
        history.add(messageJson("m4", 4, "me", "c1", "mine"));
        // The tests lean on these four entries: two are built in and two are not, "/vote" is also
        // found by "po" through "poll" in its description, and four is the smallest count that
        // shows the heading.
        client.replyWith(kComposerCommandList, ScriptedCommands::reply({ScriptedCommands::command("/poll", "Создать опрос", true),
                                                         ScriptedCommands::command("/remind", "Напомнить", true),
                                                         ScriptedCommands::command("/deploy", "Выкатить сборку"),
                                                         ScriptedCommands::command("/vote", "Голосование как poll")}));
        composer = std::make_unique<MessageComposerModel>();
        MessageComposerModel::Bindings b;
        b.messages = provider.get();
        b.drafts = &drafts;
        b.bots = &commands.bots;
        composer->bind(b);
        open();
    }

    // Appends to what the field already holds, so type("/") and then type("p") leaves "/p", with
    // all three positions at the end of the new text. Pumping events lets scripted replies land
    // before the test looks.
    void type(const QString &text) {
        const QString all = composer->controller()->text() + text;
        composer->textEdited(all, int(all.size()), int(all.size()), int(all.size()));
        pumpEvents();
    }
    // True means the composer used the key; false means it is left to the text field, as with an
    // arrow when nothing is listed.
    bool key(int k) { return composer->handleKey(k, Qt::NoModifier, false, false); }
    // Reads the commands that match the current query, which is separate from what is drawn: after
    // a failed load a status row shows, yet the kept commands are still returned here.
    QStringList listed() const {
        QStringList out;
        for (const SlashCommand &c : composer->slashCommands()) out << c.trigger;
        return out;
    }
    int selected() const { return composer->slashPicker()->selectedIndex(); }
};

} // namespace

TEST_F(SlashComposerTest, TheCommandsAreAskedForOncePerConversationAndAgainByTheButton) {
    EXPECT_EQ(client.count(kComposerCommandList), 0) << "nothing before the composer is drawn";
    composer->prefetchSlashCommands();
    pumpEvents();
    ASSERT_EQ(client.count(kComposerCommandList), 1);
    EXPECT_EQ(payloadsOf(kComposerCommandList).first(), (QJsonObject{{"space_id", "s1"}, {"conversation_id", "c1"}}));

    type("/");
    type("p");
    EXPECT_EQ(client.count(kComposerCommandList), 1) << "typing a command asks no more once asked";

    composer->openSlashCommands();
    pumpEvents();
    EXPECT_EQ(client.count(kComposerCommandList), 2) << "the button always asks again";

    // Nothing here calls the prefetch or the button for c2. Opening c1 in SetUp asked for nothing,
    // but once the commands have been asked for, a change of conversation sends a request of its
    // own.
    open("c2");
    EXPECT_EQ(client.count(kComposerCommandList), 3) << "another conversation asks for its own";
    EXPECT_EQ(payloadsOf(kComposerCommandList).last().value("conversation_id").toString(), "c2");
    EXPECT_FALSE(composer->slashPopupVisible()) << "the pop-up stays with the conversation it was opened in";

    open("pending:u9");
    composer->prefetchSlashCommands();
    composer->openSlashCommands();
    pumpEvents();
    EXPECT_EQ(client.count(kComposerCommandList), 3) << "a direct chat not created yet is not asked about";
}

TEST_F(SlashComposerTest, TypingFiltersAndArrowsWrapEnterWritesABotCommand) {
    type("/");
    EXPECT_EQ(client.count(kComposerCommandList), 1) << "a first slash asks for the commands";
    ASSERT_TRUE(composer->slashPopupVisible());
    EXPECT_EQ(listed(), (QStringList{"/poll", "/remind", "/deploy", "/vote"}));
    EXPECT_TRUE(composer->slashPicker()->headingVisible());

    type("po");
    EXPECT_EQ(listed(), (QStringList{"/poll", "/vote"})) << "by trigger or by description";
    EXPECT_EQ(composer->slashPicker()->query(), "po");

    type("x");
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(composer->slashPicker()->statusText(), "Ничего не найдено");
    EXPECT_FALSE(key(Qt::Key_Down)) << "with nothing listed the arrows go on to the field";

    composer->textEdited("/", 1, 1, 1);
    EXPECT_TRUE(key(Qt::Key_Up));
    EXPECT_EQ(selected(), 3) << "up from the first wraps to the last";
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_EQ(selected(), 0) << "down from the last wraps to the first";
    // Two steps from row 0 reach row 2, "/deploy", which is not built in, so Tab writes its
    // trigger into the field and no form is requested.
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_TRUE(key(Qt::Key_Down));
    QSignalSpy forms(composer.get(), &MessageComposerModel::builtInCommandFormRequested);
    EXPECT_TRUE(key(Qt::Key_Tab));
    EXPECT_EQ(composer->controller()->text(), "/deploy ");
    EXPECT_FALSE(composer->slashPopupVisible());
    EXPECT_TRUE(forms.isEmpty());
    EXPECT_EQ(client.count("message.send"), 0) << "Enter or Tab in the pop-up picks, never sends";

    type("x");
    EXPECT_FALSE(composer->slashPopupVisible()) << "a space ends the command";
}

TEST_F(SlashComposerTest, PollAndRemindAskForTheirFormsAndLeaveTheFieldAlone) {
    QSignalSpy forms(composer.get(), &MessageComposerModel::builtInCommandFormRequested);
    for (const QString trigger : {"/poll", "/remind"}) {
        SCOPED_TRACE(trigger.toStdString());
        forms.clear();
        // The first three characters, "/po" and "/re", put the wanted command on row 0: "/po" also
        // lists "/vote", but after "/poll", so Return without an arrow picks the right one.
        composer->textEdited(trigger.left(3), 3, 3, 3);
        pumpEvents();
        ASSERT_TRUE(composer->slashPopupVisible());
        EXPECT_TRUE(key(Qt::Key_Return));
        ASSERT_EQ(forms.size(), 1);
        const QVariantMap command = forms.first().first().toMap();
        EXPECT_EQ(command.value("trigger").toString(), trigger);
        EXPECT_TRUE(command.value("isBuiltin").toBool());
        EXPECT_FALSE(composer->slashPopupVisible()) << "the pop-up closes before the form opens";
        EXPECT_EQ(composer->controller()->text(), trigger.left(3)) << "the form decides what becomes of the text";
    }

    // A click on a row picks it just the same.
    composer->openSlashCommands();
    // The button lists all four commands although the field still holds "/re", so row 1 is
    // "/remind" of the full list.
    composer->pickSlashCommand(1);
    // One request is left from the loop's last pass, which cleared the spy before "/remind"; the
    // click adds the second.
    ASSERT_EQ(forms.size(), 2);
    EXPECT_EQ(forms.last().first().toMap().value("trigger").toString(), "/remind");
}

TEST_F(SlashComposerTest, EscapeClosesTheMentionFirstThenThePopUpThenTheReply) {
    // An empty answer is enough: the mention counts as active from the typed "@op", not from
    // having targets to show.
    client.replyWith("message.search_mentions", QJsonObject{{"targets", QJsonArray{}}});
    composer->startReply("m3");
    ASSERT_TRUE(composer->isReplying());
    composer->openSlashCommands();
    ASSERT_TRUE(composer->slashPopupVisible());
    type("@op");
    EXPECT_TRUE(composer->mentionActive());
    EXPECT_FALSE(composer->slashPopupVisible()) << "a mention being typed closes the commands";
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(composer->mentionActive());
    EXPECT_TRUE(composer->isReplying());

    composer->openSlashCommands();
    ASSERT_TRUE(composer->slashPopupVisible());
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(composer->slashPopupVisible());
    EXPECT_TRUE(composer->isReplying()) << "Escape closed only the pop-up";
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(composer->isReplying());
}

TEST_F(SlashComposerTest, TheButtonOpensEveryCommandWhateverTheFieldHoldsAndClosesTheMediaPanel) {
    type("привет");
    composer->setShowMediaPanel(true);
    QSignalSpy focus(composer.get(), &MessageComposerModel::focusRequested);
    composer->openSlashCommands();
    pumpEvents();
    EXPECT_TRUE(composer->slashPopupVisible());
    EXPECT_EQ(composer->slashPicker()->query(), "");
    EXPECT_EQ(listed().size(), 4);
    EXPECT_EQ(composer->controller()->text(), "привет") << "the field is not touched";
    EXPECT_FALSE(composer->showMediaPanel());
    EXPECT_EQ(focus.size(), 1);

    // Opening the media panel closes the pop-up again; so does a send.
    composer->setShowMediaPanel(true);
    EXPECT_FALSE(composer->slashPopupVisible());
    composer->setShowMediaPanel(false);
    composer->openSlashCommands();
    client.replyWith("message.send", QJsonObject{{"message", messageJson("s1", 5, "me", "c1", "привет")}});
    composer->send();
    pumpEvents();
    EXPECT_FALSE(composer->slashPopupVisible());
}

TEST_F(SlashComposerTest, NeitherTypingNorTheButtonOpensItWhileEditing) {
    composer->startEdit("m4");
    ASSERT_TRUE(composer->isEditing());
    composer->openSlashCommands();
    EXPECT_FALSE(composer->slashPopupVisible());
    // The same text and caret would open the pop-up outside an edit. The request count staying at
    // 0 shows that neither the button nor detection asks for the commands during one.
    composer->textEdited("/po", 3, 3, 3);
    EXPECT_FALSE(composer->slashPopupVisible());
    EXPECT_EQ(client.count(kComposerCommandList), 0);
}

TEST_F(SlashComposerTest, ThePopUpFollowsTheLoadLoadingFailedAndTheListItKept) {
    // A first successful load gives the composer a list to keep; without it the later check for
    // four kept commands could not pass.
    composer->prefetchSlashCommands();
    pumpEvents();
    // Held before the button is pressed, so the request stays unanswered and the loading state can
    // be read.
    client.holdReplies(kComposerCommandList);
    composer->openSlashCommands();
    EXPECT_EQ(composer->slashPicker()->statusKind(), "loading") << "the old list waits behind the loading row";
    EXPECT_EQ(composer->slashPicker()->statusText(), "Загружаем команды...");
    // Set while the request is still waiting, so the release delivers the error instead of the
    // earlier list.
    client.replyError(kComposerCommandList, "forbidden");
    client.release(kComposerCommandList);
    pumpEvents();
    EXPECT_EQ(composer->slashPicker()->statusText(), "Не удалось загрузить команды");
    EXPECT_EQ(listed().size(), 4) << "the last good list is kept";
    EXPECT_TRUE(key(Qt::Key_Down)) << "the keys still act on the kept list";
    EXPECT_EQ(selected(), 1);
}

// A thread's composer and the channel's share the bots holder, yet each lists its own
// conversation's commands, whichever asked last; a load for one leaves the other's pop-up alone.
TEST_F(SlashComposerTest, TheThreadAndTheChannelComposersNeverShowEachOthersCommands) {
    // Each answer names its command after the conversation in the request, so a list that reached
    // the wrong composer would show by its trigger.
    client.setHandler(kComposerCommandList, [](const FakeWebSocketClient::Request &r) {
        const QString conversation = r.payload->value("conversation_id").toString();
        return QJsonObject{{"payload", ScriptedCommands::reply({ScriptedCommands::command("/in-" + conversation, "d")})}};
    });
    history.fill("t1", 1, 2);
    std::unique_ptr<MessagesProvider> threadList = makeList(false);
    threadList->setSelectedConversation(conversation("t1"));
    pumpEvents();
    MessageComposerModel thread;
    MessageComposerModel::Bindings b;
    b.messages = threadList.get();
    b.drafts = &drafts;
    // The same holder as the channel's composer: this is the shared state through which one
    // composer's load could leak into the other.
    b.bots = &commands.bots;
    thread.bind(b);
    thread.setIsThread(true);
    const auto listedBy = [](const MessageComposerModel &c) {
        QStringList out;
        for (const SlashCommand &command : c.slashCommands()) out << command.trigger;
        return out;
    };

    composer->openSlashCommands();
    pumpEvents();
    EXPECT_EQ(listedBy(*composer), QStringList{"/in-c1"});
    thread.openSlashCommands();
    pumpEvents();
    EXPECT_EQ(listedBy(thread), QStringList{"/in-t1"});
    EXPECT_EQ(listedBy(*composer), QStringList{"/in-c1"}) << "the thread's load did not reach the channel";

    // Only the channel asks again here, and its request is left hanging, so a loading state
    // applied to the whole holder would show up in the thread's pop-up.
    client.holdReplies(kComposerCommandList);
    composer->openSlashCommands();
    pumpEvents();
    EXPECT_FALSE(thread.slashPicker()->property("statusVisible").toBool()) << "the channel's load is not the thread's";
    EXPECT_EQ(listedBy(thread), QStringList{"/in-t1"});
    client.release(kComposerCommandList);
    pumpEvents();
    EXPECT_EQ(listedBy(*composer), QStringList{"/in-c1"});
}
