/*
 * Feeds typed search strings to the static query parser and compares the words, author and
 * attachment flag it splits off. One table holds accepted and refused input, and a null expected
 * text sends a row to the error checks. No repository or event loop is needed, since the parser is
 * called directly.
 */
#include "domain/use_cases/search/search_messages_use_case.h"

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

struct QueryParseCase {
    const char *name;
    const char *typed;
    const char *text;       // nullptr: the parse fails with `error`
    const char *fromUser;   // nullptr: no author
    bool hasAttachments;
    const char *error;
};

} // namespace

TEST(SearchQueryParser, SplitsWordsFromOperators) {
    // Words are joined again by single blanks, while operators vanish from the text. In the second
    // row "deploy" and "now" remain, the flag is set and the author keeps its case as "Ann.Lee".
    // An operator that does not match completely stays in the text as an ordinary word. The last
    // two rows keep empty input apart from input that holds operators but no words.
    const QueryParseCase cases[] = {
        {"plain words keep their case and order", "  Deploy  the\tbuild ", "Deploy the build", nullptr, false, nullptr},
        {"operators anywhere and in any case", "deploy FROM:@Ann.Lee HAS:ATTACHMENT now", "deploy now", "Ann.Lee", true, nullptr},
        {"the later author wins", "from:@ann x from:@bob", "x", "bob", false, nullptr},
        {"the plural operator", "x has:attachments", "x", nullptr, true, nullptr},
        {"the operator twice sets the flag once", "has:attachment x has:attachment", "x", nullptr, true, nullptr},
        {"hyphen and underscore belong to a name", "from:@a-b_c x", "x", "a-b_c", false, nullptr},
        {"nothing after the at sign is a word", "from:@ x", "from:@ x", nullptr, false, nullptr},
        {"a name with another character is a word", "from:@ann! x", "from:@ann! x", nullptr, false, nullptr},
        {"from: without the at sign is a word", "from:ann x", "from:ann x", nullptr, false, nullptr},
        {"one letter more is a word", "has:attachmentz x", "has:attachmentz x", nullptr, false, nullptr},
        {"quotes are plain characters", "\"deploy now\"", "\"deploy now\"", nullptr, false, nullptr},
        {"blanks only", "   \n ", nullptr, nullptr, false, "Search query is required"},
        {"operators only", "from:@ann has:attachments", nullptr, nullptr, false, "Search query text is required"},
    };
    for (const QueryParseCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<ParsedSearchQuery> parsed = SearchMessagesUseCase::parseQuery(QString::fromUtf8(c.typed));
        // A refused row ends with continue, because a failed result has no parsed value to
        // compare.
        if (!c.text) {
            ASSERT_TRUE(parsed.isFailure());
            EXPECT_EQ(parsed.error().kindName(), "ValidationException");
            EXPECT_EQ(parsed.errorMessage(), QString::fromUtf8(c.error));
            continue;
        }
        ASSERT_TRUE(parsed.isSuccess()) << parsed.errorMessage().toStdString();
        EXPECT_EQ(parsed.value().text, QString::fromUtf8(c.text));
        // Compares optionals, so a missing author differs from an empty name.
        EXPECT_EQ(parsed.value().fromUsername, c.fromUser ? std::optional<QString>(QString::fromUtf8(c.fromUser)) : std::nullopt);
        EXPECT_EQ(parsed.value().hasAttachments, c.hasAttachments);
    }
}
