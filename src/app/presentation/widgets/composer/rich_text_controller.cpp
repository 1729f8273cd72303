/*
 * Holds the composer's text with one format mask per UTF-16 unit and converts the two to and from
 * Markdown. Edits arrive either as a whole new value, whose difference from the old text
 * setValue() works out, or as an explicit range through replaceRange(); both move the masks along
 * with the characters. Text, masks, pending typing mask and cached Markdown have to stay in step,
 * and the signals go out after they do. The functions in textediting are pure edits on a value,
 * and the last ones compute replaced prefixes and decorations without touching the controller's
 * state.
 */
#include "presentation/widgets/composer/rich_text_controller.h"

#include <QRegularExpression>

#include <algorithm>

namespace vintorra {

namespace {

bool isHigh(const QString &s, int i) { return i >= 0 && i < s.size() && s.at(i).isHighSurrogate(); }
bool isLow(const QString &s, int i) { return i >= 0 && i < s.size() && s.at(i).isLowSurrogate(); }

// What trimming removes.
bool isTrimmedSpace(QChar c) {
    const ushort u = c.unicode();
    return (u >= 9 && u <= 13) || u == 32 || u == 133 || u == 160 || u == 5760 || (u >= 8192 && u <= 8202) || u == 8232 ||
           u == 8233 || u == 8239 || u == 8287 || u == 12288 || u == 65279;
}

const QRegularExpression &numberedListRe() {
    static const QRegularExpression re(QStringLiteral("^\\d+\\.\\s"));
    return re;
}
const QRegularExpression &headingRe() {
    static const QRegularExpression re(QStringLiteral("^#{1,6}\\s"));
    return re;
}
const QRegularExpression &linkRe() {
    static const QRegularExpression re(QStringLiteral("\\[([^\\]]*)\\]\\(([^)]*)\\)"));
    return re;
}

struct InlinePattern {
    QRegularExpression re;
    int bit;
};
// Earlier patterns win overlaps.
const std::vector<InlinePattern> &inlinePatterns() {
    // A dot does not match a line break and the other two classes exclude it, so a span stays on
    // one line. The look-arounds keep the italic pattern off a star that belongs to a double one.
    static const std::vector<InlinePattern> patterns{
        {QRegularExpression(QStringLiteral("\\*\\*(.+?)\\*\\*")), textformat::bold},
        {QRegularExpression(QStringLiteral("~~(.+?)~~")), textformat::strikethrough},
        {QRegularExpression(QStringLiteral("`([^`\\n]+)`")), textformat::code},
        {QRegularExpression(QStringLiteral("(?<!\\*)\\*([^*\\n]+)\\*(?!\\*)")), textformat::italic},
    };
    return patterns;
}

// Opened in this order, closed in the reverse.
struct Marker {
    int bit;
    QLatin1StringView text;
};
constexpr Marker kMarkers[] = {{textformat::bold, QLatin1StringView("**")},
                               {textformat::italic, QLatin1StringView("*")},
                               {textformat::strikethrough, QLatin1StringView("~~")},
                               {textformat::code, QLatin1StringView("`")}};

// Returns the prefix as typed, with the white space after a number or heading mark, so its size
// tells the caller how much to cut: "12. x" gives "12. ", four characters.
QString blockPrefix(const QString &text) {
    for (const char *p : {"> ", "- ", "* ", "+ ", "```"})
        if (text.startsWith(QLatin1StringView(p))) return QString::fromLatin1(p);
    if (const auto m = numberedListRe().match(text); m.hasMatch()) return m.captured(0);
    if (const auto m = headingRe().match(text); m.hasMatch()) return m.captured(0);
    return {};
}

struct Run {
    QString text;
    int mask;
};

} // namespace

// --- the edits of the formatting actions ---------------------------------------------------------

namespace textediting {

// Widens the selection so that neither end splits a surrogate pair, and keeps its direction. The
// start moves back and the end forward, so a caret inside a pair turns into a selection of the
// pair.
TextValue wholePairs(const TextValue &value) {
    if (!value.isValid()) return value;
    const QString &t = value.text;
    int start = qMin(value.start(), int(t.size()));
    int end = qMin(value.end(), int(t.size()));
    if (isLow(t, start) && isHigh(t, start - 1)) --start;
    if (isHigh(t, end - 1) && isLow(t, end)) ++end;
    TextValue v = value;
    if (value.base <= value.extent) {
        v.base = start;
        v.extent = end;
    } else {
        v.base = end;
        v.extent = start;
    }
    return v;
}

// Works as a toggle on literal markers: a selection that includes the markers loses them, one that
// stands directly between them loses the outer ones, and anything else is wrapped. With "x"
// selected in "**x**" (2 to 3) the result is "x" with 0 to 1 selected.
TextValue wrapSelection(const TextValue &given, const QString &open, const QString &close) {
    if (!given.isValid()) return given;
    const TextValue value = wholePairs(given);
    const QString &t = value.text;
    const int start = value.start(), end = value.end();
    if (value.isCollapsed()) {
        QString text = t;
        text.insert(start, open + close);
        const int caret = start + int(open.size());
        return {text, caret, caret};
    }
    const QString sel = t.mid(start, end - start);
    // The size test stops one marker from counting as both ends: a lone "*" starts and ends with
    // "*" but is shorter than the two together.
    if (sel.size() >= open.size() + close.size() && sel.startsWith(open) && sel.endsWith(close)) {
        const QString inner = sel.mid(open.size(), sel.size() - open.size() - close.size());
        return {t.left(start) + inner + t.mid(end), start, start + int(inner.size())};
    }
    if (start >= open.size() && end + close.size() <= t.size() && t.mid(start - open.size(), open.size()) == open &&
        t.mid(end, close.size()) == close) {
        const QString text = t.left(start - open.size()) + sel + t.mid(end + close.size());
        return {text, start - int(open.size()), end - int(open.size())};
    }
    return {t.left(start) + open + sel + close + t.mid(end), start + int(open.size()), end + int(open.size())};
}

LineBlock linePrefixBlock(const TextValue &value) {
    const QString &t = value.text;
    const int start = qMin(value.start(), int(t.size())), end = qMin(value.end(), int(t.size()));
    // At 0 the search would start from -1, which Qt takes as the last character, so that case is
    // answered directly.
    const int blockStart = start == 0 ? 0 : int(t.lastIndexOf(QLatin1Char('\n'), start - 1)) + 1;
    int searchFrom = end;
    // A selection that ends just after a line break does not take in the next line: for "a\nb"
    // with 0 to 2 selected the block is 0 to 1.
    if (end > blockStart && end < t.size() && t.at(end - 1) == QLatin1Char('\n')) searchFrom = end - 1;
    int blockEnd = int(t.indexOf(QLatin1Char('\n'), searchFrom));
    if (blockEnd < 0) blockEnd = int(t.size());
    return {blockStart, blockEnd};
}

// Strips the prefix when every line of the block has it, otherwise adds it to the lines that lack
// it, so a mixed block first becomes uniform.
TextValue toggleLinePrefix(const TextValue &given, const QString &prefix) {
    if (!given.isValid()) return given;
    const TextValue value = wholePairs(given);
    const QString &t = value.text;
    const int start = value.start(), end = qMin(value.end(), int(t.size()));
    const auto [blockStart, blockEnd] = linePrefixBlock(value);
    QStringList lines = t.mid(blockStart, blockEnd - blockStart).split(QLatin1Char('\n'));
    const int plen = int(prefix.size());
    const bool all = std::all_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(prefix); });
    int newStart = start, newEnd = end;
    if (all) {
        for (QString &l : lines) l.remove(0, plen);
        newStart -= plen;
        newEnd -= plen * int(lines.size());
    } else {
        const bool firstHad = lines.first().startsWith(prefix);
        int lacking = 0;
        for (QString &l : lines)
            if (!l.startsWith(prefix)) {
                l.prepend(prefix);
                ++lacking;
            }
        // The start moves for the first line alone, the end for each prefix added: "a\nb" selected
        // from 0 to 3 with "> " becomes "> a\n> b" with 2 to 7 selected.
        if (!firstHad) newStart += plen;
        newEnd += plen * lacking;
    }
    const QString text = t.left(blockStart) + lines.join(QLatin1Char('\n')) + t.mid(blockEnd);
    // A caret inside a removed prefix would land before the line: "> a" with the caret at 1 gives
    // -1, brought back to 0.
    newStart = std::clamp(newStart, blockStart, int(text.size()));
    newEnd = std::clamp(newEnd, blockStart, int(text.size()));
    if (value.isCollapsed()) return {text, newStart, newStart};
    return {text, newStart, newEnd};
}

