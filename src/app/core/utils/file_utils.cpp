/*
 * Renders byte counts and durations as short labels. The unit is picked from the raw byte count
 * before any rounding, and the progress text joins two separately formatted sizes, so its halves
 * may carry different units.
 */
#include "core/utils/file_utils.h"

#include <cmath>

namespace vintorra {

namespace {
constexpr double kKb = 1024.0;
constexpr double kMb = 1024.0 * 1024.0;
constexpr double kGb = 1024.0 * 1024.0 * 1024.0;

QString oneDecimal(double value) { return QString::number(value, 'f', 1); }
QString whole(double value) { return QString::number(static_cast<qint64>(std::round(value))); }
} // namespace

QString FileUtils::formatFileSize(qint64 bytes) {
    // A negative count also takes this branch and is printed as it stands, with its sign.
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024) return oneDecimal(bytes / kKb) + QStringLiteral(" KB");
    if (bytes < 1024LL * 1024 * 1024) return oneDecimal(bytes / kMb) + QStringLiteral(" MB");
    return oneDecimal(bytes / kGb) + QStringLiteral(" GB");
}

QString FileUtils::formatFileSizeRu(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" Б");
    // 1,536 bytes is 1.5 KB, and std::round takes halves away from zero, giving "2 КБ".
    if (bytes < 1024 * 1024) return whole(bytes / kKb) + QStringLiteral(" КБ");
    return oneDecimal(bytes / kMb) + QStringLiteral(" МБ");
}

QString FileUtils::formatDownloadProgress(qint64 received, std::optional<qint64> total) {
    QString text = formatFileSizeRu(received);
    if (total) text += QStringLiteral(" / ") + formatFileSizeRu(*total);
    return text;
}

QString FileUtils::formatMediaDuration(std::chrono::milliseconds duration) {
    // The cast drops the fraction, so 4,999 ms counts as 4 seconds.
    const qint64 totalSeconds = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    const qint64 hours = totalSeconds / 3600;
    // For 3,723 seconds, 62 whole minutes leave 2 after the hour is taken out, giving "1:02:03".
    const QString minutes = QStringLiteral("%1").arg(totalSeconds / 60 % 60, 2, 10, QLatin1Char('0'));
    const QString seconds = QStringLiteral("%1").arg(totalSeconds % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0) return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, seconds);
    return minutes + QLatin1Char(':') + seconds;
}

} // namespace vintorra
