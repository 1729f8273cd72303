#pragma once

#include "core/config/api_config.h"
#include "core/logging/api_logger.h"
#include "core/services/file_cache_service.h"
#include "data/repositories/file_repository_impl.h"
#include "presentation/services/repository_attachment_files.h"

#include "support/fake_http_server.h"
#include "support/fake_websocket_client.h"
#include "support/manual_clock.h"

#include <QDir>
#include <QTemporaryDir>

#include <vector>

namespace vintorra::testing {

// The real file service (the repository with its cache folder, and the attachment views' side of
// it) over a loopback storage: "file.get_download_url" names the server's "/files/<id>", whose
// answer each test shapes. Time is the given ManualClock.
struct LoopbackFiles {
    explicit LoopbackFiles(ManualClock &clock) : repository(client, ApiConfig{}, logger, cache, clock) {
        client.setHandler("file.get_download_url", [this](const FakeWebSocketClient::Request &r) {
            const QString id = r.payload->value("file_id").toString();
            return QJsonObject{{"type", "file.get_download_url.response"},
                               {"payload", QJsonObject{{"download_url", http.url("/files/" + id).toString()},
                                                       {"expires_at", qint64(4102444800)}}}};
        });
    }

    void serve(const QString &fileId, FakeHttpServer::Response response) {
        http.route("GET", "/files/" + fileId, std::move(response));
    }
    // What the cache folder holds: kept files and anything left half-written.
    QStringList cacheEntries() const { return QDir(folder.filePath("file_cache")).entryList(QDir::Files); }

    FakeWebSocketClient client;
    FakeHttpServer http;
    QTemporaryDir folder;
    ApiLogger logger{LogLevel::error};
    FileCacheService cache{nullptr, folder.path()};
    FileRepositoryImpl repository;
    RepositoryAttachmentFiles files{repository};
};

// How the storage answers for a file of `body.size()` bytes, and what the client must make of it:
// only the whole answer is a file.
struct DownloadCase {
    const char *name;
    FakeHttpServer::Response response;
    qint64 recordedSize;
    bool stalls = false;  // nothing more comes: the test runs the clock past the stall time
    bool whole = false;
};

inline std::vector<DownloadCase> downloadCases(const QByteArray &body) {
    using Then = FakeHttpServer::Then;
    const qint64 size = body.size();
    const auto answer = [&body](auto shape) {
        FakeHttpServer::Response r{200, {{"Content-Type", "application/octet-stream"}}, body, true};
        shape(r);
        return r;
    };
    return {
        {"Whole", answer([](auto &) {}), size, false, true},
        {"CutAtHalf", answer([&](auto &r) { r.sendOnly = size / 2; }), size},
        {"ErrorAfterBytes", answer([&](auto &r) { r.sendOnly = size / 2, r.then = Then::reset; }), size},
        {"StallPastTheTimeOut", answer([&](auto &r) { r.sendOnly = size / 2, r.then = Then::stall; }), size, true},
        // No length announced: the connection's end looks like the body's end, but the record says more.
        {"WrongLength", answer([&](auto &r) { r.contentLength = false, r.body = body.left(size / 2); }), size},
        // The record says 61 bytes; the storage announces 2 GB and starts sending them.
        {"OversizeAnnounced", answer([](auto &r) { r.streamedBytes = 2'000'000'000; }), 61},
        // The same without announcing it: bytes flow until the client has more than the record.
        {"OversizeStreamed", answer([](auto &r) { r.streamedBytes = 64 << 20, r.contentLength = false; }), 61},
    };
}

inline void PrintTo(const DownloadCase &c, std::ostream *out) { *out << c.name; }

} // namespace vintorra::testing