TextValue insertLink(const TextValue &given) {
    if (!given.isValid()) return given;
    const TextValue value = wholePairs(given);
    const QString &t = value.text;
    const int start = value.start(), end = value.end();
    if (value.isCollapsed()) return {t.left(start) + QStringLiteral("[](url)") + t.mid(start), start + 1, start + 1};
    const QString sel = t.mid(start, end - start);
    const int n = int(sel.size());
    // Selects the placeholder address for overtyping: with "hi" selected at 0 the text is
    // "[hi](url)", and 0 + 2 + 3 = 5 to 8 covers "url".
    return {t.left(start) + QLatin1Char('[') + sel + QStringLiteral("](url)") + t.mid(end), start + n + 3, start + n + 6};
}

TextValue insertCodeBlock(const TextValue &given) {
    if (!given.isValid()) return given;
    const TextValue value = wholePairs(given);
    const QString &t = value.text;
    const int start = value.start(), end = value.end();
    if (value.isCollapsed()) return {t.left(start) + QStringLiteral("```\n\n```") + t.mid(start), start + 4, start + 4};
    const QString sel = t.mid(start, end - start);
    return {t.left(start) + QStringLiteral("```\n") + sel + QStringLiteral("\n```") + t.mid(end), start + 4,
            start + 4 + int(sel.size())};
}

} // namespace textediting

