/*
 * Checks how the composer model sends the command text that a form produced, and what it tells a
 * form before it opens. A generated command passes through trimming and the checks for blank text,
 * length and a send already running, then goes out over a real message list to a scripted client.
 * The field and its draft are cleared only after a successful send, and only when the caller asks
 * for it. Refusals and failures surface through the notice signal.
 */
#include "domain/entities/meme_attachment.h"
#include "domain/events/integration_events.h"
#include "presentation/services/draft_service.h"
#include "presentation/widgets/composer/message_composer_model.h"

#include "presentation/providers/messages_fixture.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The composer sending what a built-in command form made, over a real message list.
class ComposerCommands : public MessagesFixture {
protected:
    // Declared before the composer so that it is destroyed after it; the composer is bound to its
    // address.
    DraftService drafts;
    std::unique_ptr<MessageComposerModel> composer;

    void SetUp() override {
        MessagesFixture::SetUp();
        history.fill("c1", 1, 3);
        client.replyWith("message.send", QJsonObject{{"message", messageJson("s1", 4, "me", "c1", "sent")}});
        composer = std::make_unique<MessageComposerModel>();
        // Only the message provider and the drafts are bound; the other collaborators stay null
        // because these tests do without them.
        composer->bind({provider.get(), nullptr, nullptr, &drafts, nullptr});
        open();
    }

    // Adds to the text already in the field and reports the whole new text, as an edit of the real
    // field would. All three positions stand at its end, so nothing is selected.
    void type(const QString &text) {
        const QString all = composer->controller()->text() + text;
        composer->textEdited(all, int(all.size()), int(all.size()), int(all.size()));
    }
    void addMeme(const QString &id) {
        ContentItem item;
        item.id = id;
        item.contentType = MemeContentType::gif;
        item.title = id;
        item.originalUrl = "https://memes.example/" + id + ".gif";
        item.mimeType = "image/gif";
        composer->addMeme(item);
    }
    // The blanks and the line break around the command are there to be trimmed, and the mention
    // must arrive with the send unchanged.
    static SlashCommandFormResult remindUser() {
        return {"  /remind @opal \"x\" in 5m \n", QList<MentionDetail>{MentionDetail{"user", "u1", "@opal"}}};
    }
};

} // namespace

// The command goes out trimmed with its mentions and without the waiting memes, which stay; the
// field and its draft are emptied only when it held the "/" command.
TEST_F(ComposerCommands, SendsTheCommandAndEmptiesTheFieldOnlyWhenTold) {
    for (const bool clearField : {true, false}) {
        SCOPED_TRACE(clearField ? "a / command in the field" : "other text in the field");
        // Requests, field and meme are reset in each pass, so the counts of 1 below belong to that
        // pass alone.
        client.clearRequests();
        composer->controller()->clear();
        type("/remind ");
        addMeme("g1");
        // The draft is stored by hand, so its absence afterwards can only come from the send
        // having removed it.
        drafts.saveDraft("c1", {"/remind", {}, {}, std::nullopt});

        runTask(composer->sendGeneratedCommand(remindUser(), clearField));

        ASSERT_EQ(client.count("message.send"), 1);
        const QJsonObject sent = payloadsOf("message.send").first();
        EXPECT_EQ(sent.value("text").toString(), "/remind @opal \"x\" in 5m");
        // Both a missing list and an empty one are accepted, since either means that the waiting
        // meme did not go along.
        EXPECT_FALSE(sent.contains("attachments") && !sent.value("attachments").toArray().isEmpty()) << "no memes or files";
        const QJsonArray mentions = sent.value("mention_details").toArray();
        ASSERT_EQ(mentions.size(), 1);
        EXPECT_EQ(mentions.first().toObject().value("target_id").toString(), "u1");
        EXPECT_EQ(composer->pendingMemes().size(), 1) << "the meme waits for the next message";
        EXPECT_EQ(composer->controller()->text(), clearField ? "" : "/remind ");
        EXPECT_EQ(drafts.getDraft("c1").has_value(), !clearField);
        EXPECT_FALSE(composer->isSending());
        composer->removeMeme("g1");
    }
}

