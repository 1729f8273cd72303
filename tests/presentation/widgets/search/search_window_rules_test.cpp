/*
 * Checks the rules behind the search window as plain functions, without building a window. They
 * split a typed query into words and filters, put the filters back into the query to send, map
 * keys to actions, and produce the labels, rows and marked text on show. The functions get all
 * they need as arguments, so the tests share no state and can run in any order.
 */
#include "presentation/widgets/search/search_window_rules.h"

#include <gtest/gtest.h>

using namespace vintorra;
namespace sw = vintorra::searchwindow;

TEST(SearchWindowRules, InlineParseTakesTheFiltersOutOfAWholeQuery) {
    struct Case {
        const char *name;
        const char *query;
        sw::ParsedInlineQuery parsed;
    };
    // The filters are taken out wherever they stand and the remaining words are joined by single
    // spaces: " deploy  has:attachments from:@Ann_2 now " leaves "deploy now". Singular and plural
    // are both accepted, in capitals too. An author name with a dot does not count as a filter and
    // stays in the text whole.
    const Case cases[] = {
        {"words and both operators", " deploy  has:attachments from:@Ann_2 now ", {"deploy now", true, QString("Ann_2")}},
        {"a name with a dot stays a word", "from:@ann.lee deploy", {"from:@ann.lee deploy", false, std::nullopt}},
        {"the later author wins", "from:@a from:@b", {"", false, QString("b")}},
        {"operators only is no failure", "HAS:ATTACHMENT", {"", true, std::nullopt}},
        {"empty", "   ", {"", false, std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sw::parseInline(QString::fromUtf8(c.query)), c.parsed);
    }
}

TEST(SearchWindowRules, EffectiveQueryAndHighlightTerm) {
    // The filters follow the trimmed words in a fixed order, attachments before author. The search
    // for conversations drops both and keeps the words alone.
    EXPECT_EQ(sw::effectiveQuery(GlobalSearchScope::messages, " deploy ", true, QString("ann")), "deploy has:attachment from:@ann");
    EXPECT_EQ(sw::effectiveQuery(GlobalSearchScope::currentChat, "", true, std::nullopt), "has:attachment");
    EXPECT_EQ(sw::effectiveQuery(GlobalSearchScope::conversations, " deploy ", true, QString("ann")), "deploy");
    // Filter words do not occur in the found messages, so only the plain words are kept for
    // marking.
    EXPECT_EQ(sw::highlightTerm(" from:@Ann deploy  HAS:attachment now "), "deploy now");
    EXPECT_EQ(sw::highlightTerm("from:@ann"), "");
}

TEST(SearchWindowRules, KeysAndTheHighlightedRow) {
    struct KeyCase {
        const char *name;
        int key;
        bool repeat;
        bool keypad;
        sw::KeyAction action;
    };
    // The two enter keys differ: the main one opens the row, the keypad's is passed on. A held key
    // is passed on too, so its repeats do not move the highlight.
    const KeyCase keys[] = {
        {"escape", Qt::Key_Escape, false, false, sw::KeyAction::close},
        {"tab", Qt::Key_Tab, false, false, sw::KeyAction::nextScope},
        {"down", Qt::Key_Down, false, false, sw::KeyAction::down},
        {"up", Qt::Key_Up, false, false, sw::KeyAction::up},
        {"the main enter", Qt::Key_Return, false, false, sw::KeyAction::open},
        {"the keypad's enter", Qt::Key_Enter, false, true, sw::KeyAction::passOn},
        {"a repeat", Qt::Key_Down, true, false, sw::KeyAction::passOn},
        {"a letter", Qt::Key_A, false, false, sw::KeyAction::passOn},
    };
    for (const KeyCase &k : keys) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(sw::keyAction(k.key, k.repeat, k.keypad), k.action);
    }
    // Steps wrap at both ends: from 0 back to 4 and from 4 on to 0 with five rows. With no rows
    // the index stays as it was.
    EXPECT_EQ(sw::steppedIndex(0, -1, 5), 4);
    EXPECT_EQ(sw::steppedIndex(4, 1, 5), 0);
    EXPECT_EQ(sw::steppedIndex(2, 1, 0), 2);

    // The flag adds the current chat to the round, between conversations and messages.
    EXPECT_EQ(sw::nextScope(GlobalSearchScope::messages, false), GlobalSearchScope::conversations);
    EXPECT_EQ(sw::nextScope(GlobalSearchScope::conversations, false), GlobalSearchScope::messages);
    EXPECT_EQ(sw::nextScope(GlobalSearchScope::conversations, true), GlobalSearchScope::currentChat);
    EXPECT_EQ(sw::nextScope(GlobalSearchScope::currentChat, true), GlobalSearchScope::messages);
}

TEST(SearchWindowRules, LabelsRowsAndMarkedText) {
    Conversation general;
    general.id = "c1";
    general.name = "general";
    Conversation longName;
    longName.id = "c2";
    longName.name = "a-very-long-channel-name-indeed";
    DirectChat chat;
    chat.id = "d1";
    chat.companion.nickname = "gene";
    chat.companion.rawDisplayName = "Gene Kim";
    const QList<Conversation> conversations{general, longName};
    const QList<DirectChat> chats{chat};

    EXPECT_EQ(sw::conversationLabel("d1", conversations, chats), "@Gene Kim");
    EXPECT_EQ(sw::conversationLabel("t9", conversations, chats), "Conversation");
    // The name has 31 characters. The button shows the first 20 and an ellipsis, while the result
    // row further down shows the name in full.
    EXPECT_EQ(sw::scopeButtonLabel(GlobalSearchScope::currentChat, sw::currentChatName("c2", conversations, chats)),
              "В: a-very-long-channel-…");
    EXPECT_EQ(sw::scopeButtonLabel(GlobalSearchScope::currentChat, sw::currentChatName("t9", conversations, chats)), "В: чате");

    // Matching ignores case. The current chat c2 does not contain "gen" and gets no row for being
    // current.
    const QList<sw::ConversationRow> rows = sw::conversationMatches(conversations, chats, "GEN", "c2");
    QStringList labels;
    for (const sw::ConversationRow &r : rows) labels.append(r.label + "/" + QString::number(r.score));
    EXPECT_EQ(labels, (QStringList{"#general/100", "@Gene Kim/100"}));
    EXPECT_EQ(sw::conversationMatches(conversations, chats, "name", "c2").first().label, "#a-very-long-channel-name-indeed");

    // The text is escaped around the mark, so tags typed in a message appear as text, and the
    // match keeps its own capitals. The colour is written with alpha first: ff, then 80, 40, 20.
    EXPECT_EQ(sw::highlightedHtml("a <b>Deploy</b> & go", "deploy", QColor(0x80, 0x40, 0x20, 0xFF)),
              "a &lt;b&gt;<b><span style=\"background-color:#ff804020\">Deploy</span></b>&lt;/b&gt; &amp; go");
    EXPECT_EQ(sw::highlightedHtml("plain", "zzz", Qt::yellow), "plain");
    // One result is filled step by step: with nothing, with an attachment, then with text, which
    // wins over the attachment and has its entities decoded.
    SearchMessageResult empty;
    EXPECT_EQ(sw::previewText(empty), "(empty message)");
    empty.attachments.append(FileAttachment{});
    EXPECT_EQ(sw::previewText(empty), "Message with attachments");
    empty.text = "a &amp; b";
    EXPECT_EQ(sw::previewText(empty), "a & b");
}
