#pragma once

#include <QString>

namespace vintorra::composerlimits {

// The longest message, in UTF-16 code units of its trimmed Markdown.
inline constexpr int kMaxLength = 4000;
// The counter shows above this length.
inline constexpr int kCounterThreshold = 3800;

enum class CounterTone { muted, warning, over };

struct Counter {
    bool visible = false;
    int count = 0;
    CounterTone tone = CounterTone::muted;
    bool overLimit = false;
    bool operator==(const Counter &) const = default;
};

// What is measured: the Markdown without surrounding white space (markers count).
inline int measuredLength(const QString &markdown) { return int(markdown.trimmed().size()); }

// Amber when fewer than 100 remain, red above the limit.
inline Counter counterFor(int length) {
    Counter c;
    c.count = length;
    c.visible = length > kCounterThreshold;
    c.overLimit = length > kMaxLength;
    const int remaining = kMaxLength - length;
    c.tone = remaining < 0 ? CounterTone::over : remaining < 100 ? CounterTone::warning : CounterTone::muted;
    return c;
}

// The refusal shown for a message that is too long.
inline QString tooLongText(int length) {
    return QStringLiteral("Сообщение слишком длинное (%1/%2 символов)").arg(length).arg(kMaxLength);
}

} // namespace vintorra::composerlimits
