/*
 * Splits code into coloured tokens one line at a time, with a small scanner driven by a table of
 * language rules. Qt calls highlightBlock() for each text block; it passes the state the block
 * before ended in to highlightLine(), paints the tokens returned and stores the new end state for
 * the next block. That state is the only thing carried between lines, so blocks have to be read
 * from top to bottom. Changing the language or a colour goes through refresh(), which reads the
 * whole document again.
 */
#include "presentation/widgets/messages/code_highlighter.h"

#include <QHash>
#include <QQuickTextDocument>
#include <QSet>
#include <QTextDocument>

namespace vintorra {

namespace codehighlight {

namespace {

// How one language's lines are read. Strings in `quotes` end at their line; `longQuotes` may span
// lines. `hashComments` only start a comment at the line start or after a space, so "$#" in a shell
// line or "#[derive]" stay code.
struct LanguageRules {
    // Must be lower case where wordsIgnoreCase is set, since the scanned word is lowered before
    // the lookup.
    QSet<QString> keywords;
    QStringList lineComments;
    // Empty when the language has no block comments; the scanner then skips that test. Set both
    // markers or neither.
    QString blockOpen;
    QString blockClose;
    QString quotes = QStringLiteral("\"'");
    // The position in this list is what the line state stores, and the scanner takes the first
    // delimiter that matches.
    QStringList longQuotes;
    bool wordsIgnoreCase = false;
};

// Splits at spaces only. The lists are written as adjacent literals, which the language joins with
// nothing between, so each piece but the last needs its trailing space or two keywords fuse into
// one.
QSet<QString> wordsOf(const char *list) {
    QSet<QString> out;
    for (const QString &word : QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts)) out.insert(word);
    return out;
}

const char *const cFamilyWords =
    "auto break case char const continue default do double else enum extern float for goto if inline int long "
    "register return short signed sizeof static struct switch typedef union unsigned void volatile while bool true "
    "false NULL";

// Maps each language name to its rules. Names must be added in lower case, because rulesFor()
// lowers the word it looks up.
struct LanguageTable {
    QHash<QString, LanguageRules> byName;

    // Each alias gets its own entry; a name added again replaces the earlier rules.
    void add(const QStringList &names, const LanguageRules &rules) {
        for (const QString &name : names) byName.insert(name, rules);
    }

