#pragma once

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QList>
#include <QString>

#include <functional>

namespace vintorra::devservice {

// The HTTP side of the devservice (pre-signed uploads and downloads, avatars, the update feed), on
// the port of the WebSocket endpoint: QtHttpServer reads the requests, these routes answer them.
class HttpRoutes {
public:
    using Method = QHttpServerRequest::Method;
    using Handler = std::function<QHttpServerResponse(const QHttpServerRequest &)>;

    // `path` is matched exactly, or as a prefix when it ends with "/". The longest match wins;
    // another method on a known path answers 405, an unknown path 404.
    void route(Method method, const QString &path, Handler handler);
    QHttpServerResponse answer(const QHttpServerRequest &request) const;

private:
    struct Route {
        Method method;
        QString path;
        Handler handler;
    };
    QList<Route> m_routes;
};

// A status with a short plain-text reason as its body.
QHttpServerResponse httpError(QHttpServerResponse::StatusCode status, const QByteArray &reason);
// Bytes of a content type, status 200.
QHttpServerResponse httpBytes(const QByteArray &body, const QByteArray &contentType);
// The first value of a request header, compared without regard to case; empty when absent.
QByteArray headerOf(const QHttpServerRequest &request, const QByteArray &name);

} // namespace vintorra::devservice