// --- the controller -----------------------------------------------------------------------------

void RichTextEditingController::syncFormatsLength() const {
    // Readers index the masks by text position, so the list is first cut, or filled with plain
    // masks, to the text's length.
    const qsizetype n = m_value.text.size();
    if (m_formats.size() > n) m_formats.resize(n);
    while (m_formats.size() < n) m_formats.append(0);
}

int RichTextEditingController::inheritedMask(int caret) const {
    syncFormatsLength();
    if (caret > 0 && !m_formats.isEmpty()) return m_formats.at(qMin(caret, int(m_formats.size())) - 1);
    if (caret >= 0 && caret < m_formats.size()) return m_formats.at(caret);
    return 0;
}

// Gives the low half of a surrogate pair the mask of its high half, since toMarkdown() splits runs
// where masks differ and would put a marker inside the character. The masks must already be as
// long as the text. The range starts one earlier so that a pair across its front edge counts.
void RichTextEditingController::unifyPairs(int from, int to) {
    const QString &t = m_value.text;
    from = qMax(0, from - 1);
    to = qMin(int(t.size()) - 1, to);
    for (int i = from; i < to; ++i)
        if (isHigh(t, i) && isLow(t, i + 1)) m_formats[i + 1] = m_formats.at(i);
}

// Finds the changed middle by comparing from both ends, removes its old masks and inserts masks
// for the new characters. For "abc" to "abXc" the common start is 2 and the common end 1, so
// nothing is removed and one mask goes in at 2, taken from "b" unless a typing mask is pending.
void RichTextEditingController::adjustFormatsForEdit(const QString &oldText, const QString &newText) {
    // The masks describe the old text here.
    const qsizetype oldLen = oldText.size(), newLen = newText.size();
    if (m_formats.size() > oldLen) m_formats.resize(oldLen);
    while (m_formats.size() < oldLen) m_formats.append(0);

    int p = 0;
    while (p < oldLen && p < newLen && oldText.at(p) == newText.at(p)) ++p;
    // A changed emoji that shares its first half with the old one is replaced whole.
    if (p > 0 && isHigh(oldText, p - 1)) --p;
    // Subtracting p keeps the common end from overlapping the common start: "aa" to "aaa" matches
    // 2 in front and 0 behind, leaving one inserted character.
    int s = 0;
    while (s < oldLen - p && s < newLen - p && oldText.at(oldLen - 1 - s) == newText.at(newLen - 1 - s)) ++s;
    if (s > 0 && isLow(oldText, int(oldLen - s))) --s;

    const int removeEnd = int(oldLen) - s;
    if (p < m_formats.size() && removeEnd > p) m_formats.remove(p, qMin(removeEnd, int(m_formats.size())) - p);

    const int k = int(newLen) - p - s;
    if (k > 0) {
        int mask = 0;
        // A pending typing mask wins over the neighbours and is used up by the insertion;
        // characters typed after these inherit it from them. A pure deletion leaves it pending.
        if (m_typing) mask = *m_typing;
        else if (p > 0 && !m_formats.isEmpty()) mask = m_formats.at(qMin(p, int(m_formats.size())) - 1);
        else if (p < m_formats.size()) mask = m_formats.at(p);
        m_formats.insert(qMin(p, int(m_formats.size())), k, quint8(mask));
        m_typing.reset();
    }
}