    // The rules are filled by position: keywords, line comments, block open, block close, quotes,
    // long quotes. Fields left off the end keep their defaults, so a language that names no quotes
    // accepts both the double and the single one.
    LanguageTable() {
        const QStringList slashComments{QStringLiteral("//")};
        const QStringList hashComments{QStringLiteral("#")};
        const QString cOpen = QStringLiteral("/*");
        const QString cClose = QStringLiteral("*/");

        add({"c", "h"}, {wordsOf(cFamilyWords), slashComments, cOpen, cClose});
        add({"cpp", "c++", "cc", "cxx", "hpp"},
            {wordsOf(cFamilyWords) + wordsOf("class namespace template typename public private protected virtual override "
                                             "final new delete this nullptr using constexpr consteval noexcept operator "
                                             "try catch throw co_await co_return co_yield concept requires explicit friend "
                                             "mutable static_cast dynamic_cast reinterpret_cast const_cast decltype"),
             slashComments, cOpen, cClose});
        add({"csharp", "cs", "c#"},
            {wordsOf("abstract as base bool break byte case catch char class const continue decimal default delegate do "
                     "double else enum event false finally float for foreach if in int interface internal is lock long "
                     "namespace new null object out override private protected public readonly ref return sealed short "
                     "static string struct switch this throw true try typeof using var virtual void while async await"),
             slashComments, cOpen, cClose, QStringLiteral("\"'")});
        add({"java"},
            {wordsOf("abstract boolean break byte case catch char class const continue default do double else enum "
                     "extends final finally float for if implements import instanceof int interface long native new "
                     "null package private protected public return short static super switch synchronized this throw "
                     "throws try void volatile while true false var record"),
             slashComments, cOpen, cClose});
        add({"kotlin", "kt"},
            {wordsOf("as break class continue do else false for fun if in interface is null object package return super "
                     "this throw true try typealias val var when while by companion data enum import internal open "
                     "override private protected public sealed suspend"),
             slashComments, cOpen, cClose, QStringLiteral("\"'"), {QStringLiteral("\"\"\"")}});
        add({"swift"},
            {wordsOf("associatedtype class deinit enum extension func import init let protocol struct subscript typealias "
                     "var break case continue default defer do else fallthrough for guard if in repeat return switch "
                     "where while as catch false is nil self super throw throws true try async await private public "
                     "internal static"),
             slashComments, cOpen, cClose, QStringLiteral("\""), {QStringLiteral("\"\"\"")}});
        add({"go", "golang"},
            {wordsOf("break case chan const continue default defer else fallthrough for func go goto if import interface "
                     "map package range return select struct switch type var true false nil"),
             slashComments, cOpen, cClose, QStringLiteral("\"'"), {QStringLiteral("`")}});
        // Only the double quote opens a string here, so the apostrophe of a lifetime such as 'a
        // does not colour the rest of its line.
        add({"rust", "rs"},
            {wordsOf("as async await break const continue crate dyn else enum extern false fn for if impl in let loop "
                     "match mod move mut pub ref return self Self static struct super trait true type unsafe use where "
                     "while"),
             slashComments, cOpen, cClose, QStringLiteral("\"")});
        const QSet<QString> scriptWords = wordsOf(
            "async await break case catch class const continue debugger default delete do else export extends false "
            "finally for function if import in instanceof let new null of return super switch this throw true try "
            "typeof undefined var void while yield");
        add({"javascript", "js", "jsx", "mjs"}, {scriptWords, slashComments, cOpen, cClose, QStringLiteral("\"'"), {QStringLiteral("`")}});
        add({"typescript", "ts", "tsx"},
            {scriptWords + wordsOf("interface type enum implements private protected public readonly abstract as any "
                                   "unknown never keyof declare namespace"),
             slashComments, cOpen, cClose, QStringLiteral("\"'"), {QStringLiteral("`")}});
        add({"dart"},
            {wordsOf("abstract as assert async await break case catch class const continue default do dynamic else enum "
                     "extends false final finally for if implements import in is late new null required return static "
                     "super switch this throw true try var void while with"),
             slashComments, cOpen, cClose, QStringLiteral("\"'"), {QStringLiteral("\"\"\""), QStringLiteral("'''")}});
        // The empty pair means no block comments. Triple double quotes have index 0 and triple
        // single quotes index 1 in the line state.
        add({"python", "py"},
            {wordsOf("and as assert async await break class continue def del elif else except False finally for from "
                     "global if import in is lambda None nonlocal not or pass raise return True try while with yield"),
             hashComments, {}, {}, QStringLiteral("\"'"), {QStringLiteral("\"\"\""), QStringLiteral("'''")}});
        add({"ruby", "rb"},
            {wordsOf("alias and begin break case class def defined? do else elsif end ensure false for if in module next "
                     "nil not or redo rescue retry return self super then true undef unless until when while yield"),
             hashComments});
        add({"php"},
            {wordsOf("abstract and array as break case catch class const continue default do echo else elseif extends "
                     "false final finally for foreach function global if implements include interface namespace new null "
                     "private protected public require return static switch this throw true try use var while"),
             {QStringLiteral("//"), QStringLiteral("#")}, cOpen, cClose});
        add({"bash", "sh", "shell", "zsh"},
            {wordsOf("if then else elif fi case esac for while until do done in function return local export select "
                     "break continue exit"),
             hashComments});
        LanguageRules sql{wordsOf("select from where insert into values update set delete create table drop alter index "
                                  "join left right inner outer on as and or not null is in like order by group having "
                                  "limit offset union all distinct primary key foreign references default case when then "
                                  "else end exists between true false"),
                          {QStringLiteral("--")}, cOpen, cClose, QStringLiteral("'\"")};
        // Set by name because it comes after longQuotes, which this language leaves at its
        // default.
        sql.wordsIgnoreCase = true;
        add({"sql"}, sql);
        add({"json"}, {wordsOf("true false null"), {}, {}, {}, QStringLiteral("\"")});
        add({"yaml", "yml"}, {wordsOf("true false null yes no on off"), hashComments});
    }
};

// The table is built on the first call and stays unchanged until the program ends, so the returned
// pointer stays valid. The word is trimmed and lowered first: " C++ " finds "c++". Null means the
// language is not known.
const LanguageRules *rulesFor(const QString &language) {
    static const LanguageTable table;
    const auto found = table.byName.constFind(language.trimmed().toLower());
    return found == table.byName.constEnd() ? nullptr : &*found;
}

bool startsWord(QChar c) { return c.isLetter() || c == u'_' || c == u'$'; }
// Wider than startsWord(): digits and the question mark may continue a word but not begin it. The
// question mark lets Ruby's "defined?" match its keyword as one word.
bool inWord(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'?'; }

// The low four bits of a state hold the LineState, the bits above them the delimiter's index. A
// LineState value must therefore stay below 16.
constexpr int stateBits = 4;

// For delimiter 1 this gives 2 | (1 << 4) = 18; reading it back, 18 & 15 = 2 is InLongString and
// 18 >> 4 = 1 is the delimiter.
int longStringState(int delimiter) { return InLongString | (delimiter << stateBits); }

// Where a string that opened at `from` (past its delimiter) closes: the index after its closing
// delimiter, or -1 when it runs past the line. A backslash escapes the next character.
int stringEnd(const QString &line, int from, const QString &delimiter) {
    // For the line "a\"b" with its outer quotes, from = 1: the backslash at 2 skips the quote at
    // 3, the quote at 5 closes, and the result is 6. A backslash at the very end steps past the
    // line and gives -1.
    for (int i = from; i < line.size(); ++i) {
        if (line.at(i) == u'\\') {
            ++i;
            continue;
        }
        if (QStringView(line).mid(i).startsWith(delimiter)) return i + int(delimiter.size());
    }
    return -1;
}

} // namespace

bool knowsLanguage(const QString &language) { return rulesFor(language) != nullptr; }

// Tokens come out in rising order without overlap. Every branch of the loop moves `i` forward, and
// a string or comment is jumped over whole, so markers inside it are not seen: the slashes of a
// web address in quotes start no comment. The order of the tests decides which reading wins.
// Unless a branch sets it, the end state is Plain.
LineTokens highlightLine(const QString &language, const QString &line, int startState) {
    LineTokens out;
    const LanguageRules *rules = rulesFor(language);
    if (!rules) return out;
    const QStringView text(line);
    int i = 0;

    // What the line before left open closes first.
    if ((startState & ((1 << stateBits) - 1)) == InBlockComment && !rules->blockClose.isEmpty()) {
        const int close = line.indexOf(rules->blockClose);
        const int end = close < 0 ? int(line.size()) : close + int(rules->blockClose.size());
        // A blank line inside a comment gives no token but still passes the state on.
        if (end > 0) out.tokens.append({0, end, TokenKind::Comment});
        if (close < 0) {
            out.endState = InBlockComment;
            return out;
        }
        i = end;
    } else if ((startState & ((1 << stateBits) - 1)) == InLongString) {
        const int delimiter = startState >> stateBits;
        // An index this language does not have is ignored, and the line is scanned from its start
        // as plain code.
        if (delimiter >= 0 && delimiter < rules->longQuotes.size()) {
            const int end = stringEnd(line, 0, rules->longQuotes.at(delimiter));
            const int length = end < 0 ? int(line.size()) : end;
            if (length > 0) out.tokens.append({0, length, TokenKind::String});
            if (end < 0) {
                // The state is handed on unchanged, so the next line looks for the same delimiter.
                out.endState = startState;
                return out;
            }
            i = end;
        }
    }

    while (i < line.size()) {
        const QChar c = line.at(i);
        const QStringView rest = text.mid(i);

        bool comment = false;
        for (const QString &marker : rules->lineComments) {
            if (!rest.startsWith(marker)) continue;
            if (marker == QLatin1String("#") && i > 0 && !line.at(i - 1).isSpace()) continue;
            comment = true;
        }
        if (comment) {
            out.tokens.append({i, int(line.size()) - i, TokenKind::Comment});
            return out;
        }
        if (!rules->blockOpen.isEmpty() && rest.startsWith(rules->blockOpen)) {
            const int close = line.indexOf(rules->blockClose, i + int(rules->blockOpen.size()));
            if (close < 0) {
                out.tokens.append({i, int(line.size()) - i, TokenKind::Comment});
                out.endState = InBlockComment;
                return out;
            }
            const int end = close + int(rules->blockClose.size());
            out.tokens.append({i, end - i, TokenKind::Comment});
            i = end;
            continue;
        }
        // Long delimiters are tried before single quotes. Otherwise the first two characters of a
        // triple quote would be read as an empty string and the third would open one that ends
        // with the line.
        int longQuote = -1;
        for (int q = 0; q < rules->longQuotes.size() && longQuote < 0; ++q)
            if (rest.startsWith(rules->longQuotes.at(q))) longQuote = q;
        if (longQuote >= 0) {
            const QString &delimiter = rules->longQuotes.at(longQuote);
            const int end = stringEnd(line, i + int(delimiter.size()), delimiter);
            if (end < 0) {
                out.tokens.append({i, int(line.size()) - i, TokenKind::String});
                out.endState = longStringState(longQuote);
                return out;
            }
            out.tokens.append({i, end - i, TokenKind::String});
            i = end;
            continue;
        }
        if (rules->quotes.contains(c)) {
            const int end = stringEnd(line, i + 1, QString(c));
            // A string left unclosed takes the rest of the line, but the end state stays Plain, so
            // the next line starts as code.
            const int stop = end < 0 ? int(line.size()) : end;
            out.tokens.append({i, stop - i, TokenKind::String});
            i = stop;
            continue;
        }
        // Letters, dots and underscores belong to the number, which takes in suffixes and hex
        // digits. A sign is taken only after an exponent's e: "1e-5" is one token, while "0x1e+2"
        // gives "0x1e" and "2", as e is a digit in hex. Digits within a name such as "x1" do not
        // get here, because the word branch takes them.
        if (c.isDigit()) {
            const bool hex = rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
            int end = i + 1;
            while (end < line.size()) {
                const QChar d = line.at(end);
                const bool exponentSign = (d == u'+' || d == u'-') && !hex &&
                                          (line.at(end - 1) == u'e' || line.at(end - 1) == u'E');
                if (!(d.isLetterOrNumber() || d == u'.' || d == u'_' || exponentSign)) break;
                ++end;
            }
            out.tokens.append({i, end - i, TokenKind::Number});
            i = end;
            continue;
        }
        if (startsWord(c)) {
            int end = i + 1;
            while (end < line.size() && inWord(line.at(end))) ++end;
            // The whole word is consumed even when it is no keyword, so the "for" in "format" is
            // not coloured.
            const QString word = line.mid(i, end - i);
            if (rules->keywords.contains(rules->wordsIgnoreCase ? word.toLower() : word))
                out.tokens.append({i, end - i, TokenKind::Keyword});
            i = end;
            continue;
        }
        // Spaces, operators and brackets get no token and keep the text's own colour.
        ++i;
    }
    return out;
}

} // namespace codehighlight

