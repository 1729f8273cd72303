#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vintorra::mutetexts {

// "HH:mm" in local time, without a date even for another day.
QString endTime(const QDateTime &until);
// "Уведомления отключены" or "Уведомления отключены до 09:05".
QString indicatorTooltip(const std::optional<QDateTime> &until);
// "Unmute" or "Unmute (until 09:05)".
QString bellTooltip(const std::optional<QDateTime> &until);

} // namespace vintorra::mutetexts
