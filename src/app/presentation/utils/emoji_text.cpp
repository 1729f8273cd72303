#include "presentation/utils/emoji_text.h"

namespace vintorra::emojitext {

namespace {

constexpr uint kEmojiPresentation = 0xFE0F;
constexpr uint kTextPresentation = 0xFE0E;
constexpr uint kJoiner = 0x200D;
constexpr uint kKeycap = 0x20E3;

bool isPictograph(uint c) { return c >= 0x1F000 && c <= 0x1FAFF; }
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
    if (isPictograph(c) || next == kEmojiPresentation || next == kKeycap) return true;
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
    const auto add = [&](qsizetype from, qsizetype to, bool emoji) {
        const QString piece = fromPoints(points.constData() + from, to - from);
        if (!runs.isEmpty() && runs.last().emoji == emoji) runs.last().text += piece;
        else runs.append({piece, emoji});
    };
    for (qsizetype i = 0; i < points.size();) {
        if (startsEmoji(points, i)) {
            const qsizetype end = emojiEnd(points, i);
            add(i, end, true);
            i = end;
        } else {
            add(i, i + 1, false);
            ++i;
        }
    }
    return runs;
}

} // namespace vintorra::emojitext
