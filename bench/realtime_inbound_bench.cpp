// Inbound frames through the realtime client: decode, sequence tracking, reply matching and dispatch
// to the server-event stream, for a realistic mix of small server events and replies. The client is
// connected to a loopback server so that replies have real pending requests to match; the frames
// themselves are handed to the client the way its session socket does.
#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "core/utils/task.h"
#include "data/datasources/websocket/seq_tracker.h"
#include "data/datasources/websocket/websocket_client_impl.h"
#include "data/repositories/storage_repository_impl.h"
#include "data/datasources/storage/storage_adapter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QWebSocket>
#include <QWebSocketServer>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace vintorra;

namespace {

// Storage that answers at once; the benchmark measures the transport, not a keyring.
class NullStorage final : public StorageAdapter {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

void spin(const std::function<bool()> &done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

QCoro::Task<> sendAndForget(WebSocketClientImpl &client, QString type, int *answered) {
    try {
        const QJsonObject payload{{QStringLiteral("space_id"), QStringLiteral("s_1")}};
        co_await client.send(type, payload, 45s);
        ++*answered;
    } catch (...) {
    }
}

// One connected client with a loopback server that records the request ids it receives.
struct Harness {
    QWebSocketServer server{QStringLiteral("bench"), QWebSocketServer::NonSecureMode};
    std::vector<std::unique_ptr<QWebSocket>> peers;
    QStringList requestIds;
    SystemClock clock;
    EventBus bus;
    StorageRepositoryImpl storage{std::make_shared<NullStorage>()};
    SeqTracker seq{storage};
    std::unique_ptr<WebSocketClientImpl> client;
    qint64 dispatched = 0;
    qint64 seqNo = 0;
    qint64 userSeq = 1000;

    explicit Harness(std::shared_ptr<ApiLogger> logger) {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket *s = server.nextPendingConnection()) {
                peers.emplace_back(s);
                QObject::connect(s, &QWebSocket::textMessageReceived, [this](const QString &text) {
                    requestIds << QJsonDocument::fromJson(text.toUtf8()).object().value("request_id").toString();
                });
            }
        });
        ApiConfig config;
        config.wsUrl = QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.serverPort());
        config.logger = std::move(logger);
        client = std::make_unique<WebSocketClientImpl>(config, bus, seq, clock);
        // A listener per feature filters by type, as the state holders do.
        QObject::connect(client.get(), &WebSocketClient::messageStream, [this](const QJsonObject &frame) {
            if (frame.value(QLatin1StringView("type")).toString().startsWith(QLatin1StringView("message."))) ++dispatched;
        });
        bool done = false;
        auto connecting = [](WebSocketClientImpl &c, QString url, bool *flag) -> QCoro::Task<> {
            co_await c.connect(url, QStringLiteral("bench-token"));
            *flag = true;
        }(*client, config.wsUrl, &done);
        spin([&] { return done; });
    }

    QString event(int i) {
        ++seqNo;
        ++userSeq;
        switch (i % 4) {
        case 0:
            return QStringLiteral(R"({"type":"message.new","seq":%1,"user_seq":%2,"payload":{"id":"m_%2","conversation_id":"c_42","msg_index":%2,"text":"Привет, как дела? Встреча в 15:00","sender_id":"u_7","created_at":"2026-12-14T10:00:00Z","attachments":[],"mentions":[]}})")
                .arg(seqNo)
                .arg(userSeq);
        case 1:
            return QStringLiteral(R"({"type":"conversation.typing","seq":%1,"payload":{"conversation_id":"c_42","user_id":"u_9","is_typing":true}})")
                .arg(seqNo);
        case 2:
            return QStringLiteral(R"({"type":"user.presence_changed","seq":%1,"payload":{"user_id":"u_11","status":"online","last_seen_at":"2026-12-14T10:00:01Z"}})")
                .arg(seqNo);
        default:
            return QStringLiteral(R"({"type":"message.reaction_added","seq":%1,"user_seq":%2,"payload":{"message_id":"m_9","emoji":"👍","user_id":"u_3"}})")
                .arg(seqNo)
                .arg(userSeq);
        }
    }

    static QString reply(const QString &id) {
        return QStringLiteral(R"({"type":"conversation.list.response","request_id":"%1","payload":{"conversations":[{"id":"c_1","name":"general","unread_count":0},{"id":"c_2","name":"random","unread_count":3}]}})")
            .arg(id);
    }
};

// Each batch: 100 inbound frames, 85 server events and 15 replies to waiting requests.
//   debug_print: Qt's debug output on (as shipped) or off.
//   kept: whether a sink keeps frame lines (the console logger at debug) or not (the shipped logger,
//   errors only, with the file log off), in which case no frame line is built at all.
void BM_InboundFrameMix(benchmark::State &state) {
    const bool debugPrint = state.range(0) != 0;
    const bool kept = state.range(1) != 0;
    QLoggingCategory::setFilterRules(debugPrint ? QStringLiteral("default.debug=true") : QStringLiteral("default.debug=false"));
    // Lines that are built go to a handler that drops them, so the cost is the client's, not a terminal's.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    Harness h(std::make_shared<ApiLogger>(kept ? LogLevel::debug : LogLevel::error));
    constexpr int kReplies = 15;
    constexpr int kEvents = 85;
    int answered = 0;
    std::vector<QString> frames;
    for (auto _ : state) {
        state.PauseTiming();
        h.requestIds.clear();
        for (int i = 0; i < kReplies; ++i)
            spawn(sendAndForget(*h.client, QStringLiteral("conversation.list"), &answered), "bench request");
        spin([&] { return h.requestIds.size() == kReplies; });
        frames.clear();
        // Replies spread among the events (every sixth frame, oldest request first).
        for (int i = 0, r = 0; i < kEvents + kReplies; ++i)
            frames.push_back(i % 6 == 5 && r < kReplies ? Harness::reply(h.requestIds.at(r++)) : h.event(i));
        state.ResumeTiming();
        for (const QString &frame : frames) h.client->handleSessionText(frame);
        state.PauseTiming();
        if (h.client->pendingRequestCount() != 0) state.SkipWithError("a reply found no request");
        QCoreApplication::sendPostedEvents();  // deliver the queued bus events
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (kEvents + kReplies));
    state.counters["dispatched"] = benchmark::Counter(static_cast<double>(h.dispatched));
    state.counters["answered"] = benchmark::Counter(static_cast<double>(answered));
    qInstallMessageHandler(previous);
}
BENCHMARK(BM_InboundFrameMix)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->ArgNames({"debug_print", "kept"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
