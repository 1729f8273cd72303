/*
 * Turns connection kinds into fixed lowercase names, one kind at a time or as a joined list.
 */
#include "platform/connectivity_monitor.h"

#include <QStringList>

namespace vintorra {

QString toString(ConnectionKind kind) {
    switch (kind) {
    case ConnectionKind::none: return QStringLiteral("none");
    case ConnectionKind::wifi: return QStringLiteral("wifi");
    case ConnectionKind::ethernet: return QStringLiteral("ethernet");
    case ConnectionKind::mobile: return QStringLiteral("mobile");
    case ConnectionKind::bluetooth: return QStringLiteral("bluetooth");
    case ConnectionKind::vpn: return QStringLiteral("vpn");
    case ConnectionKind::other: return QStringLiteral("other");
    }
    // Reached when the value matches no enumerator, for instance after a cast from an integer.
    return QStringLiteral("other");
}

// Order and duplicates are kept: {vpn, wifi, vpn} gives "vpn, wifi, vpn".
QString toString(const QList<ConnectionKind> &kinds) {
    if (kinds.isEmpty()) return QStringLiteral("none");
    QStringList names;
    for (const auto kind : kinds) names << toString(kind);
    return names.join(QStringLiteral(", "));
}

} // namespace vintorra
