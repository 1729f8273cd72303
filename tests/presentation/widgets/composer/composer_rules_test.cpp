/*
 * Checks the composer's rules as plain functions, without a window: which action a key leads to,
 * the hint texts, how mentions are found and written, the length limit, and when drafts are kept.
 * Most tests are tables whose rows give an input and the expected answer, with the row's name or
 * input printed on failure. The functions keep no state between calls. The draft tests do use a
 * stateful service, and each of them makes its own.
 */
#include "presentation/services/draft_service.h"
#include "presentation/widgets/composer/composer_mentions.h"
#include "presentation/widgets/composer/message_input_keys.h"
#include "presentation/widgets/composer/message_input_limits.h"

#include "support/async_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// Uses one name for both the plain and the display name, so these tests do not depend on which of
// the two is written.
MentionTarget target(const QString &type, const QString &id, const QString &name) {
    MentionTarget t;
    t.type = type;
    t.id = id;
    t.name = name;
    t.displayName = name;
    return t;
}

// Fills in the id alone, which is all the draft tests compare in a reply target.
Message messageWithId(const QString &id) {
    Message m;
    m.id = id;
    return m;
}

} // namespace

TEST(ComposerKeys, PopUpsComeFirstThenTheFieldsOwnKeys) {
    using A = ComposerKeyAction;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Each row starts from a default context, an empty composer with nothing open, and its setup
    // changes only what matters. The repeat flag comes last with a default so that just the
    // held-key row has to give it.
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        std::function<void(ComposerKeyContext &)> setup;
        ComposerKeyDecision expected;
        bool repeat = false;
    };
    // Opens both pop-ups and an edit at once, so the rows using it show which of them gets the key
    // first.
    const auto mention = [](ComposerKeyContext &c) {
        c.mentionActive = true;
        c.mentionCount = 3;
        c.slashOpen = true;
        c.slashCount = 2;
        c.editing = true;
    };
    // The same without the mention pop-up, which leaves the slash pop-up competing with the edit.
    const auto slash = [](ComposerKeyContext &c) {
        c.slashOpen = true;
        c.slashCount = 2;
        c.editing = true;
    };
    // The default context counts as empty, so rows about sending or about moving the caret must
    // say that there is text.
    const auto typed = [](ComposerKeyContext &c) { c.textEmpty = false; };
    // An expected {} means no action: the key goes on to the field. Escape works from the outside
    // in: mentions, slash commands, edit, reply. The pop-ups differ when their lists are empty: an
    // active mention pop-up still takes Down but lets Enter send, while an empty slash list leaves
    // Down to the field. Ctrl+Shift+9 arrives as the left parenthesis on common layouts, because
    // Qt reports the shifted key.
    const Case cases[] = {
        {"Escape closes the mention pop-up before anything", Qt::Key_Escape, none, mention, {A::closeMentions}},
        {"Down moves the mention highlight", Qt::Key_Down, none, mention, {A::moveMention, 1}},
        {"Up moves it back", Qt::Key_Up, none, mention, {A::moveMention, -1}},
        {"Enter picks a mention", Qt::Key_Return, none, mention, {A::pickMention}},
        {"keypad Enter picks a mention", Qt::Key_Enter, Qt::KeypadModifier, mention, {A::pickMention}},
        {"Enter with no suggestions falls through to sending",
         Qt::Key_Return, none, [](ComposerKeyContext &c) { c.mentionActive = true; c.textEmpty = false; }, {A::send}},
        {"Down with no suggestions is still the pop-up's", Qt::Key_Down, none, [](ComposerKeyContext &c) { c.mentionActive = true; },
         {A::moveMention, 1}},
        {"Tab is not the mention pop-up's, and the slash pop-up waits for it", Qt::Key_Tab, none, mention, {}},
        {"Escape closes the slash pop-up before an edit", Qt::Key_Escape, none, slash, {A::closeSlash}},
        {"Tab picks a command", Qt::Key_Tab, none, slash, {A::pickSlash}},
        {"Up wraps through the commands", Qt::Key_Up, none, slash, {A::moveSlash, -1}},
        {"an empty command list leaves keys to the field",
         Qt::Key_Down, none, [](ComposerKeyContext &c) { c.slashOpen = true; }, {}},
        {"Escape cancels an edit before a reply",
         Qt::Key_Escape, none, [](ComposerKeyContext &c) { c.editing = c.replying = true; }, {A::cancelEdit}},
        {"Escape cancels a reply", Qt::Key_Escape, none, [](ComposerKeyContext &c) { c.replying = true; }, {A::cancelReply}},
        {"Escape with nothing to cancel goes on", Qt::Key_Escape, none, [](ComposerKeyContext &) {}, {}},
        {"Up in an empty composer edits the last message", Qt::Key_Up, none, [](ComposerKeyContext &) {}, {A::editLastMessage}},
        {"Up with text moves the caret", Qt::Key_Up, none, typed, {}},
        {"Up with an attachment moves the caret", Qt::Key_Up, none, [](ComposerKeyContext &c) { c.hasAttachments = true; }, {}},
        {"Up while replying moves the caret", Qt::Key_Up, none, [](ComposerKeyContext &c) { c.replying = true; }, {}},
        {"Enter sends by the send setting", Qt::Key_Return, none, typed, {A::send}},
        {"Shift+Enter breaks the line", Qt::Key_Return, Qt::ShiftModifier, typed, {}},
        {"Enter during a composition breaks nothing",
         Qt::Key_Return, none, [](ComposerKeyContext &c) { c.composing = true; }, {}},
        {"Enter breaks the line by the newline setting",
         Qt::Key_Return, none, [](ComposerKeyContext &c) { c.enter = EnterKeyBehavior::newline; }, {}},
        {"Ctrl+Enter sends by the newline setting",
         Qt::Key_Return, Qt::ControlModifier, [](ComposerKeyContext &c) { c.enter = EnterKeyBehavior::newline; }, {A::send}},
        {"Ctrl+Enter sends even during a composition",
         Qt::Key_Return, Qt::ControlModifier, [](ComposerKeyContext &c) { c.composing = true; }, {A::send}},
        {"a held Enter does not send again", Qt::Key_Return, none, typed, {}, true},
        {"other keys go to the field", Qt::Key_A, none, mention, {}},
        {"Ctrl+B is bold even over the pop-ups", Qt::Key_B, Qt::ControlModifier, mention, {A::bold}},
        {"Ctrl+I", Qt::Key_I, Qt::ControlModifier, typed, {A::italic}},
        {"Ctrl+E", Qt::Key_E, Qt::ControlModifier, typed, {A::inlineCode}},
        {"Ctrl+Shift+X", Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier, typed, {A::strikethrough}},
        {"Ctrl+Shift+C", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, typed, {A::codeBlock}},
        {"Ctrl+Shift+9 as typed", Qt::Key_ParenLeft, Qt::ControlModifier | Qt::ShiftModifier, typed, {A::quote}},
        {"Ctrl+Shift+B is no shortcut", Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, typed, {}},
    };
    for (const Case &c : cases) {
        // A fresh context for each row keeps the flags of one setup from leaking into the next.
        ComposerKeyContext context;
        c.setup(context);
        EXPECT_EQ(composerkeys::decide(c.key, c.mods, c.repeat, context), c.expected) << c.name;
    }
}

