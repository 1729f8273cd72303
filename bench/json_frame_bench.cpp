// Decoding of inbound frames with the strict reader: the per-frame cost every server event pays.
#include "core/utils/clock.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/message_frame_decoder.h"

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

// A new message of another member as the service pushes it, read into the record the list holds:
// the decode each of a burst's messages pays before it reaches the open conversation.
static void BM_DecodeNewMessage(benchmark::State &state) {
    const QByteArray frame =
        R"({"type":"message.new","seq":1042,"user_seq":88121,"payload":{"message":{"message_id":"m_01HZX",)"
        R"("conversation_id":"c_42","space_id":"s_1","msg_index":9123,"author_id":"u_7","author_name":"Lena User",)"
        R"("author_first_name":"Lena","author_last_name":"User","text":"Сообщение 9123 из потока: обычная строка",)"
        R"("mentions":[],"mention_details":[],"status":"sent","is_deleted":false,"sent_at":"2026-12-14T10:00:00.123Z",)"
        R"("modified_at":"2026-12-14T10:00:00.123Z","attachments":[],"reaction_count":0,"reactions":[]}}})";
    SystemClock clock;
    MessageFrameDecoder decoder(clock);
    qint64 seen = 0;
    QObject::connect(&decoder, &MessageFrameDecoder::messageArrived, [&seen](const Message &m) { seen += m.msgIndex; });
    for (auto _ : state) {
        const auto obj = json::parseObject(frame);
        decoder.decode(json::stringOr(*obj, QLatin1StringView("type")), *obj);
    }
    benchmark::DoNotOptimize(seen);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeNewMessage);

BENCHMARK_MAIN();
