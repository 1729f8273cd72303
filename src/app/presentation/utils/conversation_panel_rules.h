#pragma once

#include <QString>

namespace vintorra {

// What a row of the conversations panel shows beside its name: the combined badge, the search
// badge, the unread-thread pill and the highlighted stretch of the name. Pure rules, so the row
// views only place what these answer.
namespace conversationpanel {

inline constexpr auto kMentionColour = "#5865F2";
inline constexpr auto kReplyColour = "#FAA61A";
inline constexpr auto kUnreadColour = "#3AB8A0";
inline constexpr double kMutedOpacity = 0.4;

// Counters in lists: the number up to 99, "99+" from 100 on; nothing below 1.
QString countText(qint64 count);

struct BadgeCounts {
    qint64 mentions = 0;
    qint64 replies = 0;
    qint64 reactions = 0;
    qint64 unread = 0;
};

struct RowState {
    bool selected = false;
    bool muted = false;
    bool mentionsSuppressed = false;
    // The conversation's notification level is "nothing": no badge at all (no level known is not).
    bool levelNothing = false;
};

struct Badge {
    bool visible = false;
    QString colour;
    QString text;
    QString tooltip;
    double opacity = 1.0;
    bool operator==(const Badge &) const = default;
};

// A chat or channel: mentions (unless muted with mentions suppressed) make it blue, else replies
// and reactions orange, else unread green; the number is replies + reactions + unread (mentions
// are counted among the unread already); hidden on the selected row.
Badge chatBadge(const BadgeCounts &counts, const RowState &state);
// A direct chat: the same without mentions.
Badge directBadge(const BadgeCounts &counts, const RowState &state);

// "S 12" for search hits; empty when there are none or the level is "nothing".
QString searchBadgeText(qint64 hits, bool levelNothing = false);

// The first stretch of `name` that the trimmed query matches, ignoring case; start -1 when none.
struct Highlight {
    qsizetype start = -1;
    qsizetype length = 0;
    bool operator==(const Highlight &) const = default;
};
Highlight highlight(const QString &name, const QString &query);

} // namespace conversationpanel

} // namespace vintorra
