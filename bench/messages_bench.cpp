// An open message list at the sizes a busy conversation reaches: realtime events applied to a list
// of 10,000 messages, a conversation of 100,000 messages opened around a message in its middle, and
// the memory a list of 10,000 messages takes.
#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "data/datasources/websocket/frame_router.h"
#include "data/datasources/websocket/message_frame_decoder.h"
#include "data/repositories/message_repository_impl.h"
#include "domain/use_cases/messages/message_use_cases.h"
#include "presentation/providers/messages/messages_provider.h"

#include "fake_websocket_client.h"

#include <QGuiApplication>
#include <QJsonArray>

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace vintorra;
using vintorra::testing::FakeWebSocketClient;

namespace {

// Every varying field derives from the index, so the benchmarks can name a message by its id
// alone: index 83 gives "m83" by "u3". The default conversation matches the "c1" the benchmarks
// bind to or select.
QJsonObject messageJson(qint64 index, const QString &conversation = QStringLiteral("c1")) {
    const QString id = QStringLiteral("m%1").arg(index);
    QJsonObject m{{"message_id", id},
                  {"conversation_id", conversation},
                  {"msg_index", index},
                  {"author_id", QStringLiteral("u%1").arg(index % 40)},
                  {"author_name", QStringLiteral("user%1").arg(index % 40)},
                  {"author_avatar_url", QStringLiteral("https://cdn.example/a/%1.png").arg(index % 40)},
                  {"text", QStringLiteral("Сообщение номер %1: обычная строка текста средней длины, как в живом чате.").arg(index)},
                  {"sent_at", "2026-01-15T11:00:00Z"},
                  {"status", "sent"}};
    // Some rows carry reactions and some an attachment, so the list isn't made of plain text
    // alone; index 35 gets both, index 36 neither.
    if (index % 5 == 0)
        m.insert("reactions", QJsonArray{QJsonObject{{"reaction_key", "fire"}, {"reaction_value", "🔥"}, {"count", 2}}});
    if (index % 7 == 0)
        m.insert("attachments", QJsonArray{QJsonObject{{"file_id", QStringLiteral("f%1").arg(index)},
                                                       {"file_name", "photo.jpg"},
                                                       {"mime_type", "image/jpeg"},
                                                       {"file_size", 123456},
                                                       {"width", 1280},
                                                       {"height", 720}}});
    return m;
}

// Returns newest first, the same order the scripted "message.list" reply uses: `messages(10, 3)`
// gives 10, 9, 8.
QList<Message> messages(qint64 newest, qint64 count) {
    QList<Message> out;
    out.reserve(count);
    for (qint64 i = newest; i > newest - count; --i) out.append(Message::fromJson(messageJson(i)));
    return out;
}

// One message list over the real repository, use cases and decoder, with a scripted client whose
// history is `history` (index i at position i - 1).
struct ListFixture {
    // Declaration order matters here: each member is built from references to ones above it, and
    // the provider, which refers to most of them, is destroyed before they are.
    SystemClock clock;
    FakeWebSocketClient client;
    FrameRouter router{client};
    MessageFrameDecoder decoder{clock};
    ApiLogger logger;
    MessageRepositoryImpl repo{client, ApiConfig{}, logger, clock};
    LoadMessagesUseCase load{repo};
    SendMessageUseCase send{repo};
    EditMessageUseCase edit{repo};
    DeleteMessageUseCase remove{repo};
    SearchMentionsUseCase mentions{repo};
    MarkMentionReadUseCase mentionRead{repo};
    ToggleReactionUseCase toggle{repo};
    GetMessageReactionsUseCase reactions{repo};
    GetMessageReactionsBatchUseCase batch{repo};
    GetReactionPresetsUseCase presets{repo};
    UpsertReactionPresetUseCase upsert{repo};
    MarkMessageReadUseCase markRead{repo};
    EventBus bus;
    // The arguments are positional, so their order must follow the provider's dependency struct.
    // The last callback answers "me", which matches no generated author ("u0" to "u39").
    MessagesProvider provider{{bus, clock, decoder, load, send, edit, remove, mentions, mentionRead, toggle, reactions, batch,
                               presets, upsert, markRead, {}, [] { return QStringLiteral("me"); }}};
    QJsonArray history;

    ListFixture() {
        // Links the pushed frames to the decoder the provider was given; without it, events pushed
        // through the client would not reach the list by this route.
        router.add(decoder);
        // The handler captures `this` and reads `history` when a request comes, so a benchmark may
        // fill it after construction, but the fixture must stay at one address.
        client.setHandler("message.list", [this](const FakeWebSocketClient::Request &r) {
            const qint64 around = r.payload->value("around_msg_index").toInteger(history.size());
            QJsonArray page;
            // The page is clamped to the history and runs newest first. Around 50,000 of 100,000
            // it holds 50,025 down to 49,976, 50 messages; without "around_msg_index" it holds
            // only the newest 25, and an empty history gives an empty page.
            for (qint64 i = std::min<qint64>(history.size(), around + 25); i > std::max<qint64>(0, around - 25); --i)
                page.append(history.at(i - 1));
            return QJsonObject{{"payload", QJsonObject{{"messages", page}}}};
        });
    }
};

void pushEvent(FakeWebSocketClient &client, const char *type, QJsonObject payload) {
    client.pushEvent(QJsonObject{{"type", QLatin1String(type)}, {"payload", std::move(payload)}});
}

} // namespace

