#pragma once

#include "core/utils/clock.h"
#include "core/utils/completer.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QIODevice;
class QTcpSocket;

namespace vintorra {

// One HTTP/1.1 PUT of a body read slice by slice from its source, written straight to the socket on
// this thread. QNetworkAccessManager hands an upload body to its network thread 16 KiB at a time, a
// round trip between the threads and a copy for each, which made a large file cost several times the
// wire's time and most of a core; here the socket is kept up to a megabyte ahead and nothing else
// moves. The request is what the manager would send for the same call: the address's path and query
// as given, Host, Content-Type and Content-Length, then the body. The outcome is the answer's status
// code once its head has arrived; a connection that fails or moves nothing for `stallTimeout` on the
// clock is a `NetworkException`, a body that cannot be read an `UnknownApiException`.
class StreamedPut final : public QObject {
public:
    using Progress = std::function<void(double)>;

    StreamedPut(QUrl url, QByteArray contentType, std::unique_ptr<QIODevice> body, qint64 size, qint64 slice,
                Progress progress, Clock &clock, Millis stallTimeout);
    ~StreamedPut() override;

    // Starts the transfer; the status code arrives through the completer.
    Completer<int> start();

    // The request line and headers sent before the body.
    static QByteArray requestHead(const QUrl &url, const QByteArray &contentType, qint64 size);

private:
    void onConnected();
    void pump();
    void onReadable();
    void onDropped();
    template <typename E>
    void failWith(E error);

    QUrl m_url;
    QByteArray m_contentType;
    std::unique_ptr<QIODevice> m_body;
    qint64 m_size;
    qint64 m_slice;
    Progress m_progress;
    Clock &m_clock;
    Millis m_stallTimeout;
    QTcpSocket *m_socket = nullptr;
    DeferredTimer m_watchdog;
    Completer<int> m_outcome;
    QByteArray m_buffer;
    QByteArray m_answer;
    qint64 m_sent = 0;
    bool m_connected = false;
    bool m_done = false;
};

} // namespace vintorra
