/*
 * Reads HTTP requests from sockets handed to it and answers them from a table of routes. Incoming
 * bytes collect in one buffer per socket; each time a whole request is there, it is cut out,
 * parsed, passed to the best matching handler and its response written before the next is looked
 * at. A socket's buffer entry doubles as the mark that it is still served: removing it makes the
 * router ignore further input. Errors in the framing close the connection, since the start of the
 * next request can no longer be trusted.
 */
#include "http_router.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrl>

namespace vintorra::devservice {

namespace {

// Applies only while the end of the head has not been found.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 410: return "Gone";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// "/files/" takes "/files/" and "/files/a", but not "/files"; without the final slash only the
// same path matches.
bool matches(const QString &routePath, const QString &path) {
    return routePath.endsWith(QLatin1Char('/')) ? path.startsWith(routePath) : path == routePath;
}

} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

HttpResponse HttpResponse::json(const QJsonObject &object, int status) {
    return HttpResponse{status, {{"Content-Type", "application/json"}}, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

HttpResponse HttpResponse::bytes(const QByteArray &body, const QByteArray &contentType) {
    return HttpResponse{200, {{"Content-Type", contentType}}, body};
}

HttpResponse HttpResponse::error(int status, const QByteArray &reason) {
    return HttpResponse{status, {{"Content-Type", "text/plain; charset=utf-8"}}, reason + '\n'};
}

// Only the plain value "close" counts, in either case; a list of several options does not.
bool HttpResponse::wantsClose() const {
    for (const auto &[key, value] : headers)
        if (key.compare("Connection", Qt::CaseInsensitive) == 0 && value.compare("close", Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

HttpRouter::HttpRouter(QObject *parent) : QObject(parent) {}

void HttpRouter::route(const QByteArray &method, const QString &path, Handler handler) {
    m_routes.append(Route{method, path, std::move(handler)});
}

// Looks at every route, so the order of registration matters only between equally long paths,
// where the first stays. With "/a/" and "/a/b", a request for "/a/b" goes to the second. A HEAD
// request may use a GET route.
HttpResponse HttpRouter::answer(const HttpRequest &request) const {
    const Route *best = nullptr;
    bool pathKnown = false;
    for (const auto &route : m_routes) {
        if (!matches(route.path, request.path)) continue;
        pathKnown = true;
        const bool methodMatches = route.method == request.method || (route.method == "GET" && request.method == "HEAD");
        if (methodMatches && (!best || route.path.size() > best->path.size())) best = &route;
    }
    if (!best) return pathKnown ? HttpResponse::error(405, "method not allowed") : HttpResponse::error(404, "not found");
    HttpResponse response = best->handler(request);
    if (request.method == "HEAD") {
        // The length is noted before the body is dropped; otherwise write() would announce 0
        // bytes.
        response.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray::number(response.body.size())));
        response.body.clear();
    }
    return response;
}

// The entry must exist before the first read, as onReadable() ignores unknown sockets. Both
// disconnected and destroyed remove it, so no pointer to a deleted socket stays behind as a key.
// Nothing here deletes the socket.
void HttpRouter::take(QTcpSocket *socket) {
    m_buffers.insert(socket, {});
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] { m_buffers.remove(socket); });
    QObject::connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
    // Bytes that came before the connection above was made raise no new readyRead.
    if (socket->bytesAvailable() > 0) onReadable(socket);
}

void HttpRouter::onReadable(QTcpSocket *socket) {
    auto buffer = m_buffers.find(socket);
    if (buffer == m_buffers.end()) return;
    buffer->append(socket->readAll());

    // Several requests may sit in one read (pipelining); answer them in order.
    while (true) {
        const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (buffer->size() > kMaxHeadBytes) {
                write(socket, HttpResponse::error(400, "request head too large"), true);
                m_buffers.remove(socket);
            }
            return;
        }
        const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
            write(socket, HttpResponse::error(400, "malformed request line"), true);
            m_buffers.remove(socket);
            return;
        }
        HttpRequest request;
        request.method = requestLine.at(0);
        const QUrl target(QString::fromUtf8(requestLine.at(1)));
        request.path = target.path(QUrl::FullyDecoded);
        request.query = QUrlQuery(target);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon <= 0) continue;
            // Repeated headers are all kept in the order sent, and header() returns the first.
            request.headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
        }
        // Without a declared length the end of the body is unknown, and its bytes would be read as
        // the next request, so the connection is closed.
        if (!request.header("Transfer-Encoding").isEmpty()) {
            write(socket, HttpResponse::error(411, "a Content-Length is required"), true);
            m_buffers.remove(socket);
            return;
        }
        bool lengthOk = true;
        const QByteArray lengthText = request.header("Content-Length");
        const qsizetype length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&lengthOk);
        if (!lengthOk || length < 0) {
            write(socket, HttpResponse::error(400, "bad Content-Length"), true);
            m_buffers.remove(socket);
            return;
        }
        // Decided from the head alone. The body is not skipped, so the connection cannot be used
        // again.
        if (length > kMaxBodyBytes) {
            write(socket, HttpResponse::error(413, "body too large"), true);
            m_buffers.remove(socket);
            return;
        }
        // Nothing has been removed yet, so the head is parsed again when more bytes come. With the
        // blank line at 100 and a length of 50, the request is whole at 154 bytes.
        if (buffer->size() < headEnd + 4 + length) return;  // the rest of the body is still coming
        request.body = buffer->mid(headEnd + 4, length);
        // Removes exactly this request; what remains is the start of the next one.
        buffer->remove(0, headEnd + 4 + length);

        const HttpResponse response = answer(request);
        const bool close = request.header("Connection").compare("close", Qt::CaseInsensitive) == 0 ||
                           response.wantsClose();
        write(socket, response, close);
        if (close) {
            // Requests already sent behind this one are dropped unanswered.
            m_buffers.remove(socket);
            return;
        }
    }
}

// A handler's own Connection header is left out because `close` alone decides, so the header sent
// and what happens to the socket agree. Content-Length is added unless the response brings one,
// since a client on a kept connection needs it to find the end of the body.
void HttpRouter::write(QTcpSocket *socket, const HttpResponse &response, bool close) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    bool hasLength = false;
    for (const auto &[key, value] : response.headers) {
        if (key.compare("Connection", Qt::CaseInsensitive) == 0) continue;
        out += key + ": " + value + "\r\n";
        hasLength = hasLength || key.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!hasLength) out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (close) out += "Connection: close\r\n";
    out += "\r\n" + response.body;
    socket->write(out);
    // Qt closes only after the queued response has been written.
    if (close) socket->disconnectFromHost();
}

} // namespace vintorra::devservice