// The first argument tells an edit from a new message: the wording changes from sending to saving,
// and the button's tooltip then names no key at all. The setting swaps the roles of Enter, so with
// newline it is Ctrl+Enter that sends.
TEST(ComposerHints, FollowTheEnterSetting) {
    using composerhints::keyboardHint;
    using composerhints::keyboardHintTooltip;
    using composerhints::sendTooltip;
    EXPECT_EQ(keyboardHint(false, EnterKeyBehavior::send), "Enter — отправить");
    EXPECT_EQ(keyboardHint(false, EnterKeyBehavior::newline), "Ctrl+Enter — отправить");
    EXPECT_EQ(keyboardHint(true, EnterKeyBehavior::newline), "Ctrl+Enter — сохранить");
    EXPECT_EQ(keyboardHintTooltip(false, EnterKeyBehavior::send), "Enter — отправить · Shift+Enter — новая строка");
    EXPECT_EQ(keyboardHintTooltip(false, EnterKeyBehavior::newline), "Ctrl+Enter — отправить · Enter — новая строка");
    EXPECT_EQ(sendTooltip(false, EnterKeyBehavior::send), "Отправить (Enter) · Новая строка (Shift+Enter)");
    EXPECT_EQ(sendTooltip(false, EnterKeyBehavior::newline), "Отправить (Ctrl+Enter) · Новая строка (Enter)");
    EXPECT_EQ(sendTooltip(true, EnterKeyBehavior::send), "Сохранить изменения");
}

