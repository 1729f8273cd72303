#include "presentation/utils/conversation_panel_rules.h"

#include <QStringList>

namespace vintorra::conversationpanel {

QString countText(qint64 count) {
    if (count < 1) return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

namespace {

// `shown`: the raw counts give the row something to show (a suppressed mention still does).
Badge badgeFor(bool shown, qint64 mentions, qint64 replies, qint64 unread, const RowState &state) {
    Badge badge;
    if (state.levelNothing || state.selected || !shown) return badge;
    badge.visible = true;
    badge.colour = mentions > 0 ? kMentionColour : replies > 0 ? kReplyColour : kUnreadColour;
    // The mentions are not added to the number, but a row with nothing else to count (a mention
    // already read up to, or a suppressed one) never reads "0": it shows its mentions, or no number.
    badge.text = countText(replies + unread > 0 ? replies + unread : mentions);
    QStringList parts;
    if (mentions > 0) parts << QString::number(mentions) + QStringLiteral(" упоминаний");
    if (replies > 0) parts << QString::number(replies) + QStringLiteral(" ответов и реакций");
    if (unread > 0) parts << QString::number(unread) + QStringLiteral(" непрочитанных");
    badge.tooltip = parts.join(QStringLiteral(", "));
    badge.opacity = state.muted ? kMutedOpacity : 1.0;
    return badge;
}

} // namespace

Badge chatBadge(const BadgeCounts &counts, const RowState &state) {
    const bool shown = counts.mentions > 0 || counts.replies > 0 || counts.reactions > 0 || counts.unread > 0;
    const qint64 mentions = state.muted && state.mentionsSuppressed ? 0 : counts.mentions;
    return badgeFor(shown, mentions, counts.replies + counts.reactions, counts.unread, state);
}

Badge directBadge(const BadgeCounts &counts, const RowState &state) {
    const bool shown = counts.replies > 0 || counts.reactions > 0 || counts.unread > 0;
    return badgeFor(shown, 0, counts.replies + counts.reactions, counts.unread, state);
}

QString searchBadgeText(qint64 hits, bool levelNothing) {
    if (levelNothing || hits < 1) return {};
    return QStringLiteral("S ") + countText(hits);
}

Highlight highlight(const QString &name, const QString &query) {
    const QString needle = query.trimmed();
    if (needle.isEmpty()) return {};
    const qsizetype at = name.indexOf(needle, 0, Qt::CaseInsensitive);
    if (at < 0) return {};
    return {at, needle.size()};
}

} // namespace vintorra::conversationpanel
