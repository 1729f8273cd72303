/*
 * Picks one handler per request from a flat list of routes, by decoded path and method. Each
 * request scans the whole list, so the order of registration matters only between equally long
 * routes.
 */
#include "http_routes.h"

#include <QUrl>

namespace vintorra::devservice {

namespace {

bool matches(const QString &routePath, const QString &path) {
    // "/files/" takes "/files/a" but not "/files"; "/feed" takes nothing but itself.
    return routePath.endsWith(QLatin1Char('/')) ? path.startsWith(routePath) : path == routePath;
}

} // namespace

void HttpRoutes::route(Method method, const QString &path, Handler handler) {
    m_routes.append(Route{method, path, std::move(handler)});
}

QHttpServerResponse HttpRoutes::answer(const QHttpServerRequest &request) const {
    const QString path = request.url().path(QUrl::FullyDecoded);
    const Route *best = nullptr;
    bool pathKnown = false;
    for (const Route &route : m_routes) {
        if (!matches(route.path, path)) continue;
        // Set before the method is compared, so that a known path with the wrong method gives 405
        // and not 404.
        pathKnown = true;
        // Only routes of the request's method compete on length, so a longer path of another
        // method does not hide a shorter prefix. On a tie the route added first stays.
        if (route.method == request.method() && (!best || route.path.size() > best->path.size())) best = &route;
    }
    if (best) return best->handler(request);
    return pathKnown ? httpError(QHttpServerResponse::StatusCode::MethodNotAllowed, "method not allowed")
                     : httpError(QHttpServerResponse::StatusCode::NotFound, "not found");
}

QHttpServerResponse httpError(QHttpServerResponse::StatusCode status, const QByteArray &reason) {
    return QHttpServerResponse(QByteArrayLiteral("text/plain; charset=utf-8"), reason + '\n', status);
}

QHttpServerResponse httpBytes(const QByteArray &body, const QByteArray &contentType) {
    return QHttpServerResponse(contentType, body);
}

QByteArray headerOf(const QHttpServerRequest &request, const QByteArray &name) {
    for (const auto &[key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

} // namespace vintorra::devservice
