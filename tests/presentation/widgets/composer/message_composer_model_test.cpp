/*
 * Drives the composer model without any QML, over a real message list and draft service whose
 * requests a scripted client answers. Text goes in through textEdited as a field would report it,
 * and is read back as plain text or Markdown from the controller. Answers are scripted before the
 * action that asks for them; a test that needs to act in between holds the answer and releases it
 * later. The tests follow a message through drafts, replies, edits, mentions, memes and failed
 * sends, checking both the request that left and what stays in the field.
 */
#include "core/session/session_scope.h"
#include "core/utils/task.h"
#include "presentation/services/draft_service.h"
#include "presentation/widgets/composer/message_composer_model.h"

#include "presentation/providers/messages_fixture.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace vintorra;
using namespace vintorra::testing;
using namespace std::chrono_literals;

namespace {

// Conversation c1 holds the filled history, then m4 written by the signed-in user and m5 by
// someone else, so the newest message and the newest own message differ. The composer is declared
// after the drafts and is therefore destroyed before them.
class ComposerTest : public MessagesFixture {
protected:
    DraftService drafts;
    std::unique_ptr<MessageComposerModel> composer;

    void SetUp() override {
        MessagesFixture::SetUp();
        history.fill("c1", 1, 3);
        history.add(messageJson("m4", 4, "me", "c1", "**mine** before"));
        history.add(messageJson("m5", 5, "u2", "c1", "theirs"));
        // The composer is bound before the conversation opens, so it sees the opening as it
        // happens.
        composer = makeComposer();
        open();
    }

    // Also used while c1 is already open: a composer bound late takes up the open conversation
    // without another open(). It gets plain pointers to the list and the drafts, which have to
    // outlive it; the services these tests do not use are null.
    std::unique_ptr<MessageComposerModel> makeComposer() {
        auto c = std::make_unique<MessageComposerModel>();
        c->bind({provider.get(), nullptr, nullptr, &drafts, nullptr});
        return c;
    }

    // Typing as the field reports it: the whole new text with the caret at its end.
    void type(const QString &text) {
        // Text is appended at the end wherever the caret was, so a change in the middle calls
        // textEdited directly. Three equal positions mean that nothing is selected.
        const QString all = composer->controller()->text() + text;
        composer->textEdited(all, int(all.size()), int(all.size()), int(all.size()));
    }
    // With nothing selected this turns bold on for what is typed next; a second call of
    // applyFormat turns it off again.
    void bold() { composer->applyFormat("**", "**"); }
    QString markdown() const { return composer->controller()->toMarkdown(); }

    // Only scripts the answer, so it comes before the send. Index 6 is the next one after m5.
    void replySent(const QString &id, qint64 index, const QString &conversation = QStringLiteral("c1")) {
        client.replyWith("message.send", QJsonObject{{"message", messageJson(id, index, "me", conversation, "sent")}});
    }
    // Runs the send to its end, answer included. Tests that need the moment between request and
    // answer use send() with held replies instead.
    void sendAndWait() { runTask(composer->sendNow()); }
};

} // namespace

