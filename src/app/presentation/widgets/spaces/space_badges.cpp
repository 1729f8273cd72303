/*
 * Turns a space's activity summary into the badges of its row: one for voice with the number of
 * participants, and one for the count, coloured by mentions first, then attention, then plain
 * unread. Without a summary or any activity the default struct comes back, with nothing visible.
 */
#include "presentation/widgets/spaces/space_badges.h"

namespace vintorra {

QString SpaceBadges::countLabel(qint64 count) { return count > 99 ? QStringLiteral("99+") : QString::number(count); }

SpaceBadges SpaceBadges::of(const std::optional<SpaceActivitySummary> &summary, bool muted) {
    SpaceBadges badges;
    if (!summary) return badges;
    badges.showRow = summary->unreadCount > 0 || summary->mentionCount > 0 || summary->attentionCount > 0 ||
                     summary->activeVoiceChannels > 0;
    if (!badges.showRow) return badges;
    if (summary->activeVoiceChannels > 0) {
        badges.voiceVisible = true;
        badges.voiceText = QString::number(summary->activeVoiceParticipants);
    }
    // Mentions choose the colour but are not added: 3 unread, 1 attention and 2 mentions show "4"
    // in the mention colour.
    const qint64 count = summary->unreadCount + summary->attentionCount;
    if (count > 0) {
        badges.countVisible = true;
        badges.countText = countLabel(count);
        if (summary->mentionCount >= 1)
            badges.countColor = QColor(0x58, 0x65, 0xF2);
        else if (summary->attentionCount >= 1)
            badges.countColor = QColor(0xFA, 0xA6, 0x1A);
        else
            badges.countColor = QColor(0x3A, 0xB8, 0xA0);
        // Muting only dims the count; the number and the voice badge stay.
        badges.countOpacity = muted ? 0.4 : 1.0;
    }
    return badges;
}

} // namespace vintorra
