#include "presentation/widgets/messages/code_highlighter.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::codehighlight;

namespace {

// A line's tokens written over the line: K keyword, S string, C comment, N number, "." nothing.
QString paintedLine(const QString &line, const QList<Token> &tokens) {
    QString out(line.size(), u'.');
    for (const Token &token : tokens) {
        const QChar mark = token.kind == TokenKind::Keyword ? u'K'
                           : token.kind == TokenKind::String ? u'S'
                           : token.kind == TokenKind::Comment ? u'C'
                                                              : u'N';
        for (int i = token.start; i < token.start + token.length && i < out.size(); ++i) out[i] = mark;
    }
    return out;
}

struct HighlightCase {
    const char *language;
    const char *line;
    const char *painted;
};

class CodeHighlightLines : public ::testing::TestWithParam<HighlightCase> {};

} // namespace

TEST_P(CodeHighlightLines, MarksKeywordsStringsCommentsAndNumbers) {
    const HighlightCase &c = GetParam();
    const QString line = QString::fromUtf8(c.line);
    const LineTokens tokens = highlightLine(QString::fromUtf8(c.language), line, Plain);
    EXPECT_EQ(paintedLine(line, tokens.tokens).toStdString(), std::string(c.painted)) << c.language << ": " << c.line;
    EXPECT_EQ(tokens.endState, Plain);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, CodeHighlightLines,
    ::testing::Values(
        HighlightCase{"python", "def f(x): return 0x1F # done", "KKK.......KKKKKK.NNNN.CCCCCC"},
        HighlightCase{"py", "s = 'it\\'s' + \"#no\"", "....SSSSSSS...SSSSS"},
        HighlightCase{"cpp", "int n = 3.5e-2; // half", "KKK.....NNNNNN..CCCCCCC"},
        HighlightCase{"C++", "auto s = \"a /* b\";", "KKKK.....SSSSSSSS."},
        HighlightCase{"javascript", "const t = `x` /* y */ + 1", "KKKKK.....SSS.CCCCCCC...N"},
        HighlightCase{"go", "func main() { fmt.Println(\"hi\") }", "KKKK......................SSSS..."},
        HighlightCase{"rust", "let x1 = 'a';", "KKK.........."},
        // A shell "$#" is the argument count, not a comment; SQL's words are read in any case.
        HighlightCase{"bash", "echo $# # args", "........CCCCCC"},
        HighlightCase{"sql", "SELECT id FROM t -- all", "KKKKKK....KKKK...CCCCCC"},
        HighlightCase{"json", "{\"a\": [1, true, null]}", ".SSS...N..KKKK..KKKK.."},
        // An identifier that holds a keyword or a digit is no keyword and no number.
        HighlightCase{"java", "int return1 = forEach(x2);", "KKK......................."},
        // A language nobody knows, or none, stays unmarked.
        HighlightCase{"brainfuck", "if \"x\" // 1", "..........."},
        HighlightCase{"", "if \"x\" // 1", "..........."}));

// Comments and strings that open on one line and close on a later one colour every line between,
// and the line after the close is read as code again.
TEST(CodeHighlightBlocks, CommentsAndLongStringsCarryAcrossLines) {
    struct Step {
        const char *line;
        const char *painted;
    };
    const struct {
        const char *language;
        std::vector<Step> lines;
    } cases[] = {
        {"c", {{"int a; /* one", "KKK....CCCCCC"}, {"two 3", "CCCCC"}, {"end */ int b", "CCCCCC.KKK.."}}},
        {"python", {{"s = \"\"\"start", "....SSSSSSSS"}, {"  ''' not the end", "SSSSSSSSSSSSSSSSS"},
                    {"stop\"\"\" if 1", "SSSSSSS.KK.N"}}},
        {"python", {{"s = '''a", "....SSSS"}, {"b\"\"\"c'''", "SSSSSSSS"}, {"pass", "KKKK"}}},
        {"typescript", {{"let s = `a", "KKK.....SS"}, {"b` as any", "SS.KK.KKK"}}},
    };
    for (const auto &c : cases) {
        int state = Plain;
        for (const Step &step : c.lines) {
            const QString line = QString::fromUtf8(step.line);
            const LineTokens tokens = highlightLine(QString::fromUtf8(c.language), line, state);
            EXPECT_EQ(paintedLine(line, tokens.tokens).toStdString(), std::string(step.painted)) << c.language << ": " << step.line;
            state = tokens.endState;
        }
        EXPECT_EQ(state, Plain) << c.language << " ends closed";
    }
}

// A string left open at the end of a line ends there: the next line is code again, not a string.
TEST(CodeHighlightBlocks, AnUnclosedShortStringEndsWithItsLine) {
    const LineTokens open = highlightLine("js", "let s = \"oops", Plain);
    EXPECT_EQ(paintedLine("let s = \"oops", open.tokens), "KKK.....SSSSS");
    EXPECT_EQ(open.endState, Plain);
}

TEST(CodeHighlightBlocks, KnowsLanguagesByTheirUsualNames) {
    for (const char *name : {"python", "PY", " js ", "TypeScript", "ts", "c++", "cs", "kotlin", "swift", "sh", "yml"})
        EXPECT_TRUE(knowsLanguage(QString::fromUtf8(name))) << name;
    for (const char *name : {"", "text", "plaintext", "pythonic"}) EXPECT_FALSE(knowsLanguage(QString::fromUtf8(name))) << name;
}
