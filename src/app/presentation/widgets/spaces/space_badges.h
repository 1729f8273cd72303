#pragma once

#include "domain/entities/space_activity_summary.h"

#include <QColor>
#include <QString>

#include <optional>

namespace vintorra {

// The activity badges of one space row in the space selector.
struct SpaceBadges {
    bool showRow = false;  // some count or voice activity is above zero
    bool voiceVisible = false;
    QString voiceText;
    bool countVisible = false;
    QString countText;
    QColor countColor;
    double countOpacity = 1.0;

    static SpaceBadges of(const std::optional<SpaceActivitySummary> &summary, bool muted);
    // A count as a badge shows it: up to 99 as is, from 100 on "99+".
    static QString countLabel(qint64 count);
    // The closed selector's counter of mentions in other spaces: nothing below 1.
    static QString otherMentionsLabel(qint64 count) { return count < 1 ? QString() : countLabel(count); }

    bool operator==(const SpaceBadges &other) const = default;
};

} // namespace vintorra
