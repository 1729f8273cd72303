// The slash pop-up's state: when typing opens and closes it, what it lists for a query, the
// highlight and the arrows, and what choosing a command writes into the field.
#include "presentation/widgets/composer/message_input_slash_controller.h"

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// Only the trigger and the description are set; the usage hint and the built-in flag keep the
// type's own defaults, as no check here reads them.
SlashCommand command(const char *trigger, const char *description = "") {
    SlashCommand c;
    c.trigger = QString::fromUtf8(trigger);
    c.description = QString::fromUtf8(description);
    return c;
}

QStringList triggers(const QList<SlashCommand> &commands) {
    QStringList out;
    for (const SlashCommand &c : commands) out << c.trigger;
    return out;
}

} // namespace

TEST(SlashDetection, OpensOnlyForASlashAtTheStartWithTheCaretInsideAndNoSpace) {
    struct Case {
        const char *name;
        QString text;
        int base;
        int extent;
        bool mention;
        bool editing;
        std::optional<QString> query;  // none: closed
    };
    // The query is the text between the slash and the caret, so "/remind" with the caret at 3
    // gives "re". A space closes the pop-up even past the caret: in "/po ll" the part before caret
    // 3 is just "/po". Positions count UTF-16 units, so the emoji takes two and caret 3 stands
    // right after it. With a range from 3 to 5 in "/poll", the query stops at 3.
    const Case cases[] = {
        {"a lone slash", "/", 1, 1, false, false, QString("")},
        {"typed after the slash", "/po", 3, 3, false, false, QString("po")},
        {"caret in the middle", "/remind", 3, 3, false, false, QString("re")},
        {"caret right after the slash", "/remind", 1, 1, false, false, QString("")},
        {"caret at position 0", "/remind", 0, 0, false, false, std::nullopt},
        {"caret past the end", "/re", 4, 4, false, false, std::nullopt},
        {"no selection at all", "/re", -1, -1, false, false, std::nullopt},
        {"a space ends it", "/poll ", 6, 6, false, false, std::nullopt},
        {"a space before the caret", "/po ll", 3, 3, false, false, std::nullopt},
        {"a line break ends it", "/poll\n", 6, 6, false, false, std::nullopt},
        {"a slash after other text", "hi /po", 6, 6, false, false, std::nullopt},
        {"a leading blank", " /po", 4, 4, false, false, std::nullopt},
        {"empty text", "", 0, 0, false, false, std::nullopt},
        {"while editing a message", "/po", 3, 3, false, true, std::nullopt},
        {"while a mention is typed", "/po", 3, 3, true, false, std::nullopt},
        {"a range selected from the caret", "/poll", 3, 5, false, false, QString("po")},
        {"an emoji in the query", "/😀x", 3, 3, false, false, QString("😀")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh controller starts closed in each case, so the call reports a change exactly when
        // it opens the pop-up.
        MessageInputSlashController slash;
        int prefetches = 0;
        const bool changed = slash.handleTextChanged(c.mention, c.editing, [&] { ++prefetches; }, {c.text, c.base, c.extent});
        EXPECT_EQ(slash.isOpen(), c.query.has_value());
        EXPECT_EQ(changed, c.query.has_value()) << "a closed pop-up that stays closed is no change";
        EXPECT_EQ(prefetches, c.query ? 1 : 0) << "only a detection asks for the commands";
        if (c.query) {
            EXPECT_EQ(slash.query(), *c.query);
            EXPECT_EQ(slash.start(), 0);
        }
    }
}

TEST(SlashDetection, TypingOnResetsTheHighlightAndLeavingTheCommandCloses) {
    MessageInputSlashController slash;
    // No callback is given, and detection still works: asking for the commands is optional for the
    // caller.
    const auto type = [&](const QString &text, int caret, bool mention = false) {
        return slash.handleTextChanged(mention, false, nullptr, {text, caret, caret});
    };
    EXPECT_TRUE(type("/", 1));
    // The controller is not told how long the list is, so row 2 is accepted without one.
    EXPECT_TRUE(slash.highlight(2));
    EXPECT_TRUE(type("/r", 2));
    EXPECT_EQ(slash.selectedIndex(), 0) << "a new query starts at the first row";
    EXPECT_FALSE(type("/r", 2)) << "the same query with the first row is no change";
    EXPECT_TRUE(slash.highlight(1));
    EXPECT_TRUE(type("/r", 2)) << "the same query puts the highlight back to the first row";
    EXPECT_TRUE(type("/r@", 3, true)) << "a mention closes it";
    EXPECT_FALSE(slash.isOpen());
    // The mention has closed it already and the space keeps it closed, so there is no change to
    // report.
    EXPECT_FALSE(type("/r @", 4));
}

TEST(SlashCommandsFilter, MatchesTheTriggerStartOrTheDescriptionIgnoringCaseInOrder) {
    const QList<SlashCommand> all = {command("/poll", "Создать опрос"), command("/Post", "Post a note"),
                                     command("/vote", "Start a poll"), command("/remind", "Напомнить"),
                                     command("/deploy", "Выкатить в прод")};
    struct Case {
        QString query;
        QStringList expected;
    };
    const Case cases[] = {
        {"", {"/poll", "/Post", "/vote", "/remind", "/deploy"}},
        {"po", {"/poll", "/Post", "/vote"}},  // /vote through "poll" in its description
        {"PO", {"/poll", "/Post", "/vote"}},
        {"pol", {"/poll", "/vote"}},
        {"ОПРОС", {"/poll"}},
        {"re", {"/remind"}},  // not /deploy: "re" is neither its start nor in its description
        {"прод", {"/deploy"}},
        {"x", {}},
        {"/po", {}},  // the slash is the trigger's own
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        MessageInputSlashController slash;
        // Detection cuts the slash put in front off again, so the query "/po" is typed as "//po"
        // and is compared, slash included, with triggers taken without theirs.
        const QString text = "/" + c.query;
        slash.handleTextChanged(false, false, nullptr, {text, int(text.size()), int(text.size())});
        EXPECT_EQ(triggers(slash.filteredCommands(all)), c.expected);
    }
}

// An empty query matches, as any text starts with it. "/apoll" holds "po" but not right after its
// slash, so it fails; a command listed through its description alone therefore has nothing to
// highlight.
TEST(SlashCommandsFilter, TheTriggerHighlightFollowsOnlyAStartMatch) {
    EXPECT_TRUE(slashcommands::triggerMatches("/Poll", "po"));
    EXPECT_TRUE(slashcommands::triggerMatches("/poll", ""));
    EXPECT_FALSE(slashcommands::triggerMatches("/vote", "po"));
    EXPECT_FALSE(slashcommands::triggerMatches("/apoll", "po"));
}

TEST(SlashPopupState, OpenCloseHighlightAndArrowsReportChangesAndWrap) {
    MessageInputSlashController slash;
    EXPECT_FALSE(slash.close()) << "already closed";
    EXPECT_TRUE(slash.open());
    EXPECT_FALSE(slash.open()) << "already open with nothing typed";
    EXPECT_FALSE(slash.highlight(0));
    EXPECT_TRUE(slash.highlight(1));
    EXPECT_TRUE(slash.open()) << "opening again puts the highlight back";
    EXPECT_EQ(slash.selectedIndex(), 0);

    struct Step {
        int length;
        int step;
        bool changed;
        int after;
    };
    // Each entry goes on from the index the one before left, starting at 0. With three rows, 0 − 1
    // wraps to 2, then come 0 and 1. An empty list leaves 1 untouched and reports no change. A
    // list of one turns 1 into 0, and a list of two steps from 0 back to 1.
    const Step steps[] = {{3, -1, true, 2}, {3, 1, true, 0}, {3, 1, true, 1}, {0, 1, false, 1}, {1, 1, true, 0}, {2, -1, true, 1}};
    for (const Step &s : steps) {
        EXPECT_EQ(slash.moveSelection(s.length, s.step), s.changed);
        EXPECT_EQ(slash.selectedIndex(), s.after);
    }
    // Highlight 7 is taken as it is; the next step gives 8, and 8 modulo 3 is 2.
    slash.highlight(7);
    EXPECT_TRUE(slash.moveSelection(3, 1));
    EXPECT_EQ(slash.selectedIndex(), 2) << "a highlight beyond a shorter list wraps into it";

    EXPECT_TRUE(slash.close());
    EXPECT_EQ(slash.selectedIndex(), 0);
    EXPECT_FALSE(slash.commandsPrefetched());
    // The flag is separate from the pop-up's own state: close() puts the highlight back to 0 but
    // leaves the flag set.
    slash.markCommandsPrefetched();
    slash.close();
    EXPECT_TRUE(slash.commandsPrefetched()) << "kept for the composer's life";
}

TEST(SlashPopupState, ChoosingWritesTheTriggerAndASpaceAndCloses) {
    RichTextEditingController field;
    field.setValue({"/dep", 4, 4});
    MessageInputSlashController slash;
    slash.handleTextChanged(false, false, nullptr, field.value());
    ASSERT_TRUE(slash.isOpen());
    // The typed "/dep" is replaced as a whole: the seven characters of "/deploy" plus the space
    // put the caret at 8. Choosing closes the pop-up by itself, with no further text change passed
    // in.
    slash.selectCommand(field, command("/deploy"));
    EXPECT_EQ(field.value(), (TextValue{"/deploy ", 8, 8}));
    EXPECT_FALSE(slash.isOpen());
    EXPECT_EQ(slash.query(), "");
}
