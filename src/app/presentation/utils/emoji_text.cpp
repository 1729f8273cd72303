#include "presentation/utils/emoji_text.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vintorra::emojitext {

namespace {

constexpr uint kEmojiPresentation = 0xFE0F;
constexpr uint kTextPresentation = 0xFE0E;
constexpr uint kJoiner = 0x200D;
constexpr uint kKeycap = 0x20E3;

bool isPictograph(uint c) { return c >= 0x1F000 && c <= 0x1FAFF; }
// The characters below the supplementary planes that show as emoji unless asked otherwise (Unicode's
// Emoji_Presentation): ✅, ☕, ⭐, ⚡, ❌ and their kin. Anything else there shows as text by default.
bool isEmojiByDefault(uint c) {
    static constexpr std::pair<uint, uint> kRanges[] = {
        {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE}, {0x2614, 0x2615},
        {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1}, {0x26AA, 0x26AB}, {0x26BD, 0x26BE},
        {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5},
        {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C},
        {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
        {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
    };
    if (c < 0x231A || c > 0x2B55) return false;
    return std::any_of(std::begin(kRanges), std::end(kRanges), [c](const auto &r) { return c >= r.first && c <= r.second; });
}
bool isRegionalIndicator(uint c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool isSkinTone(uint c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool isTag(uint c) { return c >= 0xE0020 && c <= 0xE007F; }
// Qt 6.4 reads code points as uint and writes them from char32_t.
QString fromPoints(const uint *points, qsizetype size) { return QString::fromUcs4(reinterpret_cast<const char32_t *>(points), size); }

bool isMark(uint c) { return c == kEmojiPresentation || c == kTextPresentation || c == kJoiner || c == kKeycap || isTag(c); }

// Whether an emoji begins at `i`. A joiner between letters (as Indic scripts use it) makes none.
bool startsEmoji(const QList<uint> &points, qsizetype i) {
    const uint c = points.at(i);
    if (isMark(c)) return false;
    const uint next = i + 1 < points.size() ? points.at(i + 1) : 0;
    if (next == kTextPresentation) return false;
    if (isPictograph(c) || isEmojiByDefault(c) || next == kEmojiPresentation || next == kKeycap) return true;
    return next == kJoiner && i + 2 < points.size() && startsEmoji(points, i + 2);
}

// Where the emoji beginning at `i` ends: its presentation and keycap marks, skin tone, tags, and
// whatever U+200D joins to it.
qsizetype emojiEnd(const QList<uint> &points, qsizetype i) {
    const qsizetype size = points.size();
    qsizetype end = i + 1;
    if (isRegionalIndicator(points.at(i))) return end < size && isRegionalIndicator(points.at(end)) ? end + 1 : end;
    while (end < size) {
        const uint c = points.at(end);
        if (c == kEmojiPresentation || c == kKeycap || isSkinTone(c) || isTag(c)) {
            ++end;
        } else if (c == kJoiner && end + 1 < size && !isMark(points.at(end + 1))) {
            end += 2;
        } else {
            break;
        }
    }
    return end;
}

} // namespace

QString forEmojiFont(const QString &text) {
    if (!text.contains(QChar(kEmojiPresentation))) return text;
    const QList<uint> points = text.toUcs4();
    QList<uint> kept;
    kept.reserve(points.size());
    for (qsizetype i = 0; i < points.size(); ++i)
        if (points.at(i) != kEmojiPresentation || i + 1 == points.size()) kept.append(points.at(i));
    return fromPoints(kept.constData(), kept.size());
}

QList<Run> splitRuns(const QString &text) {
    const QList<uint> points = text.toUcs4();
    QList<Run> runs;
    for (qsizetype i = 0; i < points.size();) {
        if (startsEmoji(points, i)) {
            const qsizetype end = emojiEnd(points, i);
            runs.append({fromPoints(points.constData() + i, end - i), true});
            i = end;
            continue;
        }
        const QString piece = fromPoints(points.constData() + i, 1);
        if (!runs.isEmpty() && !runs.last().emoji) runs.last().text += piece;
        else runs.append({piece, false});
        ++i;
    }
    return runs;
}

} // namespace vintorra::emojitext
