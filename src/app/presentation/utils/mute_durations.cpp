/*
 * Builds the fixed list of mute choices in display order, each label paired with its length in
 * seconds, for example 4 hours as 4 * 3600 = 14400.
 */
#include "presentation/utils/mute_durations.h"

#include <QVariantMap>

#include <utility>

namespace vintorra::mutedurations {

QVariantList options() {
    const std::pair<const char *, qint64> durations[] = {
        {"15 минут", 900}, {"1 час", 3600}, {"4 часа", 14400}, {"8 часов", 28800}, {"24 часа", 86400}, {"Пока не включу обратно", 0},
    };
    QVariantList out;
    for (const auto &[label, seconds] : durations)
        out.append(QVariantMap{{"label", QString::fromUtf8(label)}, {"seconds", seconds}});
    return out;
}

} // namespace vintorra::mutedurations