CodeHighlighter::CodeHighlighter(QObject *parent) : QSyntaxHighlighter(parent) {}

void CodeHighlighter::setQuickDocument(QQuickTextDocument *document) {
    if (m_quickDocument == document) return;
    m_quickDocument = document;
    // Null detaches the highlighter. Qt schedules the highlighting of a newly set document itself,
    // so refresh() is not needed here.
    setDocument(document ? document->textDocument() : nullptr);
    Q_EMIT changed();
}

void CodeHighlighter::setLanguage(const QString &language) {
    if (m_language == language) return;
    m_language = language;
    refresh();
}

// `field` is one of the four colour members. An equal colour returns early, which spares a pass
// over the whole document.
void CodeHighlighter::setColour(QColor &field, const QColor &color) {
    if (field == color) return;
    field = color;
    refresh();
}

void CodeHighlighter::refresh() {
    Q_EMIT changed();
    // Language and colours may be set before there is a document; they then take effect when one
    // is set.
    if (document()) rehighlight();
}

void CodeHighlighter::highlightBlock(const QString &text) {
    // Qt reports -1 for the first block and for a block whose state was never set. It must not
    // reach the bit tests, where -1 & 15 would be 15 and no known state.
    const int before = previousBlockState();
    const codehighlight::LineTokens line =
        codehighlight::highlightLine(m_language, text, before < 0 ? codehighlight::Plain : before);
    for (const codehighlight::Token &token : line.tokens) {
        switch (token.kind) {
        case codehighlight::TokenKind::Keyword: setFormat(token.start, token.length, m_keywordColor); break;
        case codehighlight::TokenKind::String: setFormat(token.start, token.length, m_stringColor); break;
        case codehighlight::TokenKind::Comment: setFormat(token.start, token.length, m_commentColor); break;
        case codehighlight::TokenKind::Number: setFormat(token.start, token.length, m_numberColor); break;
        }
    }
    // Qt goes on to the next block when this value differs from the one stored before, so typing a
    // block comment's opening marker recolours the lines below it too.
    setCurrentBlockState(line.endState);
}

} // namespace vintorra
