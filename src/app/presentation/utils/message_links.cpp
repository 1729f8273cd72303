/*
 * Parses an address with QUrl and accepts it by scheme, with opening allowing mail addresses on
 * top of the web ones that fetching accepts.
 */
#include "presentation/utils/message_links.h"

namespace vintorra::messagelinks {

namespace {

bool isWebUrl(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    // The host check turns away text such as "https:", which has a web scheme but names no server.
    return (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https")) && !url.host().isEmpty();
}

} // namespace

QUrl openableLink(const QString &target) {
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty()) return {};
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid()) return {};
    if (isWebUrl(url)) return url;
    if (url.scheme().toLower() == QLatin1StringView("mailto") && !url.path().isEmpty()) return url;
    return {};
}

bool isFetchableMediaUrl(const QString &address) {
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    return url.isValid() && isWebUrl(url);
}

} // namespace vintorra::messagelinks