void RichTextEditingController::setValue(const TextValue &value) {
    // With equal text just the selection can differ, so masks and cached Markdown stay valid and
    // textChanged() and formatsChanged() are not sent.
    if (value.text == m_value.text) {
        if (value == m_value) return;
        m_value = value;
        Q_EMIT changed();
        return;
    }
    m_cachedMarkdown.reset();
    const QString old = m_value.text;
    m_value = value;
    adjustFormatsForEdit(old, value.text);
    syncFormatsLength();
    unifyPairs(0, int(value.text.size()));
    Q_EMIT textChanged();
    Q_EMIT formatsChanged();
    Q_EMIT changed();
}

void RichTextEditingController::setSelection(int base, int extent) { setValue({m_value.text, base, extent}); }

int RichTextEditingController::commonMask(int start, int end) const {
    syncFormatsLength();
    start = std::clamp(start, 0, int(m_formats.size()));
    end = std::clamp(end, start, int(m_formats.size()));
    if (start == end) return 0;
    int bits = 0xff;
    for (int i = start; i < end; ++i) bits &= m_formats.at(i);
    return bits;
}

void RichTextEditingController::replaceRange(int start, int end, const QString &text, std::optional<int> givenMask) {
    syncFormatsLength();
    const int len = int(m_value.text.size());
    start = std::clamp(start, 0, len);
    end = std::clamp(end, start, len);
    if (start == end && text.isEmpty()) return;
    // Read before the removal, while the masks still match the old text, so a replacement at
    // position 0 takes over the format of the first replaced character.
    const int mask = givenMask.value_or(inheritedMask(start));
    m_formats.remove(start, end - start);
    m_formats.insert(start, text.size(), quint8(mask));
    m_value.text.replace(start, end - start, text);
    const int shift = int(text.size()) - (end - start);
    // Positions from end on move with the text behind, and positions inside the range are held
    // within the new text: replacing 2 to 6 by "xy" takes 8 to 6 and 5 to 4, and leaves 1.
    const auto moved = [&](int pos) { return pos >= end ? pos + shift : qMin(pos, start + int(text.size())); };
    if (m_value.isValid()) m_value = {m_value.text, moved(m_value.base), moved(m_value.extent)};
    unifyPairs(start, start + int(text.size()) + 1);
    m_cachedMarkdown.reset();
    Q_EMIT textChanged();
    Q_EMIT formatsChanged();
    Q_EMIT changed();
}

