/*
 * Answers real HTTP requests on a loopback port from a table of routes the test fills in.
 * handleRequest records a request, looks for a route under its method and path, then under "*" and
 * the path, and either answers at once or parks the socket until release. respond writes the
 * status line, headers and body straight to the socket, which is what lets an answer announce
 * another length or break off midway. Routes have to be in place before the client asks, since an
 * unknown path gets its 404 immediately.
 */
#include "fake_http_server.h"

#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QTcpSocket>

#include <algorithm>
#include <memory>

namespace vintorra::testing {

namespace {

QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "UNKNOWN";
    }
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

QByteArray FakeHttpServer::Request::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

FakeHttpServer::FakeHttpServer(QObject *parent) : QAbstractHttpServer(parent) {
    // Port 0 makes the system pick a free port, so several servers can run side by side; listen
    // returns 0 when it fails.
    m_port = listen(QHostAddress::LocalHost, 0);
    if (m_port == 0) qFatal("FakeHttpServer: cannot listen on loopback");
}

QUrl FakeHttpServer::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

QUrl FakeHttpServer::url(const QString &path) const {
    QUrl u = baseUrl();
    // setPath would encode a '?' as part of the path, so the query is split off first: "/a?x=1"
    // gives path "/a" and query "x=1".
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    u.setPath(q < 0 ? path : path.left(q));
    if (q >= 0) u.setQuery(path.mid(q + 1));
    return u;
}

QString FakeHttpServer::keyOf(const QByteArray &method, const QString &path) {
    return QString::fromLatin1(method) + QLatin1Char(' ') + path;
}

// Replaces an earlier route with the same key and clears its hold, so hold has to come after
// route.
void FakeHttpServer::route(const QByteArray &method, const QString &path, Response response) {
    m_routes.insert(keyOf(method, path), Route{std::move(response), false});
}

void FakeHttpServer::routeJson(const QByteArray &method, const QString &path, const QByteArray &json, int status) {
    route(method, path, Response{status, {{"Content-Type", "application/json"}}, json, true});
}

// Without a route for the key this creates one with the default Response, a 200 with an empty
// body.
void FakeHttpServer::hold(const QByteArray &method, const QString &path) { m_routes[keyOf(method, path)].held = true; }

// The key must be the one the route was found under: requests caught by a "*" route are released
// with "*".
int FakeHttpServer::release(const QByteArray &method, const QString &path, int count) {
    const QString key = keyOf(method, path);
    int answered = 0;
    for (auto it = m_held.begin(); it != m_held.end() && (count < 0 || answered < count);) {
        if (it->key != key) {
            ++it;
            continue;
        }
        // The socket is null once the client's connection is gone; such an entry is dropped
        // unanswered but still counted. The response is read only now, so a route() call made
        // during the wait changes the answer.
        if (it->socket) respond(it->socket, m_routes.value(key).response);
        it = m_held.erase(it);
        ++answered;
    }
    // Only a release of all lifts the hold; after a release by count, new requests are still held.
    if (auto route = m_routes.find(key); route != m_routes.end() && count < 0) route->held = false;
    return answered;
}

QList<FakeHttpServer::Request> FakeHttpServer::requestsTo(const QString &path) const {
    QList<Request> out;
    for (const auto &r : m_requests)
        if (r.path == path) out.append(r);
    return out;
}

bool FakeHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    Request recorded{methodName(request.method()), request.url().path(), request.query(), request.headers(),
                     request.body()};
    // Recorded before routing, so held requests and those answered with 404 are listed too.
    m_requests.append(recorded);

    auto it = m_routes.constFind(keyOf(recorded.method, recorded.path));
    if (it == m_routes.constEnd()) it = m_routes.constFind(keyOf("*", recorded.path));
    if (it == m_routes.constEnd()) {
        respond(socket, Response{404, {}, {}, true});
        return true;
    }
    if (it->held) {
        m_held.append(Held{it.key(), socket});
        return true;
    }
    respond(socket, it->response);
    return true;
}

void FakeHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket) {
    respond(socket, Response{404, {}, {}, true});
}

void FakeHttpServer::respond(QTcpSocket *socket, const Response &response) {
    const qint64 size = response.streamedBytes > 0 ? response.streamedBytes : response.body.size();
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &[key, value] : response.headers) out += key + ": " + value + "\r\n";
    // The size is that of the whole body even when sendOnly cuts it: 10 bytes with sendOnly 4
    // announce 10 and send 4.
    if (response.contentLength) out += "Content-Length: " + QByteArray::number(response.declaredLength.value_or(size)) + "\r\n";
    else out += "Connection: close\r\n";
    out += "\r\n";
    if (response.streamedBytes > 0) {
        socket->write(out);
        streamBody(socket, response.streamedBytes, response.contentLength);
        return;
    }
    out += response.sendOnly ? response.body.left(*response.sendOnly) : response.body;
    socket->write(out);
    if (response.sendOnly) {
        switch (response.then) {
        case Then::close: socket->disconnectFromHost(); break;
        case Then::reset:
            // abort discards what is still buffered, so the partial answer is pushed out first.
            socket->flush();
            socket->abort();
            break;
        case Then::stall: break;
        }
        return;
    }
    // Without a length the end of the body is the end of the connection.
    if (!response.contentLength) socket->disconnectFromHost();
}

void FakeHttpServer::streamBody(QTcpSocket *socket, qint64 total, bool hasLength) {
    static constexpr qint64 kSlice = 64 * 1024;
    auto sent = std::make_shared<qint64>(0);
    const QByteArray slice(kSlice, 'x');
    // Another slice whenever the socket has taken the last ones: never more than a few in memory.
    auto more = [socket, sent, total, slice, hasLength] {
        // Pauses once 256 KiB are waiting in the socket. A total of 100000 goes out as slices of
        // 65536 and 34464 bytes.
        while (*sent < total && socket->bytesToWrite() < 4 * kSlice) {
            const qint64 n = std::min(kSlice, total - *sent);
            socket->write(slice.constData(), n);
            *sent += n;
        }
        if (*sent >= total && !hasLength) socket->disconnectFromHost();
    };
    // The socket is also the context object, so the lambda is never called after the socket is
    // destroyed.
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

} // namespace vintorra::testing