TEST_F(ComposerCommands, SendsNothingWhenEmptyBusyOrDisabled) {
    // Blank text trims to nothing and is dropped, even though the caller asked for the field to be
    // cleared.
    runTask(composer->sendGeneratedCommand({" \n ", std::nullopt}, true));
    EXPECT_EQ(client.count("message.send"), 0) << "blank";

    // Holding the reply keeps the first send in flight, which is the only time the busy state can
    // be seen.
    client.holdReplies("message.send");
    Pending<void> first(composer->sendGeneratedCommand({"/poll \"a\" \"b\" \"c\"", std::nullopt}, false));
    pumpEvents();
    EXPECT_TRUE(composer->isSending());
    // This second task finishes while the first reply is still held, so the command is dropped and
    // not queued; the count stays at 1 after the release too.
    runTask(composer->sendGeneratedCommand({"/poll \"d\" \"e\" \"f\"", std::nullopt}, false));
    EXPECT_EQ(client.count("message.send"), 1) << "one send at a time";
    client.release("message.send");
    pumpEvents();
    EXPECT_FALSE(composer->isSending());

    // A model that was never bound has no conversation to send to, so the count stays where the
    // first send left it.
    MessageComposerModel unbound;
    runTask(unbound.sendGeneratedCommand({"/poll \"a\" \"b\" \"c\"", std::nullopt}, false));
    EXPECT_EQ(client.count("message.send"), 1) << "no conversation";
}

TEST_F(ComposerCommands, ATooLongCommandIsRefused) {
    QSignalSpy notices(composer.get(), &MessageComposerModel::notice);
    type("/poll");
    // "/poll " has 6 characters, so 3995 more make 4001, one above the limit.
    runTask(composer->sendGeneratedCommand({"/poll " + QString(3995, 'x'), std::nullopt}, true));
    EXPECT_EQ(client.count("message.send"), 0);
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.first().at(0).toString(), "Сообщение слишком длинное (4001/4000 символов)");
    EXPECT_EQ(composer->controller()->text(), "/poll") << "the field stays";

    // Here 6 and 3994 make 4000, and the two trailing blanks do not count because the length is
    // measured after trimming.
    runTask(composer->sendGeneratedCommand({"/poll " + QString(3994, 'x') + "  ", std::nullopt}, true));
    EXPECT_EQ(client.count("message.send"), 1) << "4000 after trimming is allowed";
}

TEST_F(ComposerCommands, AFailedSendKeepsTheFieldAndSaysWhy) {
    QSignalSpy notices(composer.get(), &MessageComposerModel::notice);
    me.clear();
    provider->refreshCurrentUser();
    client.replyError("message.send", "refused");
    type("/poll");
    runTask(composer->sendGeneratedCommand({"/poll \"a\" \"b\" \"c\"", std::nullopt}, true));
    ASSERT_EQ(notices.count(), 1);
    // Only the prefix is fixed; the reason after it comes from the failure itself.
    EXPECT_TRUE(notices.first().at(0).toString().startsWith("Ошибка: ")) << notices.first().at(0).toString().toStdString();
    EXPECT_TRUE(notices.first().at(1).toBool());
    // The call asked for clearing, yet the text stays so that the user can try again.
    EXPECT_EQ(composer->controller()->text(), "/poll");
    EXPECT_FALSE(composer->isSending());
}

// "/remind" is answered privately: nothing joins the list, the answer goes out on the bus.
TEST_F(ComposerCommands, APrivateAnswerIsPublishedAndTheFieldEmpties) {
    // Replaces the reply from the set-up with one that has no message in it, just the private
    // text.
    client.replyWith("message.send", QJsonObject{{"ephemeral", true}, {"ephemeral_content", "Напомню через 5 минут"}});
    const QStringList before = ids();
    type("/remind");
    runTask(composer->sendGeneratedCommand(remindUser(), true));
    pumpEvents();
    EXPECT_EQ(ids(), before);
    ASSERT_EQ(eventsNamed("SlashCommandEphemeralEvent").size(), 1);
    EXPECT_EQ(composer->controller()->text(), "");
}

TEST_F(ComposerCommands, TellsTheFormWhatItNeeds) {
    struct Case {
        const char *name;
        QString trigger;
        QString typed;
        bool meme;
        QString form;
        bool hasAttachments;
        bool clearField;
    };
    // The field is to be cleared when its first character after any blanks is "/". "hello /poll"
    // and an empty field therefore give false, while "/gi" gives true even though "/giphy" has no
    // form.
    const Case cases[] = {
        {"poll from the typed command", "/poll", "/po", false, "poll", false, true},
        {"remind after leading blanks", "/remind", "  \n/rem", false, "remind", false, true},
        {"from the button, other text", "/poll", "hello /poll", false, "poll", false, false},
        {"a meme waits", "/remind", "", true, "remind", true, false},
        {"another command", "/giphy", "/gi", false, "", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The helper appends, so without this the text of the previous row would stand in front of
        // the new one.
        composer->controller()->clear();
        type(c.typed);
        if (c.meme) addMeme("g1");
        const QVariantMap context = composer->beginCommandForm(c.trigger);
        EXPECT_EQ(context.value("form").toString(), c.form);
        EXPECT_EQ(context.value("hasAttachments").toBool(), c.hasAttachments);
        EXPECT_EQ(context.value("clearField").toBool(), c.clearField);
        EXPECT_EQ(context.value("spaceId").toString(), "s1");
        composer->removeMeme("g1");
    }
}
