#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QTcpServer;

namespace vintorra::devservice {

// The storage side of the devservice, on a loopback port of its own (as a bucket is a host of its own
// beside the service): pre-signed PUTs and GETs of file bytes, streamed between the socket and the
// disk in slices, so no file is ever held whole in memory. QtHttpServer reads a request's whole body
// before answering it, which is why these two routes do not live on the main port. One request per
// connection ("Connection: close").
class FileTransferServer : public QObject {
    Q_OBJECT
public:
    struct Head {
        QByteArray method;
        QUrl url;                             // path and query as sent
        QHash<QByteArray, QByteArray> headers;  // names in lower case
        qint64 contentLength = -1;            // -1 when not declared
    };
    struct Answer {
        int status = 200;
        QByteArray body;         // a short text, or nothing
        QString filePath;        // a GET's file, sent in slices
        QByteArray contentType;  // of the file
    };
    // A PUT is decided on its head: refused (its body is read and dropped, then the refusal sent), or
    // written to `target` as it arrives; `finish` is told whether the whole declared body arrived and
    // gives the answer. A body that stops short is removed before `finish(false)`.
    struct PutPlan {
        std::optional<Answer> refusal;
        QString target;
        std::function<Answer(bool complete)> finish;
    };
    using PutHandler = std::function<PutPlan(const Head &)>;
    using GetHandler = std::function<Answer(const Head &)>;

    explicit FileTransferServer(QObject *parent = nullptr);
    ~FileTransferServer() override;

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port><path>"
    QUrl url(const QString &path) const;

    void onPut(PutHandler handler) { m_put = std::move(handler); }
    void onGet(GetHandler handler) { m_get = std::move(handler); }

    static constexpr qint64 kSliceBytes = 65536;

private:
    friend class TransferConnection;
    QPointer<QTcpServer> m_tcp;
    PutHandler m_put;
    GetHandler m_get;
};

} // namespace vintorra::devservice