// A send whose failure leaves no failed copy in the list gives the message back to the field: text,
// formats, mentions and the reply target. One that leaves a copy (to retry from the list) does not.
TEST_F(ComposerTest, AFailedSendWithoutAFailedCopyComesBackIntoTheField) {
    struct Case {
        const char *name;
        std::function<void()> setup;
        bool comesBack;
    };
    // The setups capture by reference and run inside the loop, after the conversation is opened
    // again, because the first one moves on to a pending chat.
    const Case cases[] = {
        {"creating the direct chat failed",
         [&] {
             provider->setSelectedConversation(conversation("pending:u7"));
             pumpEvents();
             link.error = "not allowed";
         },
         true},
        {"nobody signed in",
         [&] {
             me.clear();
             provider->refreshCurrentUser();
             client.replyError("message.send", "refused");
         },
         true},
        {"refused with a failed copy kept in the list", [&] { client.replyError("message.send", "refused"); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the case before: the user is signed in again and the ordinary conversation is
        // open.
        me = "me";
        provider->refreshCurrentUser();
        open();
        c.setup();
        composer->startReply("m5");
        const bool replying = composer->isReplying();  // no m5 in a pending chat's empty list
        bold();
        type("важно");
        // Ends the bold, so that the mention after it stays plain.
        composer->applyFormat("**", "**");
        // The mention is recorded as a pick would record it.
        client.replyWith("message.search_mentions",
                         QJsonObject{{"targets", QJsonArray{QJsonObject{{"type", "user"}, {"id", "u7"}, {"name", "ops"}}}}});
        type(" для @ops");
        pumpEvents();
        // Replaces the typed "@ops" with the picked name and a space, which is why the expected
        // text ends in one.
        composer->pickMention(0);
        const QString typed = markdown();
        // Guards the comparison below: an empty field would otherwise match an empty field.
        ASSERT_EQ(typed, "**важно** для @ops ");

        sendAndWait();
        if (c.comesBack) {
            EXPECT_EQ(markdown(), typed);
            ASSERT_EQ(composer->mentionDetails().size(), 1);
            EXPECT_EQ(composer->mentionDetails().first().targetId, "u7");
            EXPECT_EQ(composer->isReplying(), replying);
            EXPECT_TRUE(composer->canSend());
        } else {
            // The failed copy in the list now holds the message, so the field stays empty; text in
            // both places could be sent twice.
            EXPECT_EQ(markdown(), "");
            EXPECT_TRUE(composer->mentionDetails().isEmpty());
            EXPECT_EQ(provider->messages().first().status, MessageStatus::failed);
        }
        EXPECT_FALSE(composer->isSending());
        // Leaves nothing for the next case: the reply, the text and the mention are all dropped,
        // and textEdited reports the empty field.
        composer->cancelReply();
        composer->controller()->clear();
        composer->textEdited("", 0, 0, 0);
    }
}

TEST_F(ComposerTest, ASentMessageCarriesItsMarkdownMentionsAndReplyAndEmptiesTheField) {
    composer->startReply("m5");
    type("- ");
    // Bold starts after the list marker, so the marker stays outside it and the line is still a
    // list item in Markdown.
    bold();
    type("пункт");
    replySent("s1", 6);
    sendAndWait();
    ASSERT_EQ(client.count("message.send"), 1);
    const QJsonObject sent = payloadsOf("message.send").first();
    EXPECT_EQ(sent.value("text").toString(), "- **пункт**");
    EXPECT_EQ(sent.value("parent_message_id").toString(), "m5");
    EXPECT_EQ(markdown(), "");
    EXPECT_FALSE(composer->isReplying());
    // The draft goes with the sent message; left behind, it would fill the field again when c1 is
    // next opened.
    EXPECT_FALSE(drafts.getDraft("c1"));
}

// Opening another conversation stores the field as the draft of the one left, with formats and
// reply target, then loads the draft of the one entered. Here c1 keeps its bold text and the reply
// to m5 while c2 has a text of its own.
TEST_F(ComposerTest, EachConversationFindsItsDraftAgain) {
    bold();
    type("черновик");
    composer->startReply("m5");
    history.fill("c2", 1, 2);
    open("c2");
    EXPECT_EQ(markdown(), "");
    EXPECT_FALSE(composer->isReplying());
    type("второй");
    open("c1");
    EXPECT_EQ(markdown(), "**черновик**");
    // An assertion and not an expectation, since the next line dereferences the reply target.
    ASSERT_TRUE(composer->isReplying());
    EXPECT_EQ(composer->replyTarget()->id, "m5");
    open("c2");
    EXPECT_EQ(markdown(), "второй");
}

TEST_F(ComposerTest, EditingKeepsTheDraftAsideAndGivesItBack) {
    // ArrowUp in an empty field edits the newest own message (m4, not the newer m5 of someone else).
    EXPECT_TRUE(composer->handleKey(Qt::Key_Up, Qt::NoModifier, false, false));
    ASSERT_TRUE(composer->isEditing());
    EXPECT_EQ(composer->editingMessage()->id, "m4");
    // The field shows the message without its Markdown signs, and toMarkdown() puts them back from
    // the formats kept beside the text.
    EXPECT_EQ(composer->controller()->text(), "mine before");
    EXPECT_EQ(markdown(), "**mine** before");
    EXPECT_TRUE(composer->handleKey(Qt::Key_Escape, Qt::NoModifier, false, false));
    EXPECT_FALSE(composer->isEditing());
    EXPECT_EQ(markdown(), "");

    type("не отправлено");
    EXPECT_FALSE(composer->handleKey(Qt::Key_Up, Qt::NoModifier, false, false)) << "text in the field: the caret moves";
    // Starting the edit stores the unsent text at once, as the message being edited now takes over
    // the field.
    composer->startEdit("m4");
    EXPECT_EQ(drafts.getDraft("c1")->text, "не отправлено");

    // Leaving the conversation mid-edit saves no draft of the edit.
    history.fill("c2", 1, 1);
    // The field holds the text of m4 at this moment. Stored as a draft, it would replace the
    // unsent text of c1.
    open("c2");
    EXPECT_EQ(drafts.getDraft("c1")->text, "не отправлено");
    open("c1");
    // Coming back does not resume the edit; the field has the draft again.
    EXPECT_FALSE(composer->isEditing());
    EXPECT_EQ(markdown(), "не отправлено");

    // A saved edit gives the field back to the draft.
    composer->startEdit("m4");
    type("!");
    client.replyWith("message.edit", QJsonObject{{"success", true}});
    // Ctrl+Enter saves the edit. handleKey returns before the answer is in, so the events are
    // pumped before the result is checked.
    EXPECT_TRUE(composer->handleKey(Qt::Key_Return, Qt::ControlModifier, false, false));
    pumpEvents();
    ASSERT_EQ(client.count("message.edit"), 1);
    // The exclamation mark follows plain text, and the bold of the first word does not spread to
    // it.
    EXPECT_EQ(payloadsOf("message.edit").last().value("text").toString(), "**mine** before!");
    EXPECT_FALSE(composer->isEditing());
    EXPECT_EQ(markdown(), "не отправлено");
}

// A message is either an edit or a reply. startReply first ends the edit, which brings the draft
// back, and the reply is then attached to that draft.
TEST_F(ComposerTest, AReplyDuringAnEditEndsTheEditAndGivesTheDraftBack) {
    type("не отправлено");
    composer->startEdit("m4");
    composer->startReply("m5");
    EXPECT_FALSE(composer->isEditing());
    ASSERT_TRUE(composer->isReplying());
    EXPECT_EQ(composer->replyTarget()->id, "m5");
    EXPECT_EQ(markdown(), "не отправлено");
}

// An edit without text or attachments never reaches the service: the composer raises a notice and
// stays in the edit, so the user can type again or cancel.
TEST_F(ComposerTest, AnEditDownToNothingIsRefusedAndStays) {
    QSignalSpy notices(composer.get(), &MessageComposerModel::notice);
    composer->startEdit("m4");
    composer->textEdited("", 0, 0, 0);
    sendAndWait();
    EXPECT_EQ(client.count("message.edit"), 0);
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.first().first().toString(), "Сообщение должно содержать текст или вложения");
    EXPECT_TRUE(composer->isEditing());
}

// A composer that goes (its panel closes) while its send, edit or command is on its way leaves
// the rest to the list: the answer changes nothing of the composer, and what could not be sent
// waits in its conversation's draft.
TEST_F(ComposerTest, AComposerThatGoesMidSendIsNotTouchedByTheAnswer) {
    struct Case {
        const char *name;
        const char *request;
        std::function<void()> start;
        std::function<void()> check;
    };
    // Each start sets a request going without waiting for it, and each check looks at the list
    // alone, as the composer is gone by then.
    const Case cases[] = {
        {"a send that is stored", "message.send",
         [&] {
             replySent("s1", 6);
             type("до свидания");
             composer->send();
         },
         [&] { EXPECT_EQ(provider->messages().first().id, "s1"); }},
        {"an edit that is saved", "message.edit",
         [&] {
             client.replyWith("message.edit", QJsonObject{});
             composer->startEdit("m4");
             type(" after");
             composer->send();
         },
         [&] { EXPECT_EQ(message("m4").text, "**mine** before after"); }},
        {"a command", "message.send",
         [&] {
             replySent("s2", 6);
             spawn(composer->sendGeneratedCommand({QStringLiteral("/remind me in 5m"), std::nullopt}, true), "test command");
         },
         [&] { EXPECT_EQ(provider->messages().first().id, "s2"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The round before destroyed its composer, so each gets a new one.
        composer = makeComposer();
        // Two cases count message.send, and without this the second would find two requests
        // instead of one.
        client.clearRequests();
        client.holdReplies(c.request);
        c.start();
        pumpEvents();
        // The request has to be on its way before the composer goes, otherwise the case would not
        // test what happens to a late answer.
        ASSERT_EQ(client.count(c.request), 1);
        // The composer is destroyed with the answer still held; the release that follows delivers
        // it to a list that no longer has this composer.
        composer.reset();
        client.release(c.request);
        pumpEvents();
        c.check();
    }
}

TEST_F(ComposerTest, NoDraftOfTheSignedOutUserComesBack) {
    // Joined as the registry joins them: the drafts before the lists, so they are emptied after the
    // lists let go of their conversations (and the composers saved what they held).
    SessionScope scope;
    scope.join("DraftService", [&] { return drafts.resetForSignOut(); }, SessionScope::Pass::againAfterViewsClose);
    scope.join("MessagesProvider", [&] { return provider->resetForSignOut(); });
    // One text is stored as the draft of c1 when c2 opens, the other is still only in the field.
    // Both ways of leaving something behind are covered.
    type("секрет");
    history.fill("c2", 1, 1);
    open("c2");
    type("ещё секрет");
    runTask(scope.resetAll());
    EXPECT_EQ(markdown(), "") << "the field empties with the list";
    // The composer goes between the two passes, so a draft it saves on its way out is still caught
    // by the late one.
    composer.reset();
    runTask(scope.resetLate());
    EXPECT_EQ(drafts.count(), 0);

    // A new composer opens both conversations, because a surviving draft would show up only when
    // its conversation is entered.
    composer = makeComposer();
    open("c1");
    EXPECT_EQ(markdown(), "");
    open("c2");
    EXPECT_EQ(markdown(), "");
}

// Each change of the query is searched at once (no pause); only the newest query's answer shows.
TEST_F(ComposerTest, MentionsSearchAsTheQueryChangesAndArrowsAndEnterPick) {
    client.replyWith("message.search_mentions",
                     QJsonObject{{"targets", QJsonArray{QJsonObject{{"type", "user"}, {"id", "u7"}, {"name", "opal"}},
                                                        QJsonObject{{"type", "special"}, {"id", "here"}}}}});
    // Holding the answers leaves both searches open at once, so the test can decide which one ends
    // first.
    client.holdReplies("message.search_mentions");
    type("привет @o");
    type("p");
    EXPECT_TRUE(composer->mentionActive());
    EXPECT_TRUE(composer->mentionSearching());
    ASSERT_EQ(client.count("message.search_mentions"), 2) << "asked as the query changed, without waiting";
    EXPECT_EQ(payloadsOf("message.search_mentions").last().value("query").toString(), "op");
    EXPECT_EQ(payloadsOf("message.search_mentions").first().value("space_id").toString(), "s1");
    EXPECT_EQ(payloadsOf("message.search_mentions").first().value("conversation_id").toString(), "c1");
    // Answers the search for "o", which is out of date since "p" was typed. It must not end the
    // waiting for "op".
    client.releaseOldest("message.search_mentions");
    pumpEvents();
    EXPECT_TRUE(composer->mentionSearching()) << "the answer to \"o\" is not the one waited for";
    client.release("message.search_mentions");
    pumpEvents();
    EXPECT_FALSE(composer->mentionSearching());

    type("s");  // the query follows the typing
    client.release("message.search_mentions");
    pumpEvents();
    EXPECT_EQ(payloadsOf("message.search_mentions").last().value("query").toString(), "ops");
    ASSERT_EQ(composer->mentionSuggestions().size(), 2);
    EXPECT_TRUE(composer->mentionPopupVisible());
    // The special candidate came without any name or text, so this line is the composer's own.
    EXPECT_EQ(composer->mentionSuggestions().at(1).toMap().value("secondary").toString(), "сейчас в сети");

    // With two rows, Down twice goes 0, 1 and back to 0. Up from 0 wraps to the last row, 1, which
    // is the "here" that Enter then picks.
    EXPECT_TRUE(composer->handleKey(Qt::Key_Down, Qt::NoModifier, false, false));
    EXPECT_TRUE(composer->handleKey(Qt::Key_Down, Qt::NoModifier, false, false));
    EXPECT_EQ(composer->mentionHighlight(), 0) << "wrapped to the first";
    EXPECT_TRUE(composer->handleKey(Qt::Key_Up, Qt::NoModifier, false, false));
    EXPECT_TRUE(composer->handleKey(Qt::Key_Return, Qt::NoModifier, false, false));
    EXPECT_EQ(composer->controller()->text(), "привет @here ");
    EXPECT_FALSE(composer->mentionActive());
    ASSERT_EQ(composer->mentionDetails().size(), 1);
    // A special candidate is recorded with its id as the type, "here", and not as "special".
    EXPECT_EQ(composer->mentionDetails().first().type, "here");

    // The mention survives edits elsewhere and leaves with its name.
    type("всем");
    EXPECT_EQ(composer->mentionDetails().size(), 1);
    // The name is cut from "@here" to "@he". The caret stands at 10, which is 7 for the first word
    // and its space plus 3 for "@he". The text no longer matches the recorded mention, so it is
    // dropped.
    composer->textEdited("привет @he всем", 10, 10, 10);
    EXPECT_TRUE(composer->mentionDetails().isEmpty());
}

// The counter shows from 3801 characters on, in tone 0. At 3801 + 199 = 4000 the tone is 1 and
// sending is still possible; one more gives 4001, tone 2, and no send.
TEST_F(ComposerTest, TheCounterAndTheLimit) {
    QSignalSpy notices(composer.get(), &MessageComposerModel::notice);
    type(QString(3800, 'a'));
    EXPECT_FALSE(composer->counterVisible());
    type("a");
    EXPECT_TRUE(composer->counterVisible());
    EXPECT_EQ(composer->counterText(), "3801 / 4000");
    EXPECT_EQ(composer->counterTone(), 0);
    type(QString(199, 'a'));
    EXPECT_EQ(composer->counterTone(), 1);
    EXPECT_TRUE(composer->canSend());
    type("a");
    EXPECT_EQ(composer->counterTone(), 2);
    EXPECT_FALSE(composer->canSend());
    // sendNow checks the limit itself and does not rely on its caller having asked canSend. The
    // refusal raises one notice and sends no request.
    sendAndWait();
    EXPECT_EQ(client.count("message.send"), 0);
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.first().first().toString(), "Сообщение слишком длинное (4001/4000 символов)");
    EXPECT_EQ(composer->controller()->text().size(), 4001) << "the text stays";
}

// Editing wins even when a conversation is given, then comes the thread, then the name. A name of
// blanks counts as none and gets the general text; a channel's name has a # before it, a direct
// chat's does not.
TEST(ComposerPlaceholder, ByModeAndConversation) {
    Conversation channel;
    channel.name = "general";
    Conversation direct = channel;
    direct.isDirect = true;
    direct.name = "Анна";
    Conversation blank = channel;
    blank.name = "  ";
    EXPECT_EQ(composerPlaceholder(true, false, channel), "Редактирование сообщения...");
    EXPECT_EQ(composerPlaceholder(false, true, std::nullopt), "Ответить в треде...");
    EXPECT_EQ(composerPlaceholder(false, false, std::nullopt), "Введите сообщение...");
    EXPECT_EQ(composerPlaceholder(false, false, blank), "Введите сообщение...");
    EXPECT_EQ(composerPlaceholder(false, false, channel), "Написать в #general");
    EXPECT_EQ(composerPlaceholder(false, false, direct), "Написать Анна");
}

namespace {
// Leaves the thumbnail unset, so the composer has to fall back on the preview for the chip's
// picture.
ContentItem memeItem(const QString &id, MemeContentType type = MemeContentType::gif) {
    ContentItem item;
    item.id = id;
    item.contentType = type;
    item.title = "Кот " + id;
    item.originalUrl = "https://memes.example/" + id + ".gif";
    item.previewUrl = "https://memes.example/" + id + "-preview.gif";
    item.width = 240;
    item.height = 135;
    item.mimeType = "image/gif";
    return item;
}
} // namespace

// A picked GIF or sticker joins the message being written (once), or the message being edited,
// where it marks the attachments changed; the panel closes on a pick and stays open for emoji.
TEST_F(ComposerTest, PickedMemesJoinTheNewOrTheEditedMessage) {
    // The formatting bar and the media panel exclude each other, so opening the second closes the
    // first.
    composer->setShowFormatting(true);
    composer->setShowMediaPanel(true);
    EXPECT_FALSE(composer->showFormatting());
    type("ab");
    // Puts the caret between the two letters, where the emoji has to go in; typing alone would
    // leave it at the end.
    composer->selectionMoved(1, 1, 1);
    composer->insertEmoji("😀");
    EXPECT_EQ(composer->controller()->text(), "a😀b");
    EXPECT_TRUE(composer->showMediaPanel());

    composer->addMeme(memeItem("g1"));
    composer->addMeme(memeItem("g1"));
    composer->addMeme(memeItem("s1", MemeContentType::sticker));
    EXPECT_FALSE(composer->showMediaPanel());
    // Three picks give two memes, since the second g1 is the same item and is skipped.
    ASSERT_EQ(composer->pendingMemes().size(), 2);
    EXPECT_EQ(composer->pendingMemes().first().thumbnailUrl, "https://memes.example/g1-preview.gif");  // no still: the preview
    composer->removeMeme("s1");
    ASSERT_EQ(composer->memeChips().size(), 1);

    replySent("s9", 6);
    sendAndWait();
    const QJsonArray sent = payloadsOf("message.send").last().value("attachments").toArray();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().toObject().value("title"), "Кот g1");
    EXPECT_EQ(sent.first().toObject().value("width"), 240);

    composer->startEdit("m4");
    composer->addMeme(memeItem("g2"));
    client.replyWith("message.edit", QJsonObject{{"success", true}});
    // The text of m4 is unchanged, so the added meme alone makes this edit worth sending.
    sendAndWait();
    const QJsonObject edit = payloadsOf("message.edit").last();
    // The whole array is compared: an edit names a new meme by type and item id only, while a new
    // message also carries its title, size and addresses.
    EXPECT_EQ(edit.value("attachments").toArray(), (QJsonArray{QJsonObject{{"type", "meme"}, {"item_id", "g2"}}}));
}

// A send that fails without a failed copy brings its memes back with its text.
TEST_F(ComposerTest, AFailedSendBringsItsMemesBack) {
    // The pending chat has to be created before the message can go out, and the error set on the
    // link makes that fail. No copy is left in the list, so the field is where text and meme must
    // return.
    provider->setSelectedConversation(conversation("pending:u7"));
    pumpEvents();
    link.error = "not allowed";
    type("смотри");
    composer->addMeme(memeItem("g1"));
    sendAndWait();
    EXPECT_EQ(markdown(), "смотри");
    ASSERT_EQ(composer->pendingMemes().size(), 1);
    EXPECT_EQ(composer->pendingMemes().first().itemId, "g1");
}

// A person or bot the service names without a name or picture gets what the conversation's members
// hold, so the rows show their pictures; tags and the special candidates stay as they came.
TEST_F(ComposerTest, MentionCandidatesTakeTheNamesAndPicturesTheMembersHold) {
    provider->setMembers({MessageAuthor{"u7", "opal", "https://pictures.example/u7.png"},
                          MessageAuthor{"b1", "deploybot", "https://pictures.example/b1.png"}});
    // One target for each rule: a user with a display name but no name, a bot with a name but no
    // picture, a user with a picture of their own, and a tag.
    client.replyWith("message.search_mentions",
                     QJsonObject{{"targets", QJsonArray{QJsonObject{{"type", "user"}, {"id", "u7"}, {"display_name", "Опал"}},
                                                        QJsonObject{{"type", "bot"}, {"id", "b1"}, {"name", "deploy"}},
                                                        QJsonObject{{"type", "user"}, {"id", "u8"}, {"name", "olga"},
                                                                    {"avatar_url", "https://pictures.example/own.png"}},
                                                        QJsonObject{{"type", "tag"}, {"id", "u7"}, {"name", "ops"}}}}});
    type("@o");
    pumpEvents();
    const QVariantList rows = composer->mentionSuggestions();
    ASSERT_EQ(rows.size(), 4);
    const auto row = [&](int i, const char *key) { return rows.at(i).toMap().value(key).toString(); };
    EXPECT_EQ(row(0, "avatarUrl"), "https://pictures.example/u7.png");
    EXPECT_EQ(row(0, "secondary"), "@opal") << "the member's name where the service gave none";
    EXPECT_EQ(row(1, "avatarUrl"), "https://pictures.example/b1.png");
    // The member list calls this bot "deploybot". Only what is missing is filled in, so its
    // picture comes from there and its name does not.
    EXPECT_EQ(row(1, "secondary"), "@deploy · бот") << "a name of its own is kept";
    EXPECT_EQ(row(2, "avatarUrl"), "https://pictures.example/own.png");
    // The tag has the same id as the user u7, who does have a picture, so matching by id without
    // looking at the type would give it one.
    EXPECT_EQ(row(3, "avatarUrl"), "") << "a tag is never filled in";
}

// Without an open conversation nothing is searched (the search is always of one conversation).
TEST_F(ComposerTest, NoMentionSearchWithoutAnOpenConversation) {
    provider->setSelectedConversation(std::nullopt);
    pumpEvents();
    type("@o");
    pumpEvents();
    EXPECT_EQ(client.count("message.search_mentions"), 0);
    EXPECT_FALSE(composer->mentionSearching());
    // Asks the list directly, past the composer, to show that the refusal does not depend on the
    // composer's own check.
    runTask(provider->searchMentions("o", "s1"));
    EXPECT_EQ(client.count("message.search_mentions"), 0) << "the list itself refuses too";
}

// A picked emoji goes in where the selection was begun and keeps what is selected.
TEST_F(ComposerTest, AnEmojiGoesInAtTheSelectionsBaseAndKeepsTheSelectedText) {
    struct Case {
        const char *what;
        int cursor, start, end;
        QString text;
        int caret;
    };
    // The base is the end of the selection that the cursor is not on. With the cursor at 3 and 1
    // to 3 selected it is 1; with the cursor at 1 it is 3. The emoji takes two UTF-16 units, so
    // the caret ends at 1 + 2 = 3 or 3 + 2 = 5.
    const Case cases[] = {
        {"at the caret", 1, 1, 1, "a😀bcd", 3},
        {"selected forwards: at its start", 3, 1, 3, "a😀bcd", 3},
        {"selected backwards: at its end", 1, 1, 3, "abc😀d", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // type() appends to what the controller holds, so the text of the case before has to go
        // first.
        composer->controller()->clear();
        type("abcd");
        composer->selectionMoved(c.cursor, c.start, c.end);
        composer->insertEmoji("😀");
        EXPECT_EQ(composer->controller()->text(), c.text);
        EXPECT_EQ(composer->controller()->value().base, c.caret);
        // No selection is left afterwards, so the next key typed does not replace the text that
        // was selected.
        EXPECT_TRUE(composer->controller()->value().isCollapsed());
    }
}
