// A 100 MiB file uploaded to the devservice the way a chat file goes: reserved over the WebSocket, PUT
// from disk with progress, confirmed; and beside it, in the same run, the same file PUT to the same
// server by a plain blocking socket (headers, then the file streamed in 1 MiB writes), which is what
// the wire allows. Reports the wall time and the CPU of both, their ratio, and the client's peak
// memory (the devservice runs as a program of its own, so the figures are the client's alone): the
// file is streamed, so the peak must stay far below the file's size.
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
#include <QUrl>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

constexpr qint64 kFileBytes = 100LL * 1024 * 1024;

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);  // every thread of the client, the network thread included
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The reference: the file PUT as plainly as it can be, a blocking socket and 1 MiB reads and writes.
// Returns the status line's code, 0 when the connection failed.
int plainPut(const QUrl &url, const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(url.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int status = 0;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        const QByteArray head = "PUT " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.1\r\nHost: " +
                                url.host().toLatin1() + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                QByteArray::number(file.size()) + "\r\n\r\n";
        bool sent = ::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size();
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        for (qint64 read = 0; sent && (read = file.read(chunk.data(), chunk.size())) > 0;)
            for (qint64 off = 0; sent && off < read;) {
                const ssize_t n = ::send(fd, chunk.constData() + off, size_t(read - off), MSG_NOSIGNAL);
                sent = n > 0;
                off += n;
            }
        char answer[256] = {};
        if (sent && ::recv(fd, answer, sizeof answer - 1, 0) > 12) status = QByteArray(answer + 9, 3).toInt();
    }
    ::close(fd);
    return status;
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

// Both uploads of the same file to the same server, one after the other in each round.
void Upload100MiBFromDisk(benchmark::State &state) {
    static Setup setup;
    const double before = peakMiB();
    double clientSeconds = 0, clientCpu = 0, plainSeconds = 0, plainCpu = 0;
    int slices = 0;
    for (auto _ : state) {
        const UploadUrlResult plainSlot =
            runTask(setup.files->getUploadUrl("plain.bin", kFileBytes, "file", "application/octet-stream", std::nullopt));
        QElapsedTimer timer;
        timer.start();
        double cpu = cpuSeconds();
        if (plainPut(QUrl(plainSlot.uploadUrl), setup.path) != 200) state.SkipWithError("the plain PUT failed");
        plainSeconds += timer.nsecsElapsed() / 1e9;
        plainCpu += cpuSeconds() - cpu;

        const UploadUrlResult slot =
            runTask(setup.files->getUploadUrl("big.bin", kFileBytes, "file", "application/octet-stream", std::nullopt));
        timer.restart();
        cpu = cpuSeconds();
        runTask(setup.files->uploadFileToUrlWithProgress(slot.uploadUrl, UploadSource::fromFile(setup.path),
                                                         "application/octet-stream", [&](double) { ++slices; }),
                120000);
        clientSeconds += timer.nsecsElapsed() / 1e9;
        clientCpu += cpuSeconds() - cpu;
        runTask(setup.files->confirmUpload(slot.fileId, "big.bin", kFileBytes, "application/octet-stream"));
    }
    const double rounds = double(state.iterations());
    state.counters["MiB_per_s"] = benchmark::Counter(100.0 * rounds / clientSeconds);
    state.counters["plain_MiB_per_s"] = benchmark::Counter(100.0 * rounds / plainSeconds);
    state.counters["x_plain_put"] = benchmark::Counter(clientSeconds / plainSeconds);
    state.counters["cpu_s_per_100MiB"] = benchmark::Counter(clientCpu / rounds);
    state.counters["plain_cpu_s_per_100MiB"] = benchmark::Counter(plainCpu / rounds);
    state.counters["peak_MiB"] = benchmark::Counter(peakMiB());
    state.counters["peak_before_MiB"] = benchmark::Counter(before);
    state.counters["slices"] = benchmark::Counter(double(slices) / rounds);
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
