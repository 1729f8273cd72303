#pragma once

#include "core/utils/clock.h"
#include "core/utils/completer.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QThreadPool;

namespace vintorra {

// One GET of a file's address streamed into a file on disk, whole or not at all. The bytes go to
// the file on a worker thread, a slice at a time (the next slice is read from the network only
// when the last one is written, so memory stays bounded however fast or large the answer is), and
// the fetch counts only when it ended without a network error and with as many bytes as were
// announced: the response's Content-Length, else the file's recorded size. More bytes than the
// recorded size stop it at once, as does a transfer that moves nothing for the stall time (on the
// Clock). Whatever the outcome, the file is closed before `fetch` returns; on a failure the caller
// removes it.
class FileDownload final : public QObject {
public:
    // Bytes written so far and the declared length (−1 when the response declares none).
    using OnBytes = std::function<void(qint64 written, qint64 declared)>;

    static constexpr qint64 kSliceBytes = 256 * 1024;

    FileDownload(QNetworkAccessManager &network, Clock &clock, QThreadPool &disk, Millis stallTimeout);
    ~FileDownload() override;

    // The number of bytes written. `recordedSize` 0 or less: unknown, no limit. Fails with
    // NetworkException (the connection failed, was cut or stalled), UnknownApiException (a status
    // other than 200, too many or too few bytes) or std::runtime_error (the file could not be
    // written). Runs once.
    QCoro::Task<qint64> fetch(QUrl url, QString path, qint64 recordedSize, OnBytes onBytes = {});

    // Ends a running fetch at once with a failure: its owner is going away and no event loop may
    // turn again to end it otherwise.
    void cancel();

private:
    void pump();
    void onSliceWritten(bool ok);
    void onStalled();
    void fail(std::exception_ptr error);
    template <typename E>
    void failWith(E error) {
        fail(std::make_exception_ptr(std::move(error)));
    }
    void succeed();
    void settleWhenIdle();
    void dropReply();

    QNetworkAccessManager &m_network;
    Clock &m_clock;
    QThreadPool &m_disk;
    Millis m_stallTimeout;
    QPointer<QNetworkReply> m_reply;
    std::shared_ptr<QFile> m_file;
    DeferredTimer m_watchdog;
    OnBytes m_onBytes;
    qint64 m_recordedSize = -1;
    qint64 m_declared = -1;
    qint64 m_received = 0;
    qint64 m_written = 0;
    bool m_checkedHeaders = false;
    bool m_writing = false;
    bool m_closing = false;
    QFuture<bool> m_pendingWrite;
    // The outcome, decided; it is handed over once no write runs and the file is closed.
    std::optional<std::exception_ptr> m_failure;
    bool m_succeeded = false;
    Completer<qint64> m_outcome;
};

} // namespace vintorra
