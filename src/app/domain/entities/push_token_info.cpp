/*
 * Prints a push registration with its token shortened: 12 characters come out as the first 10 and
 * "...".
 */
#include "domain/entities/push_token_info.h"

namespace vintorra {

QString PushTokenInfo::toString() const {
    const QString shown = token.size() > 10 ? token.left(10) + QStringLiteral("...") : token;
    return QStringLiteral("PushTokenInfo(platform: %1, transport: %2, token: %3)").arg(platform, transport, shown);
}

} // namespace vintorra
