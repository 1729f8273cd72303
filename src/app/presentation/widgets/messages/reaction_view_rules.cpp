/*
 * Pure rules that turn a message's reactions and a space's presets into what the view draws:
 * placeholder counts, tooltip and count texts, the quick bar's choices and its place. The quick
 * bar takes its path through three of them: the presets become reactions, their number sets the
 * width and the rectangle, and the reactions are matched by key against those on the message.
 */
#include "presentation/widgets/messages/reaction_view_rules.h"

#include "presentation/utils/emoji_text.h"

#include <QStringList>
#include <QVariantMap>

namespace vintorra::reactionviews {

int skeletonCount(qsizetype summaryCount, qint64 reactionCount) {
    // The cap is applied before the cast, so a large count cannot overflow the int.
    if (summaryCount > 0 || reactionCount < 1) return 0;
    return static_cast<int>(std::min<qint64>(reactionCount, 3));
}

QString chipTooltip(const ReactionSummary &summary) {
    if (summary.users.isEmpty()) return summary.reactionValue;
    constexpr qsizetype kNamesShown = 5;
    QStringList names;
    for (qsizetype i = 0; i < summary.users.size() && i < kNamesShown; ++i) names.append(summary.users.at(i).username);
    QString text = names.join(QStringLiteral(", "));
    // Counted from the total, not from the listed users: a count of 12 with 7 users listed gives
    // five names and " +7 more".
    const qint64 more = summary.count - names.size();
    if (more >= 1) text += QStringLiteral(" +%1 more").arg(more);
    return text;
}

QList<QuickReaction> quickReactions(const std::optional<QList<ReactionPreset>> &presets) {
    QList<QuickReaction> out;
    const bool builtIn = !presets || presets->isEmpty();
    for (const ReactionPreset &preset : builtIn ? defaultReactions() : *presets)
        if (builtIn || preset.isActive) out.append(QuickReaction{preset.reactionValue, preset.reactionKey});
    return out;
}

double quickBarWidth(qsizetype itemCount) {
    // 32 per reaction, 16 of inner margins, 37 for the separator and the "+" button.
    return static_cast<double>(itemCount) * 32 + 16 + 37;
}

QuickBarPlacement placeQuickBar(QPointF anchor, QSizeF screen, qsizetype itemCount) {
    const double width = quickBarWidth(itemCount);
    double left = anchor.x() - width / 2;
    // Eight reactions make a bar 309 wide. On a screen of 800, an anchor at x 100 gives -54.5,
    // moved to 8; an anchor at x 750 gives 595.5, moved to 483.
    if (left < kQuickBarMargin) left = kQuickBarMargin;
    if (left + width > screen.width() - kQuickBarMargin) left = screen.width() - width - kQuickBarMargin;
    double top = anchor.y() - kQuickBarHeight - kQuickBarMargin;
    // The bar needs 44 + 8 above the anchor plus the 8 margin, so an anchor at y 60 still fits
    // with top 8, while y 59 flips the bar to top 67.
    const bool below = top < kQuickBarMargin;
    if (below) top = anchor.y() + kQuickBarMargin;
    return {QRectF(left, top, width, kQuickBarHeight), below};
}

QVariantList quickBarEntries(const QList<QuickReaction> &reactions, const QList<ReactionSummary> &onMessage) {
    QVariantList out;
    for (const QuickReaction &r : reactions) {
        bool selected = false;
        for (const ReactionSummary &s : onMessage)
            if (s.reactionKey == r.key && s.reactedByMe) selected = true;
        out.append(QVariantMap{{QStringLiteral("emoji"), emojitext::forEmojiFont(r.emoji)}, {QStringLiteral("key"), r.key},
                               {QStringLiteral("selected"), selected}});
    }
    return out;
}

QString countOnlyText(qint64 count) {
    return QStringLiteral("%1 reaction%2").arg(count).arg(count >= 2 ? QStringLiteral("s") : QString());
}

} // namespace vintorra::reactionviews
