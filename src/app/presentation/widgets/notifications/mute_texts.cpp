/*
 * Builds the mute tooltips, Russian for the indicator and English for the bell, adding the
 * endTime() clock text only when the mute has an end.
 */
#include "presentation/widgets/notifications/mute_texts.h"

namespace vintorra::mutetexts {

QString endTime(const QDateTime &until) { return until.toLocalTime().toString(QStringLiteral("HH:mm")); }

QString indicatorTooltip(const std::optional<QDateTime> &until) {
    return until ? QStringLiteral("Уведомления отключены до ") + endTime(*until) : QStringLiteral("Уведомления отключены");
}

QString bellTooltip(const std::optional<QDateTime> &until) {
    return until ? QStringLiteral("Unmute (until ") + endTime(*until) + QLatin1Char(')') : QStringLiteral("Unmute");
}

} // namespace vintorra::mutetexts
