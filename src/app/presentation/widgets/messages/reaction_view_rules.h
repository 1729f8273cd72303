#pragma once

#include "domain/entities/message_parts.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>

#include <optional>

namespace vintorra::reactionviews {

// How many grey placeholder chips stand in for reactions that are counted but not loaded yet:
// none once summaries are there or nobody reacted, else one per reaction up to three.
int skeletonCount(qsizetype summaryCount, qint64 reactionCount);

// A chip's tooltip: the reaction itself when nobody is known; else the names of the first five
// users, and " +n more" for the reactions beyond the names shown.
QString chipTooltip(const ReactionSummary &summary);

// What the quick bar offers: its emoji and the key it reports.
struct QuickReaction {
    QString emoji;
    QString key;
    bool operator==(const QuickReaction &other) const { return emoji == other.emoji && key == other.key; }
};

// The space's active presets in their order, or the built-in eight when the space has none
// (not loaded, or an empty list). A space whose presets are all switched off offers none.
QList<QuickReaction> quickReactions(const std::optional<QList<ReactionPreset>> &presets);

inline constexpr double kQuickBarHeight = 44;
inline constexpr double kQuickBarMargin = 8;

// Where the quick bar floats for an anchor point (the bottom centre of what opened it), in the
// coordinates of the screen area it must stay in: centred on the anchor and 8 pixels above it,
// kept 8 pixels inside the sides, and under the anchor when there is no room above.
struct QuickBarPlacement {
    QRectF rect;
    bool below = false;
};
double quickBarWidth(qsizetype itemCount);
QuickBarPlacement placeQuickBar(QPointF anchor, QSizeF screen, qsizetype itemCount);

// The bar's entries as the view draws them: {emoji, key, selected}, selected when the user's own
// reaction with that key is on the message.
QVariantList quickBarEntries(const QList<QuickReaction> &reactions, const QList<ReactionSummary> &onMessage);

// The details sheet's note for a reaction whose people are not known: "1 reaction", "2 reactions".
QString countOnlyText(qint64 count);

} // namespace vintorra::reactionviews
