// A 100 MiB file uploaded to the devservice the way a chat file goes: reserved over the WebSocket, PUT
// from disk in 65,536-byte slices with progress, confirmed. Reports the throughput and the client's
// peak memory (the devservice runs as a program of its own, so the figure is the client's alone):
// the file is streamed, so the peak must stay far below the file's size.
#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "data/datasources/websocket/seq_tracker.h"
#include "data/datasources/websocket/websocket_client_impl.h"
#include "data/repositories/file_repository_impl.h"
#include "data/repositories/storage_repository_impl.h"
#include "support/async_helpers.h"
#include "support/in_memory_storage_adapter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTcpServer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

constexpr qint64 kFileBytes = 100LL * 1024 * 1024;

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

struct Setup {
    QProcess devservice;
    QTemporaryDir dir;
    QString path;
    SystemClock clock;
    EventBus bus;
    std::shared_ptr<InMemoryStorageAdapter> adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl storage{adapter};
    SeqTracker seq{storage};
    ApiLogger logger{LogLevel::error};
    ApiConfig config;
    std::unique_ptr<WebSocketClientImpl> ws;
    std::unique_ptr<FileRepositoryImpl> files;

    Setup() {
        const quint16 port = freePort();
        devservice.setProgram(QStringLiteral(VINTORRA_BENCH_DEVSERVICE));
        devservice.setArguments({QStringLiteral("--port"), QString::number(port)});
        devservice.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        devservice.start();
        if (!devservice.waitForStarted()) throw std::runtime_error("the devservice did not start");
        QByteArray said;
        if (!spinUntil([&] { return (said += devservice.readAllStandardOutput()).contains("listening"); }, 20000))
            throw std::runtime_error("the devservice did not listen");
        config.wsUrl = QStringLiteral("ws://127.0.0.1:%1/ws").arg(port);
        ws = std::make_unique<WebSocketClientImpl>(config, bus, seq, clock);
        runTask(ws->connectForAuth(config.wsUrl));
        const QString name = QStringLiteral("upload%1").arg(QCoreApplication::applicationPid());
        const QJsonObject reply = runTask(ws->send("auth.register",
                                                   QJsonObject{{"username", name}, {"email", name + "@example.org"},
                                                               {"password", "password-" + name}, {"device_name", name}},
                                                   45s))
                                      .value("payload")
                                      .toObject();
        ws->disconnectAuth();
        runTask(ws->connect(config.wsUrl, reply.value("access_token").toString()));
        files = std::make_unique<FileRepositoryImpl>(*ws, config, logger);

        path = dir.filePath("big.bin");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray chunk(1024 * 1024, '\0');
        for (int i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 31);
        for (qint64 written = 0; written < kFileBytes; written += chunk.size()) file.write(chunk);
    }
    ~Setup() {
        ws.reset();
        devservice.terminate();
        devservice.waitForFinished(5000);
    }
};

void Upload100MiBFromDisk(benchmark::State &state) {
    static Setup setup;
    const double before = peakMiB();
    double seconds = 0;
    int slices = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const UploadUrlResult slot =
            runTask(setup.files->getUploadUrl("big.bin", kFileBytes, "file", "application/octet-stream", std::nullopt));
        runTask(setup.files->uploadFileToUrlWithProgress(slot.uploadUrl, UploadSource::fromFile(setup.path),
                                                         "application/octet-stream", [&](double) { ++slices; }),
                120000);
        runTask(setup.files->confirmUpload(slot.fileId, "big.bin", kFileBytes, "application/octet-stream"));
        seconds += timer.nsecsElapsed() / 1e9;
    }
    state.counters["MiB_per_s"] = benchmark::Counter(100.0 * double(state.iterations()) / seconds);
    state.counters["peak_MiB"] = benchmark::Counter(peakMiB());
    state.counters["peak_before_MiB"] = benchmark::Counter(before);
    state.counters["slices"] = benchmark::Counter(double(slices) / double(state.iterations()));
}
BENCHMARK(Upload100MiBFromDisk)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