// The arguments are the index, the step and the count. From 2 a step forward among 3 gives 0, and
// from 0 a step back gives 2.
TEST(ComposerKeys, HighlightsWrapAtBothEnds) {
    EXPECT_EQ(composerkeys::wrapped(2, 1, 3), 0);
    EXPECT_EQ(composerkeys::wrapped(0, -1, 3), 2);
    EXPECT_EQ(composerkeys::wrapped(1, 1, 3), 2);
    // A count of 0 returns the index unchanged, as there is no range to wrap into.
    EXPECT_EQ(composerkeys::wrapped(4, 0, 0), 4) << "nothing to move over";
}

// The expected query holds the position of the "@" and the text from there to the caret, without
// the "@". In "hi @op" with the caret at 6 that is 3 and "op".
TEST(ComposerMentions, TheQueryAtTheCaret) {
    using composermentions::MentionQuery;
    struct Case {
        const char *name;
        QString text;
        int caret;
        bool range;
        std::optional<MentionQuery> expected;
    };
    // An "@" counts only at the start or after a blank or line break, which keeps mail addresses
    // out. A space ends the query but a line break does not, so "@op", a break and "x" still give
    // one query across both lines.
    const Case cases[] = {
        {"a lone @ at the start opens an empty query", "@", 1, false, MentionQuery{0, ""}},
        {"after a space", "hi @op", 6, false, MentionQuery{3, "op"}},
        {"after a line break", "hi\n@op", 6, false, MentionQuery{3, "op"}},
        {"an address opens nothing", "mail@host", 9, false, std::nullopt},
        {"a space ends the query", "hi @op ", 7, false, std::nullopt},
        {"a line break does not", "hi @op\nx", 8, false, MentionQuery{3, "op\nx"}},
        {"the caret inside the query cuts it", "hi @opq", 6, false, MentionQuery{3, "op"}},
        {"the caret before the @ is outside", "hi @op", 2, false, std::nullopt},
        {"a range selects no query", "hi @op", 6, true, std::nullopt},
        {"no @", "hello", 5, false, std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(composermentions::detect(c.text, c.caret, c.range), c.expected) << c.name;
}

TEST(ComposerMentions, PickingWritesTheNameAndRecordsOneDetail) {
    const auto ops = target("user", "u7", "ops");
    // The arguments are the text, the caret and the position of the "@". The characters from 3 to
    // 6 are replaced by "@ops" and a space, which makes 8 characters and puts the caret at 8.
    const auto inserted = composermentions::insert("hi @op", 6, 3, ops);
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->text, "hi @ops ");
    EXPECT_EQ(inserted->caret, 8);
    EXPECT_EQ(inserted->detail.type, "user");
    EXPECT_EQ(inserted->detail.targetId, "u7");
    EXPECT_EQ(inserted->detail.displayName, "@ops");
    // Text after the caret stays.
    EXPECT_EQ(composermentions::insert("@o, ok", 2, 0, ops)->text, "@ops , ok");
    // With neither a name nor a display name there is no text to insert, so the result is empty
    // and the caller must check it before use.
    EXPECT_FALSE(composermentions::insert("hi @op", 6, 3, target("user", "", ""))) << "nothing to write";

    struct Case {
        MentionTarget target;
        QString type, targetId;
    };
    // A special target has no id of its own: its id becomes the detail's type and the target id
    // stays empty. A bot is recorded as a user, and a tag keeps its type and id.
    const Case details[] = {
        {target("special", "here", ""), "here", ""},
        {target("special", "all", "everyone"), "all", ""},
        {target("tag", "t1", "devs"), "tag", "t1"},
        {target("bot", "b1", "helper"), "user", "b1"},
    };
    for (const Case &c : details) {
        const MentionDetail d = composermentions::detailFor(c.target);
        EXPECT_EQ(d.type, c.type) << c.target.toString().toStdString();
        EXPECT_EQ(d.targetId, c.targetId);
    }

    // Adding the same detail twice leaves one entry, so picking a target again does not repeat it
    // in the list.
    QList<MentionDetail> list;
    composermentions::addDetail(list, composermentions::detailFor(target("special", "all", "")));
    composermentions::addDetail(list, composermentions::detailFor(target("special", "all", "")));
    EXPECT_EQ(list.size(), 1);
}

// Spans are pairs of start and end. In "@ops, @opsy @ops" the name stands at 0 to 4 and at 12 to
// 16; the "@opsy" between them is skipped, because the match there is only part of a longer name.
TEST(ComposerMentions, DetailsLastWhileTheirNamesStandInTheText) {
    const MentionDetail ops{"user", "u7", "@ops"};
    const MentionDetail devs{"tag", "t1", "@devs"};
    // A detail whose name was deleted from the text is dropped, so nobody is mentioned without
    // being named.
    EXPECT_EQ(composermentions::stillInText({ops, devs}, "hi @ops and more"), QList<MentionDetail>{ops});
    // The details keep the order of the list, not the order in which the names appear in the text.
    EXPECT_EQ(composermentions::stillInText({ops, devs}, "**hi** @devs @ops"), (QList<MentionDetail>{ops, devs}));
    // Drawn only where the whole name stands.
    EXPECT_EQ(composermentions::spans({ops}, "@ops, @opsy @ops"), (QList<std::pair<int, int>>{{0, 4}, {12, 16}}));
}

TEST(ComposerLimits, TheCounterShowsNearTheLimitAndRefusesAboveIt) {
    using composerlimits::CounterTone;
    struct Case {
        int length;
        bool visible;
        CounterTone tone;
        bool over;
    };
    // Each threshold is tested on both sides: the counter appears above 3800, warns above 3900 and
    // reports the limit as passed above 4000. Exactly 4000 is still allowed.
    const Case cases[] = {
        {3800, false, CounterTone::muted, false}, {3801, true, CounterTone::muted, false},
        {3900, true, CounterTone::muted, false},  {3901, true, CounterTone::warning, false},
        {4000, true, CounterTone::warning, false}, {4001, true, CounterTone::over, true},
    };
    for (const Case &c : cases) {
        const auto counter = composerlimits::counterFor(c.length);
        EXPECT_EQ(counter.visible, c.visible) << c.length;
        EXPECT_EQ(counter.tone, c.tone) << c.length;
        EXPECT_EQ(counter.overLimit, c.over) << c.length;
    }
    // The outer blanks and the line break are left out, while the two pairs of asterisks count: 2
    // + 3998 + 2 = 4002.
    EXPECT_EQ(composerlimits::measuredLength("  **" + QString(3998, 'a') + "**\n"), 4002) << "markers count, spaces do not";
    EXPECT_EQ(composerlimits::tooLongText(4001), "Сообщение слишком длинное (4001/4000 символов)");
}

TEST(Drafts, EmptyDraftsAreNeverKeptAndAReplyTargetSurvivesAlone) {
    DraftService drafts;
    // Saving a blank draft is not an error; it simply leaves nothing stored under that
    // conversation.
    drafts.saveDraft("c1", {"   ", {}, {}, std::nullopt});
    EXPECT_FALSE(drafts.getDraft("c1")) << "only spaces leave no draft";

    MemeAttachment meme;
    meme.itemId = "m1";
    // The text is empty here, so the meme alone has to keep the draft alive.
    drafts.saveDraft("c1", {"", {}, {meme}, std::nullopt});
    ASSERT_TRUE(drafts.getDraft("c1")) << "a meme alone is a draft";

    drafts.updateReplyContext("c2", std::nullopt);
    EXPECT_FALSE(drafts.getDraft("c2")) << "no target, no draft";
    // Setting a reply target creates the draft when none exists yet, so a reply begun without any
    // text is remembered.
    drafts.updateReplyContext("c2", messageWithId("m9"));
    ASSERT_TRUE(drafts.getDraft("c2"));
    EXPECT_EQ(drafts.getDraft("c2")->replyContext->id, "m9");
    drafts.updateReplyContext("c2", std::nullopt);
    EXPECT_FALSE(drafts.getDraft("c2")) << "dropping the target of a reply-only draft deletes it";

    // This draft has text as well, so losing its reply target must leave the rest in place instead
    // of deleting it.
    drafts.saveDraft("c3", {"text", {}, {}, messageWithId("m1")});
    drafts.updateReplyContext("c3", std::nullopt);
    EXPECT_EQ(drafts.getDraft("c3")->text, "text");
}

TEST(Drafts, ASignOutForgetsEveryDraft) {
    DraftService drafts;
    // Two kinds of draft are stored, one with text and one with only a reply target, to show that
    // the reset covers both.
    drafts.saveDraft("c1", {"secret", {}, {}, std::nullopt});
    drafts.saveDraft("t1", {"", {}, {}, messageWithId("m1")});
    // The reset is an asynchronous task, so it is run to its end before the drafts are read.
    vintorra::testing::runTask(drafts.resetForSignOut());
    EXPECT_FALSE(drafts.getDraft("c1"));
    EXPECT_FALSE(drafts.getDraft("t1"));
}
