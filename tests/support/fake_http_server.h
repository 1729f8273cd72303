#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

class QTcpSocket;

namespace vintorra::testing {

// Plain-HTTP stand-in on loopback for the HTTPS side (pre-signed PUT/GET, the update feed, the
// invite preview, interactive bot actions). Routes answer with a status, headers and a body, with or
// without Content-Length (without it the body ends when the connection closes); a held route keeps
// its requests open until the test releases them. An answer can also break the way a bad network or
// a hostile storage does: announce another length, stop midway and close, reset or stall, or stream
// a body far larger than it holds. Every request is recorded with its headers and bytes.
class FakeHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // What follows the part of the body that is sent (`sendOnly`).
    enum class Then { close, reset, stall };

    struct Response {
        int status = 200;
        Headers headers;
        QByteArray body;
        bool contentLength = true;
        // The Content-Length announced in place of the body's own size.
        std::optional<qint64> declaredLength = std::nullopt;
        // Only this many bytes of the body go out, then the connection is closed, reset or left
        // open with nothing more (a stall).
        std::optional<qint64> sendOnly = std::nullopt;
        Then then = Then::close;
        // A body of this many bytes ("x"), made up as the socket takes it, for answers too large to
        // hold; it stops when the other side goes away.
        qint64 streamedBytes = 0;
    };

    struct Request {
        QByteArray method;
        QString path;
        QUrlQuery query;
        Headers headers;
        QByteArray body;
        // First value of a header, compared without regard to case; empty when absent.
        QByteArray header(const QByteArray &name) const;
    };

    explicit FakeHttpServer(QObject *parent = nullptr);

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QUrl baseUrl() const;
    QUrl url(const QString &path) const;

    // `method` "GET", "PUT", …, or "*" for any. A path without a route answers 404.
    void route(const QByteArray &method, const QString &path, Response response);
    void routeJson(const QByteArray &method, const QString &path, const QByteArray &json, int status = 200);
    // Requests of this route stay open until release.
    void hold(const QByteArray &method, const QString &path);
    // Answers up to `count` held requests (all when negative); returns how many.
    int release(const QByteArray &method, const QString &path, int count = -1);
    int heldCount() const { return static_cast<int>(m_held.size()); }

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requestsTo(const QString &path) const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        Response response;
        bool held = false;
    };
    struct Held {
        QString key;
        QPointer<QTcpSocket> socket;
    };
    static QString keyOf(const QByteArray &method, const QString &path);
    static void respond(QTcpSocket *socket, const Response &response);
    static void streamBody(QTcpSocket *socket, qint64 total, bool hasLength);

    quint16 m_port = 0;
    QHash<QString, Route> m_routes;
    QList<Held> m_held;
    QList<Request> m_requests;
};

} // namespace vintorra::testing
