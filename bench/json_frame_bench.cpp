// Decoding of inbound frames with the strict reader: the per-frame cost every server event pays.
#include "core/utils/json_reader.h"

#include <benchmark/benchmark.h>

using namespace vintorra;

static void BM_DecodeSmallEvent(benchmark::State &state) {
    const QByteArray frame =
        R"({"type":"message.new","seq":1042,"user_seq":88121,"payload":{"id":"m_01HZX","conversation_id":"c_42",)"
        R"("msg_index":9123,"text":"Привет, как дела?","sender_id":"u_7","created_at":"2026-12-14T10:00:00Z"}})";
    for (auto _ : state) {
        auto obj = json::parseObject(frame);
        const QJsonObject payload = json::objectOr(*obj, QLatin1StringView("payload"));
        benchmark::DoNotOptimize(json::stringOr(*obj, QLatin1StringView("type")));
        benchmark::DoNotOptimize(json::optInt(*obj, QLatin1StringView("user_seq")));
        benchmark::DoNotOptimize(json::intOr(payload, QLatin1StringView("msg_index")));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeSmallEvent);

BENCHMARK_MAIN();
