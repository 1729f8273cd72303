/*
 * Turns session data into short display strings: an age chosen by elapsed seconds, a joined
 * subtitle and an icon name.
 */
#include "presentation/utils/session_texts.h"

#include <QStringList>

namespace vintorra {

QString SessionTexts::lastUsed(const QDateTime &lastUsedAt, const QDateTime &now) {
    const qint64 seconds = lastUsedAt.secsTo(now);
    // A lastUsedAt later than now gives a negative count and lands here too.
    if (seconds < 60) return QStringLiteral("Только что");
    // Integer division rounds down, so 3599 seconds reads as 59 minutes.
    if (seconds < 3600) return QStringLiteral("%1 мин. назад").arg(seconds / 60);
    if (seconds < 24 * 3600) return QStringLiteral("%1 ч. назад").arg(seconds / 3600);
    // Goes by elapsed time, not the calendar: 24 up to 48 hours, so the next branch starts at 2
    // days.
    if (seconds < 2 * 24 * 3600) return QStringLiteral("Вчера");
    if (seconds < 7 * 24 * 3600) return QStringLiteral("%1 дн. назад").arg(seconds / (24 * 3600));
    return lastUsedAt.date().toString(QStringLiteral("dd.MM.yyyy"));
}

QString SessionTexts::subtitle(const Session &session) {
    QStringList parts;
    if (!session.location.isEmpty()) parts.append(session.location);
    if (!session.ipAddress.isEmpty()) parts.append(session.ipAddress);
    return parts.join(QStringLiteral(" • "));
}

QString SessionTexts::deviceIcon(const QString &deviceType) {
    if (deviceType == QLatin1String("mobile")) return QStringLiteral("phone");
    if (deviceType == QLatin1String("tablet")) return QStringLiteral("tablet");
    if (deviceType == QLatin1String("desktop")) return QStringLiteral("computer");
    return QStringLiteral("devices");
}

} // namespace vintorra