// At a caret no character changes: the flipped bit is kept in m_typing for the next insertion. A
// selection loses the format when all its characters have it and otherwise gains it throughout,
// the same test by which isFormatActive() reports it.
void RichTextEditingController::toggleFormat(int bit) {
    if (!m_value.isValid()) return;
    const TextValue v = textediting::wholePairs(m_value);
    if (v.isCollapsed()) {
        m_typing = m_typing.value_or(inheritedMask(v.base)) ^ bit;
    } else {
        syncFormatsLength();
        const int start = qMin(v.start(), int(m_formats.size()));
        const int end = qMin(v.end(), int(m_formats.size()));
        bool all = start < end;
        for (int i = start; i < end && all; ++i) all = (m_formats.at(i) & bit) != 0;
        for (int i = start; i < end; ++i) m_formats[i] = all ? quint8(m_formats.at(i) & ~bit) : quint8(m_formats.at(i) | bit);
    }
    m_cachedMarkdown.reset();
    Q_EMIT formatsChanged();
    Q_EMIT changed();
}

bool RichTextEditingController::isFormatActive(int bit) const {
    if (!m_value.isValid()) return (m_typing.value_or(0) & bit) != 0;
    const TextValue v = textediting::wholePairs(m_value);
    if (v.isCollapsed()) return (m_typing.value_or(inheritedMask(v.base)) & bit) != 0;
    syncFormatsLength();
    if (v.end() > m_formats.size()) return false;
    for (int i = v.start(); i < v.end(); ++i)
        if (!(m_formats.at(i) & bit)) return false;
    return true;
}

int RichTextEditingController::activeFormats() const {
    int bits = 0;
    for (const Marker &m : kMarkers)
        if (isFormatActive(m.bit)) bits |= m.bit;
    return bits;
}

// Cuts the text into runs of equal masks and refines them step by step before writing markers:
// split at line breaks, block prefixes cut off, outer white space made plain. What must not stand
// inside markers ends up in runs with mask 0. The result is cached until the text or the formats
// change.
QString RichTextEditingController::toMarkdown() const {
    if (m_cachedMarkdown) return *m_cachedMarkdown;
    const QString &text = m_value.text;
    if (text.isEmpty()) return QString();
    syncFormatsLength();

    // Maximal runs of equal masks.
    QList<Run> runs;
    for (int i = 0; i < text.size();) {
        int j = i + 1;
        while (j < text.size() && m_formats.at(j) == m_formats.at(i)) ++j;
        runs.append({text.mid(i, j - i), m_formats.at(i)});
        i = j;
    }
    // Markers never span a line break.
    QList<Run> lines;
    for (const Run &r : runs) {
        if (r.mask == 0 || !r.text.contains(QLatin1Char('\n'))) {
            lines.append(r);
            continue;
        }
        // A bold "a\nb" becomes "a", a plain line break and "b", written as "**a**\n**b**"; the
        // break is added between pieces and not after the last.
        const QStringList pieces = r.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (!pieces.at(i).isEmpty()) lines.append({pieces.at(i), r.mask});
            if (i + 1 < pieces.size()) lines.append({QStringLiteral("\n"), 0});
        }
    }
    // A line's block prefix stands before its markers. A line starts after any run that ends with a
    // line break, a plain one holding text before it included, so a formatted list line keeps its
    // list marker whatever the line before it was.
    QList<Run> blocks;
    bool lineStart = true;
    for (const Run &r : lines) {
        // A wholly bold "- a" gives a plain "- " and a bold "a", so the output is "- **a**".
        const QString prefix = lineStart && r.mask ? blockPrefix(r.text) : QString();
        if (!prefix.isEmpty()) {
            blocks.append({prefix, 0});
            if (r.text.size() > prefix.size()) blocks.append({r.text.mid(prefix.size()), r.mask});
        } else {
            blocks.append(r);
        }
        lineStart = r.text.endsWith(QLatin1Char('\n'));
    }
    // Surrounding white space of a formatted run stays outside its markers.
    QList<Run> trimmed;
    for (const Run &r : blocks) {
        if (r.mask == 0) {
            trimmed.append(r);
            continue;
        }
        int a = 0, b = int(r.text.size());
        while (a < b && isTrimmedSpace(r.text.at(a))) ++a;
        while (b > a && isTrimmedSpace(r.text.at(b - 1))) --b;
        if (a == b) {
            trimmed.append({r.text, 0});
            continue;
        }
        if (a > 0) trimmed.append({r.text.left(a), 0});
        trimmed.append({r.text.mid(a, b - a), r.mask});
        if (b < r.text.size()) trimmed.append({r.text.mid(b), 0});
    }
    QString out;
    out.reserve(text.size() + 16);
    int current = 0;
    const auto closeBits = [&](int bits) {
        for (int i = std::size(kMarkers) - 1; i >= 0; --i)
            if (bits & kMarkers[i].bit) out += kMarkers[i].text;
    };
    for (const Run &r : trimmed) {
        if (r.mask != current) {
            // Dropped formats close before new ones open, and a format that both runs share stays
            // open: bold italic "a" followed by bold "b" gives "***a*b**".
            closeBits(current & ~r.mask);
            for (const Marker &m : kMarkers)
                if ((r.mask & m.bit) && !(current & m.bit)) out += m.text;
            current = r.mask;
        }
        out += r.text;
    }
    closeBits(current);
    m_cachedMarkdown = out;
    return out;
}

