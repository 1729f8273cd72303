#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrlQuery>

#include <functional>

class QTcpSocket;

namespace vintorra::devservice {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;
    QString path;  // decoded, without the query
    QUrlQuery query;
    HttpHeaders headers;
    QByteArray body;
    // First value of a header, compared without regard to case; empty when absent.
    QByteArray header(const QByteArray &name) const;
};

struct HttpResponse {
    int status = 200;
    HttpHeaders headers;
    QByteArray body;

    static HttpResponse json(const QJsonObject &object, int status = 200);
    static HttpResponse bytes(const QByteArray &body, const QByteArray &contentType);
    // A status with a short plain-text reason as its body.
    static HttpResponse error(int status, const QByteArray &reason);
    // A "Connection: close" header ends the connection after this response.
    bool wantsClose() const;
};

// The plain HTTP side of the devservice, on the same port as the WebSocket endpoint: the host hands
// over every connection that is not an accepted upgrade. HTTP/1.1 with keep-alive; bodies by
// Content-Length only (what Qt's network access sends for PUT of a buffer or a file).
class HttpRouter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    // Bodies beyond this are refused with 413 before they are read.
    static constexpr qsizetype kMaxBodyBytes = 64 * 1024 * 1024;

    explicit HttpRouter(QObject *parent = nullptr);

    // `path` is matched exactly, or as a prefix when it ends with "/". The longest match wins;
    // another method on a known path answers 405.
    void route(const QByteArray &method, const QString &path, Handler handler);
    // Takes a connected socket whose first request is still unread.
    void take(QTcpSocket *socket);

    HttpResponse answer(const HttpRequest &request) const;

private:
    struct Route {
        QByteArray method;
        QString path;
        Handler handler;
    };
    void onReadable(QTcpSocket *socket);
    static void write(QTcpSocket *socket, const HttpResponse &response, bool close);

    QList<Route> m_routes;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace vintorra::devservice
