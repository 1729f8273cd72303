#pragma once

#include "core/exceptions/api_exception.h"
#include "core/utils/completer.h"
#include "domain/repositories/file_repository.h"

#include <QHash>
#include <QIODevice>
#include <QStringList>

#include <deque>

namespace vintorra::testing {

// A file repository whose steps a test scripts: every call is logged ("reserve a.txt", "put f1",
// "confirm f1"), reservations hand out "f1", "f2", …, a step of a held kind waits until the test
// releases it, and queued failures are thrown by the next call of their kind (an empty entry lets
// that call succeed).
class ScriptedFileRepository : public FileRepository {
public:
    QStringList log;
    QHash<QString, std::deque<std::exception_ptr>> failures;  // by "reserve", "put", "confirm", "download"
    QHash<QString, bool> held;                                // by the same kinds
    QList<double> putProgress = {0.5, 1.0};
    QHash<QString, qint64> putSizes;  // by file id: the size of what the PUT read from its source

    template <typename E>
    void failNext(const QString &kind, E error) {
        failures[kind].push_back(std::make_exception_ptr(std::move(error)));
    }
    // Lets the oldest held step of the kind go on; false when none waits.
    bool release(const QString &kind) {
        auto &queue = m_waiting[kind];
        if (queue.empty()) return false;
        Completer<bool> next = queue.front();
        queue.pop_front();
        next.complete(true);
        return true;
    }
    int waiting(const QString &kind) const { return int(m_waiting.value(kind).size()); }

    QCoro::Task<UploadUrlResult> getUploadUrl(QString fileName, qint64, QString fileType, QString, std::optional<QString>,
                                              std::optional<QString>) override {
        log.append("reserve " + fileName);
        lastFileType = fileType;
        co_await step("reserve");
        const QString id = QStringLiteral("f%1").arg(++m_next);
        co_return UploadUrlResult{"http://upload/" + id, id};
    }
    QCoro::Task<> uploadFileToUrlWithProgress(QString url, UploadSource body, QString, Progress onProgress) override {
        const QString id = url.section('/', -1);
        log.append("put " + id);
        co_await step("put");
        auto reader = body.open();
        qint64 read = reader ? 0 : -1;
        char slice[65536];
        for (qint64 n; reader && (n = reader->read(slice, sizeof slice)) > 0;) read += n;
        putSizes[id] = read;
        if (onProgress)
            for (double f : putProgress) onProgress(f);
    }
    QCoro::Task<> uploadFileToUrl(QString url, QByteArray bytes) override {
        co_await uploadFileToUrlWithProgress(url, bytes, "image/png", {});
    }
    QCoro::Task<QString> confirmUpload(QString fileId, QString, qint64, QString, std::optional<QString>,
                                       std::optional<QString>) override {
        log.append("confirm " + fileId);
        co_await step("confirm");
        co_return fileId;
    }
    QCoro::Task<QString> getDownloadUrl(QString fileId) override { co_return "http://download/" + fileId; }
    void forgetDownloadUrl(const QString &) override {}
    QCoro::Task<QString> getLocalFilePath(QString fileId, qint64, Progress) override {
        log.append("download " + fileId);
        co_await step("download");
        co_return "/cache/" + fileId;
    }

    QString lastFileType;

private:
    QCoro::Task<> step(const QString &kind) {
        if (held.value(kind)) {
            Completer<bool> gate;
            m_waiting[kind].push_back(gate);
            co_await gate.wait();
        }
        auto &queue = failures[kind];
        if (!queue.empty()) {
            const std::exception_ptr error = queue.front();
            queue.pop_front();
            if (error) std::rethrow_exception(error);  // an empty entry lets one call pass
        }
    }

    int m_next = 0;
    QHash<QString, std::deque<Completer<bool>>> m_waiting;
};

} // namespace vintorra::testing