// Fenced code blocks, fence lines included: their text is code, never formats.
static std::vector<std::pair<int, int>> fencedBlocks(const QString &markdown) {
    std::vector<std::pair<int, int>> blocks;
    int open = -1;
    for (int lineStart = 0; lineStart <= markdown.size();) {
        int lineEnd = int(markdown.indexOf(QLatin1Char('\n'), lineStart));
        if (lineEnd < 0) lineEnd = int(markdown.size());
        if (QStringView(markdown).mid(lineStart, lineEnd - lineStart).startsWith(QLatin1StringView("```"))) {
            if (open < 0) open = lineStart;
            else {
                blocks.emplace_back(open, lineEnd);
                open = -1;
            }
        }
        lineStart = lineEnd + 1;
    }
    if (open >= 0) blocks.emplace_back(open, int(markdown.size()));
    return blocks;
}

// Collects the spans that the patterns match, then builds text and masks from left to right,
// dropping the markers. A span carries one bit, so markers nested in an accepted span stay in the
// text as characters: "**a *b* c**" loads as bold "a *b* c".
void RichTextEditingController::loadFromMarkdown(const QString &markdown) {
    struct Match {
        int start;
        int end;
        QString content;
        int bit;
    };
    // Inline spans stay on one line (as they are written) and outside code fences; the fences'
    // text is read as it stands.
    std::vector<Match> accepted;
    // Fences enter first with bit 0 purely to block overlapping matches; they are erased again
    // below, so their text is copied as plain text with the fence lines kept.
    for (const auto &[start, end] : fencedBlocks(markdown)) accepted.push_back({start, end, QString(), 0});
    for (const InlinePattern &pattern : inlinePatterns()) {
        auto it = pattern.re.globalMatch(markdown);
        while (it.hasNext()) {
            const auto m = it.next();
            const int start = int(m.capturedStart(0)), end = int(m.capturedEnd(0));
            const bool overlaps =
                std::any_of(accepted.begin(), accepted.end(), [&](const Match &o) { return start < o.end && o.start < end; });
            if (!overlaps) accepted.push_back({start, end, m.captured(1), pattern.bit});
        }
    }
    accepted.erase(std::remove_if(accepted.begin(), accepted.end(), [](const Match &m) { return m.bit == 0; }), accepted.end());
    std::sort(accepted.begin(), accepted.end(), [](const Match &a, const Match &b) { return a.start < b.start; });
    QString text;
    QList<quint8> formats;
    int pos = 0;
    for (const Match &m : accepted) {
        const QString between = markdown.mid(pos, m.start - pos);
        text += between;
        formats.insert(formats.size(), between.size(), quint8(0));
        text += m.content;
        formats.insert(formats.size(), m.content.size(), quint8(m.bit));
        pos = m.end;
    }
    const QString rest = markdown.mid(pos);
    text += rest;
    formats.insert(formats.size(), rest.size(), quint8(0));

    // The masks are set directly, as setValue() would derive them from neighbouring characters of
    // the old text.
    m_formats = formats;
    m_typing.reset();
    m_cachedMarkdown.reset();
    m_value = {text, int(text.size()), int(text.size())};
    unifyPairs(0, int(text.size()));
    Q_EMIT textChanged();
    Q_EMIT formatsChanged();
    Q_EMIT changed();
}

