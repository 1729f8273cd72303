/*
 * Builds the production configurations from addresses the build must define, and derives the HTTP
 * base address and a printable summary from the service endpoint.
 */
#include "core/config/api_config.h"

#include "core/logging/api_logger.h"

#include <QRegularExpression>

#ifndef VINTORRA_WS_URL
#error "VINTORRA_WS_URL must be set by the build"
#endif
#ifndef VINTORRA_UPDATE_FEED_URL
#error "VINTORRA_UPDATE_FEED_URL must be set by the build"
#endif

namespace vintorra {

// Sets the endpoint and the logger; the remaining fields keep the defaults declared in the struct.
ApiConfig ApiConfig::production() {
    ApiConfig config;
    config.wsUrl = QStringLiteral(VINTORRA_WS_URL);
    // The compiled-in logger: errors only, no verbose blocks.
    config.logger = std::make_shared<ApiLogger>(LogLevel::error, false);
    return config;
}

QString ApiConfig::httpBaseUrl() const {
    QString url = wsUrl;
    if (int i = url.indexOf(QLatin1String("wss://")); i >= 0) url.replace(i, 6, QStringLiteral("https://"));
    if (int i = url.indexOf(QLatin1String("ws://")); i >= 0) url.replace(i, 5, QStringLiteral("http://"));
    if (url.endsWith(QLatin1String("/ws"))) url.chop(3);
    return url;
}

QString ApiConfig::toString() const {
    return QStringLiteral("ApiConfig(wsUrl: %1, isDevelopment: %2, connectTimeout: %3s, requestTimeout: %4s)")
        .arg(wsUrl, isDevelopment ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(wholeSeconds(connectTimeout))
        .arg(wholeSeconds(requestTimeout));
}

// The check interval stays at its default of 14400 s, which is four hours, and automatic checks
// stay on.
UpdateConfig UpdateConfig::production() {
    UpdateConfig config;
    config.feedUrl = QStringLiteral(VINTORRA_UPDATE_FEED_URL);
    return config;
}

} // namespace vintorra
