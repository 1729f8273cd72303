#include "data/repositories/file_download.h"

#include "core/exceptions/api_exception.h"
#include "data/datasources/websocket/frame_redactor.h"

#include <QCoreApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace vintorra {

namespace {

// On a worker thread: the file is opened (emptied) with its first slice.
bool writeSlice(const std::shared_ptr<QFile> &file, const QByteArray &slice) {
    if (!file->isOpen() && !file->open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file->write(slice) == slice.size();
}

// On a worker thread: flushed and closed; a whole download of no bytes still leaves its (empty) file.
bool closeFile(const std::shared_ptr<QFile> &file, bool whole) {
    if (!file->isOpen() && whole && !file->open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool flushed = !file->isOpen() || file->flush();
    file->close();
    return flushed;
}

QString oversize(qint64 recordedSize) {
    return QStringLiteral("Failed to download file: more than its recorded %1 bytes").arg(recordedSize);
}

} // namespace

FileDownload::FileDownload(QNetworkAccessManager &network, Clock &clock, QThreadPool &disk, Millis stallTimeout)
    : m_network(network), m_clock(clock), m_disk(disk), m_stallTimeout(stallTimeout) {}

FileDownload::~FileDownload() {
    dropReply();
    // A slice still being written keeps the file open; it is closed before anyone removes it.
    if (m_pendingWrite.isRunning()) m_pendingWrite.waitForFinished();
}

QCoro::Task<qint64> FileDownload::fetch(QUrl url, QString path, qint64 recordedSize, OnBytes onBytes) {
    m_file = std::make_shared<QFile>(path);
    m_recordedSize = recordedSize;
    m_onBytes = std::move(onBytes);
    QNetworkRequest request(url);
    QNetworkReply *reply = m_network.get(request);
    m_reply = reply;
    // Qt reads ahead only this far: a fast answer waits in the socket until the disk has taken the
    // slices before it.
    reply->setReadBufferSize(4 * kSliceBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { pump(); });
    connect(reply, &QNetworkReply::readyRead, this, [this] {
        if (m_watchdog) m_watchdog->start();
        pump();
    });
    connect(reply, &QNetworkReply::finished, this, [this] { pump(); });
    m_watchdog = m_clock.startTimer(m_stallTimeout, false, this, [this] { onStalled(); });
    const Completer<qint64> outcome = m_outcome;
    co_return co_await outcome.wait();
}

void FileDownload::pump() {
    if (m_failure || m_succeeded) return;
    QNetworkReply *reply = m_reply;
    if (!reply) return;
    if (!m_checkedHeaders) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            m_checkedHeaders = true;
            if (status.toInt() != 200) {
                failWith(UnknownApiException(QStringLiteral("Failed to download file: HTTP %1").arg(status.toInt())));
                return;
            }
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            m_declared = length.isValid() ? length.toLongLong() : -1;
            // A far larger answer than the file the service described is refused before it arrives.
            if (m_recordedSize > 0 && m_declared > m_recordedSize) {
                failWith(UnknownApiException(oversize(m_recordedSize)));
                return;
            }
        }
    }
    // A status of 200 says nothing about the body: a connection cut, reset or timed out midway ends
    // the reply with an error after a good status.
    if (reply->isFinished() && reply->error() != QNetworkReply::NoError) {
        failWith(NetworkException(QStringLiteral("Network error during download: ") +
                                  FrameRedactor::redactLinksInText(reply->errorString())));
        return;
    }
    if (m_writing) return;
    if (m_checkedHeaders && reply->bytesAvailable() > 0) {
        QByteArray slice = reply->read(kSliceBytes);
        m_received += slice.size();
        if (m_recordedSize > 0 && m_received > m_recordedSize) {
            failWith(UnknownApiException(oversize(m_recordedSize)));
            return;
        }
        m_writing = true;
        const std::shared_ptr<QFile> file = m_file;
        m_pendingWrite = QtConcurrent::run(&m_disk, writeSlice, file, std::move(slice));
        auto *watcher = new QFutureWatcher<bool>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            const bool ok = watcher->result();
            watcher->deleteLater();
            onSliceWritten(ok);
        });
        watcher->setFuture(m_pendingWrite);
        return;
    }
    if (!reply->isFinished()) return;
    const qint64 announced = m_declared >= 0 ? m_declared : (m_recordedSize > 0 ? m_recordedSize : -1);
    if (announced >= 0 && m_received != announced) {
        failWith(UnknownApiException(
            QStringLiteral("Failed to download file: %1 of %2 bytes arrived").arg(m_received).arg(announced)));
        return;
    }
    succeed();
}

void FileDownload::onSliceWritten(bool ok) {
    m_writing = false;
    if (m_failure || m_succeeded) {
        settleWhenIdle();
        return;
    }
    if (!ok) {
        failWith(std::runtime_error(m_file->errorString().toStdString()));
        return;
    }
    m_written = m_received;
    // The disk was the slow side: the network had nothing to give while the slice was written.
    if (m_watchdog) m_watchdog->start();
    if (m_onBytes) m_onBytes(m_written, m_declared);
    pump();
}

void FileDownload::onStalled() {
    failWith(NetworkException(QStringLiteral("Network error during download: nothing arrived for %1 s")
                                  .arg(wholeSeconds(m_stallTimeout))));
}

void FileDownload::fail(std::exception_ptr error) {
    if (m_failure || m_succeeded) return;
    m_failure = std::move(error);
    m_watchdog.reset();
    dropReply();
    settleWhenIdle();
}

void FileDownload::succeed() {
    m_succeeded = true;
    m_watchdog.reset();
    dropReply();
    settleWhenIdle();
}

void FileDownload::settleWhenIdle() {
    if (m_writing || m_closing) return;
    m_closing = true;
    const std::shared_ptr<QFile> file = m_file;
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const bool closed = watcher->result();
        watcher->deleteLater();
        if (m_succeeded && !closed) {
            m_succeeded = false;
            m_failure = std::make_exception_ptr(std::runtime_error(m_file->errorString().toStdString()));
        }
        // Handed over from a turn of its own: the waiter may end this object, which must not happen
        // inside one of its own calls.
        Completer<qint64> outcome = m_outcome;
        const std::exception_ptr failure = m_failure.value_or(nullptr);
        const qint64 written = m_written;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [outcome, failure, written]() mutable {
            if (failure) outcome.fail(failure);
            else outcome.complete(written);
        }, Qt::QueuedConnection);
    });
    m_pendingWrite = QtConcurrent::run(&m_disk, closeFile, file, m_succeeded);
    watcher->setFuture(m_pendingWrite);
}

void FileDownload::cancel() {
    if (m_outcome.isCompleted()) return;
    // Even a whole download still being closed counts as cut: nothing may wait for it any more.
    if (!m_failure) m_failure = std::make_exception_ptr(NetworkException(QStringLiteral("Network error during download: cancelled")));
    m_succeeded = false;
    m_watchdog.reset();
    dropReply();
    if (m_pendingWrite.isRunning()) m_pendingWrite.waitForFinished();
    if (m_file) m_file->close();
    // The waiter may end this object: nothing of it is touched after this.
    Completer<qint64> outcome = m_outcome;
    outcome.fail(*m_failure);
}

void FileDownload::dropReply() {
    QNetworkReply *reply = m_reply;
    if (!reply) return;
    m_reply = nullptr;
    // Nothing of it reaches this object any more, not even the signals its abort emits.
    reply->disconnect(this);
    if (!reply->isFinished()) reply->abort();
    reply->deleteLater();
}

} // namespace vintorra