// 100,000 realtime events (new messages, edits, reactions, deliveries, reads) onto a list of 10,000.
static void BM_RealtimeEventsOn10k(benchmark::State &state) {
    const qint64 events = state.range(0);
    for (auto _ : state) {
        // The fixture, the seeded list and the frames are all built off the clock, so the timed
        // part is the delivery of the events.
        state.PauseTiming();
        auto f = std::make_unique<ListFixture>();
        f->provider.bindTo("c1");
        f->provider.resetMessages(messages(10000, 10000));
        QList<std::pair<const char *, QJsonObject>> frames;
        frames.reserve(events);
        // Continues straight after the seeded messages, which end at 10,000.
        qint64 next = 10001;
        for (qint64 i = 0; i < events; ++i) {
            // Spreads the targets over the 5,000 newest indexes sent so far. At i = 4, `next` is
            // 10,005 and 31,676 % 5,000 is 1,676, so the target is "m8328".
            const QString target = QStringLiteral("m%1").arg(next - 1 - (i * 7919) % 5000);
            // Of every ten events four are new messages, two edits, two reaction updates, one a
            // delivery and one a read, so 100,000 events add 40,000 messages.
            switch (i % 10) {
            case 0: case 1: case 2: case 3: frames.append({"message.new", messageJson(next++)}); break;
            case 4: case 5:
                frames.append({"message.edited", QJsonObject{{"message_id", target}, {"conversation_id", "c1"},
                                                             {"text", QStringLiteral("правка %1").arg(i)}}});
                break;
            case 6: case 7:
                frames.append({"message.reaction.updated",
                               QJsonObject{{"message_id", target}, {"conversation_id", "c1"},
                                           {"reactions", QJsonArray{QJsonObject{{"reaction_key", "eyes"}, {"count", i % 9 + 1}}}}}});
                break;
            case 8:
                frames.append({"message.delivered", QJsonObject{{"message_id", target}, {"conversation_id", "c1"}, {"recipient_id", "u3"}}});
                break;
            default:
                frames.append({"conversation.read",
                               QJsonObject{{"conversation_id", "c1"}, {"reader_id", "u3"}, {"last_read_index", next - 1}}});
            }
        }
        state.ResumeTiming();
        // Order must be kept, since later events may target messages that earlier ones added. The
        // payloads are moved out, so the frames serve one pass only.
        for (auto &[type, payload] : frames) pushEvent(f->client, type, std::move(payload));
        state.PauseTiming();
        // The pushes must leave the list at exactly its window limit; any other count marks the
        // run as failed.
        if (f->provider.list().count() != MessagesProvider::kWindowLimit) state.SkipWithError("the list did not keep its window");
        // Destroyed while the timer is stopped, so tearing down the fixture isn't counted.
        f.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_RealtimeEventsOn10k)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A conversation of 100,000 messages opened around message 50,000: the time until its first page
// is in the list.
static void BM_OpenAroundMiddleOf100k(benchmark::State &state) {
    ListFixture f;
    // Starting at 1 and appending in order keeps index i at position i - 1, which the handler's
    // lookup relies on.
    for (qint64 i = 1; i <= 100000; ++i) f.history.append(messageJson(i));
    Conversation conversation;
    conversation.id = QStringLiteral("c1");
    conversation.spaceId = QStringLiteral("s1");
    MessagesProvider::Selection around;
    around.aroundMsgIndex = 50000;
    for (auto _ : state) {
        // Each pass starts from no selection, so the conversation is opened anew; this clearing is
        // part of the measured time.
        f.provider.setSelectedConversation(std::nullopt);
        f.provider.setSelectedConversation(conversation, around);
        while (f.provider.isLoading()) QCoreApplication::processEvents();
        // The count of 50 tells the page around the middle from the 25 newest messages, and the id
        // confirms that the requested message is in it.
        if (f.provider.list().count() != 50 || !f.provider.getMessageById("m50000")) state.SkipWithError("the page did not arrive");
    }
}
BENCHMARK(BM_OpenAroundMiddleOf100k)->Unit(benchmark::kMicrosecond);

// The heap a list of 10,000 messages holds (records, rows and the key index), as counters.
static void BM_MemoryOf10kList(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        {
            auto f = std::make_unique<ListFixture>();
            // Read after the fixture is built, so its own cost is left out of the difference.
            const size_t empty = mallinfo2().uordblks;
            f->provider.bindTo("c1");
            // The temporary list passed in is gone by the end of this statement, so the next
            // reading counts what the provider keeps.
            f->provider.resetMessages(messages(10000, 10000));
            const size_t full = mallinfo2().uordblks;
            state.counters["list_MiB"] = static_cast<double>(full - empty) / (1024.0 * 1024.0);
            state.counters["bytes_per_message"] = static_cast<double>(full - empty) / 10000.0;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MemoryOf10kList)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv) {
    // Must come before the application object, which picks its platform plugin as it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Drops all Qt log output, so printing it neither adds to the timings nor mixes with the
    // report.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
