#pragma once

#include <QList>
#include <QString>

namespace vintorra::emojitext {

// The colour emoji font joins a sequence (❤️‍🔥, 🏳️‍🌈, #️⃣) into one picture only when every code
// point of it is drawn in that font. The font maps no U+FE0F, so Qt draws that one in a fallback
// font; the sequence is then shaped in pieces and shows as two or more emoji side by side. These
// give the text the views draw, never the text that is kept, sent or copied.

// The text for a view drawing it in the colour emoji font: every U+FE0F that has more of the text
// after it is left out (the font shows the emoji in colour without it); a last one stays.
QString forEmojiFont(const QString &text);

// A text cut into runs of other text and emoji, in order, together giving the text back; every
// emoji is a run of its own. An emoji is a pictograph of the supplementary planes, a character that
// shows as an emoji by default (✅, ☕, ⭐), or any character asked to show as one (followed by U+FE0F,
// or a keycap), with its skin tone, tags and what U+200D joins to it. A text font may hold some of
// these characters (Inter draws ❤ in black), and a colour glyph costs far more to lay out than a
// picture, so a body shows each emoji as a picture of the colour emoji font's drawing.
struct Run {
    QString text;
    bool emoji = false;
    bool operator==(const Run &other) const { return text == other.text && emoji == other.emoji; }
};
QList<Run> splitRuns(const QString &text);

inline constexpr QLatin1StringView kEmojiFontFamily{"Noto Color Emoji"};

} // namespace vintorra::emojitext