void RichTextEditingController::clear() {
    m_formats.clear();
    m_typing.reset();
    m_cachedMarkdown.reset();
    const bool hadText = !m_value.text.isEmpty();
    m_value = {QString(), 0, 0};
    if (hadText) Q_EMIT textChanged();
    Q_EMIT formatsChanged();
    Q_EMIT changed();
}

QList<quint8> RichTextEditingController::formats() const {
    syncFormatsLength();
    return m_formats;
}

// The counter run holds how many numbered lines came in a row and belongs to the caller, who
// passes the lines in order; any other line sets it back to 0. The result gives the position in
// this line, the number of characters covered and the text for them.
std::optional<ShownPrefix> RichTextEditingController::shownLinePrefix(const QString &line, int &run) {
    if (line.startsWith(QLatin1StringView("- "))) {
        run = 0;
        return ShownPrefix{0, 1, QStringLiteral("\u2022")};
    }
    if (line.startsWith(QLatin1StringView("> ")) || line.startsWith(QLatin1StringView("```"))) {
        run = 0;
        return std::nullopt;
    }
    const auto m = numberedListRe().match(line);
    if (!m.hasMatch()) {
        run = 0;
        return std::nullopt;
    }
    ++run;
    const int typedLength = int(m.capturedLength(0)) - 1;  // digits and the full stop
    const QString inOrder = QString::number(run) + QLatin1Char('.');
    // A number is replaced just by one of equal length, so character positions stay the same. A
    // second line typed "1. b" gets "2.", but a tenth typed "1. x" stays, as "10." is longer.
    if (inOrder.size() != typedLength || line.left(typedLength) == inOrder) return std::nullopt;
    return ShownPrefix{0, typedLength, inOrder};
}

QList<ShownPrefix> RichTextEditingController::shownPrefixes(const QString &text) {
    QList<ShownPrefix> out;
    int run = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        if (std::optional<ShownPrefix> p = shownLinePrefix(text.mid(start, end - start), run)) {
            p->position += int(start);
            out.append(*p);
        }
        start = end + 1;
    }
    return out;
}

QList<BlockDecor> RichTextEditingController::lineDecorations(const QString &line) {
    QList<BlockDecor> d(line.size(), BlockDecor::none);
    const auto fill = [&](int from, int to, BlockDecor code) {
        for (int i = qMax(0, from); i < qMin(to, int(d.size())); ++i) d[i] = code;
    };
    if (line.startsWith(QLatin1StringView("> "))) {
        fill(0, 2, BlockDecor::quotePrefix);
        fill(2, int(line.size()), BlockDecor::quoteText);
    } else if (line.startsWith(QLatin1StringView("- "))) {
        fill(0, 2, BlockDecor::bulletPrefix);
    } else if (line.startsWith(QLatin1StringView("```"))) {
        fill(0, int(line.size()), BlockDecor::fence);
    } else if (const auto m = numberedListRe().match(line); m.hasMatch()) {
        fill(0, int(m.capturedEnd(0)), BlockDecor::numberPrefix);
    }
    auto it = linkRe().globalMatch(line);
    while (it.hasNext()) {
        const auto m = it.next();
        const int start = int(m.capturedStart(0)), end = int(m.capturedEnd(0));
        // The whole link is marked as syntax and its label then overwritten: in "[a](u)" position
        // 1 is linkText and the other five are linkSyntax.
        fill(start, end, BlockDecor::linkSyntax);
        fill(int(m.capturedStart(1)), int(m.capturedEnd(1)), BlockDecor::linkText);
    }
    return d;
}

} // namespace vintorra
