// The conversation lists at the size a busy space reaches: 2,000 chats, channels, voice channels and
// direct chats with 500 pinned or known threads, then 10,000 realtime frames of all twelve kinds the
// lists follow (new messages, reads, reactions on the user's messages, thread reply counts, both
// attention counts, renames, created and deleted channels, pins, unpins and thread titles) through
// the router, both decoders, the holder and its three list models. Reported: the time per frame,
// and how many list rows one frame touched at most (a frame that rebuilt a whole list would touch
// them all).
#include "conversations_fixture.h"
#include "quiet_benchmark_main.h"

#include "data/datasources/websocket/message_frame_decoder.h"

#include <QAbstractItemModel>

#include <benchmark/benchmark.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Measures a conversations provider taking a long run of realtime frames and, separately, the load
// that fills it. The client's replies are set up first, then loaded, and the frames are built in
// memory beforehand, so the timed part is pushing them and one last turn of the event loop. Row
// changes are collected after each push, which ties a count to the frame that caused it. The
// checks made while timing is paused depend on the constants and the frame pattern, so these have
// to change together.
constexpr int kRegular = 1500;
constexpr int kVoice = 100;
constexpr int kDirect = 400;
constexpr int kThreads = 500;
// A multiple of 50, so the last frame, 9999, creates a channel that no later frame deletes. The
// final check for kRegular + 1 conversations rests on this.
constexpr int kFrames = 10000;

QString regularId(int n) { return QStringLiteral("c%1").arg(n); }
QString threadId(int n) { return QStringLiteral("t%1").arg(n); }

QJsonArray conversations() {
    QJsonArray out;
    for (int i = 0; i < kRegular; ++i)
        out.append(conversationJson(regularId(i), i % 2 ? "channel" : "chat", QStringLiteral("канал %1").arg(i),
                                    {{"last_message_index", 100}, {"last_read_index", 90}, {"unread_count", 10}}));
    // Voice channels travel in the same reply but are not expected among the provider's
    // conversations: 1,600 entries are served and the load check wants 1,500.
    for (int i = 0; i < kVoice; ++i) out.append(conversationJson(QStringLiteral("v%1").arg(i), "voice"));
    return out;
}

QJsonArray directChats() {
    QJsonArray out;
    for (int i = 0; i < kDirect; ++i) out.append(directChatJson(QStringLiteral("d%1").arg(i), QStringLiteral("u%1").arg(i)));
    return out;
}

// Threads are fewer than regular conversations, so thread n sits in conversation n: t7 belongs to
// c7. Unread counts run 0, 1, 2 and round again, so t0 starts read and t2 with two unread.
QJsonObject pinnedThread(int n) {
    // "conversation_id" as the pin frame names the parent, "parent_conversation_id" as the thread list does.
    return {{"thread_id", threadId(n)},  {"conversation_id", regularId(n % kRegular)},
            {"parent_conversation_id", regularId(n % kRegular)}, {"title", QStringLiteral("тред %1").arg(n)},
            {"reply_count", 3},          {"unread_count", n % 3},                      {"is_pinned", true},
            {"pinned_by", "u1"},         {"pinned_at", "2025-05-01T10:00:00Z"}};
}

// Counts the rows each model change touches.
class RowWatch {
public:
    // The connections have no context object and their lambdas hold this watch by pointer, so the
    // watch must outlive the model or at least its last signal.
    void watch(QAbstractItemModel *model) {
        QObject::connect(model, &QAbstractItemModel::dataChanged, [this](const QModelIndex &a, const QModelIndex &b) {
            // Both ends of the range are included: rows 3 to 5 count as three.
            m_rows += b.row() - a.row() + 1;
        });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int a, int b) { m_rows += b - a + 1; });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int a, int b) { m_rows += b - a + 1; });
        QObject::connect(model, &QAbstractItemModel::rowsMoved, [this] { m_rows += 1; });
        // The signal comes after the reset, so the new row count is added, which makes a rebuilt
        // list stand out in the maximum.
        QObject::connect(model, &QAbstractItemModel::modelReset, [this, model] { m_rows += model->rowCount(); });
    }
    // Hands over the rows gathered since the last call and starts again from zero, so successive
    // frames don't add up.
    qint64 take() { return std::exchange(m_rows, 0); }

private:
    qint64 m_rows = 0;
};

QJsonObject frame(const QString &type, const QJsonObject &payload) { return {{"type", type}, {"payload", payload}}; }

struct BusySpace : ConversationsFixture {
    MessageFrameDecoder messageFrames{clock};
    QList<QJsonObject> frames;

    BusySpace() {
        // The message decoder has to be on the router, and the provider listening to it, before
        // the first frame is pushed.
        router.add(messageFrames);
        provider.listenToMessageFrames(messageFrames);
        serveLists(conversations(), directChats());
        QJsonArray pinned;
        for (int i = 0; i < kThreads; ++i) pinned.append(pinnedThread(i));
        // Replies are set before load() asks for them.
        client.replyWith("thread.list", {{"threads", pinned}});
        load();
        // Every second thread is registered as known as well as pinned: t0 is both, t1 is pinned
        // alone.
        for (int i = 0; i < kThreads; i += 2) provider.registerKnownThreadConversation(threadId(i));
        // The open conversation c0 gets no message: its turns are the multiples of 1500, which are
        // also multiples of 20 and so go to direct chats.
        provider.selectConversation(regularId(0));
        pumpEvents();

        for (int i = 0; i < kFrames; ++i) {
            // Steps of 7 share no factor with 1500, so 1,500 successive frames pass over each
            // regular conversation once. As 1500 is a multiple of 50, a conversation meets the
            // same branch on each pass: c28 comes up at frames 4, 1504 and so on, all renames.
            const QString conversation = regularId((i * 7) % kRegular);
            // Now and then a channel comes, and the one that came 25 frames earlier goes: rows are
            // inserted and removed, never the list reset.
            if (i % 50 == 49) {
                frames.append(frame("conversation.created", conversationJson(QStringLiteral("n%1").arg(i))));
                continue;
            }
            // Frame 74 deletes n49, made at frame 49. Frame 24 names n-1, which no frame created,
            // so 200 creates meet 199 deletes that find their channel.
            if (i % 50 == 24) {
                frames.append(frame("conversation.deleted", {{"conversation_id", QStringLiteral("n%1").arg(i - 25)}, {"space_id", "s1"}}));
                continue;
            }
            switch (i % 10) {
            case 0:
            case 1: {
                // Multiples of 20 go to a direct chat, the rest to a regular conversation: frame
                // 20 goes to d20, frame 10 to c70. Indexes grow with i and pass the loaded last
                // index of 100.
                const QString target = i % 20 ? conversation : QStringLiteral("d%1").arg(i % kDirect);
                frames.append(frame("message.new",
                                    {{"conversation_id", target},
                                     {"msg_index", 100 + i},
                                     {"space_id", "s1"},
                                     {"message", QJsonObject{{"message_id", QStringLiteral("m%1").arg(i)},
                                                             {"conversation_id", target},
                                                             {"msg_index", 100 + i},
                                                             {"author_id", "u2"},
                                                             {"text", "привет"},
                                                             {"sent_at", "2025-05-01T10:00:00Z"},
                                                             {"mentions", QJsonArray{"me"}}}}}));
                break;
            }
            case 2: frames.append(frame("conversation.read", {{"conversation_id", conversation}, {"reader_id", "me"},
                                                              {"last_read_index", 95 + i}}));
                    break;
            // Both names of the counts frame are sent in turn: frame 3 uses the first, frame 13
            // the second.
            case 3: frames.append(frame(i % 20 == 3 ? "conversation.unread_counts" : "conversation.unread_counts.updated",
                                        {{"conversation_id", conversation}, {"reply_count", i % 3}, {"reaction_count", 1},
                                         {"attention_cursor_msg_index", 40}}));
                    break;
            case 4: frames.append(frame("conversation.updated", {{"conversation_id", conversation}, {"name", QStringLiteral("новое %1").arg(i)}}));
                    break;
            case 5: frames.append(frame("thread.pinned", pinnedThread(i % kThreads)));
                    break;
            case 6: frames.append(frame("thread.title_updated", {{"thread_id", threadId(i % kThreads)}, {"title", QStringLiteral("тема %1").arg(i)}}));
                    break;
            // The shift takes threads from the other half: frame 7 unpins t257, frame 257 unpins
            // t7. The last digit stays 7, so these never touch the threads pinned in case 5.
            case 7: frames.append(frame("thread.unpinned", {{"thread_id", threadId((i + 250) % kThreads)},
                                                            {"conversation_id", regularId(((i + 250) % kThreads) % kRegular)}}));
                    break;
            // Applied and unapplied changes alternate: frame 8 is applied, frame 18 is not. The
            // message indexes run from 58 to 88, above the attention cursor of 40 sent in case 3.
            case 8: frames.append(frame("message.reaction.updated",
                                        {{"message_id", QStringLiteral("m%1").arg(i)}, {"conversation_id", conversation},
                                         {"reactions", QJsonArray{}}, {"applied", i % 20 == 8}, {"actor_id", "u2"},
                                         {"message_author_id", "me"}, {"message_msg_index", 50 + i % 40}}));
                    break;
            default: {
                // Here i is odd, so the unread count is 1 or 3 and never clears a thread; frame 9
                // gives t9 one unread.
                const int thread = i % kThreads;
                frames.append(frame("message.update",
                                    {{"message_id", QStringLiteral("root%1").arg(thread)}, {"conversation_id", regularId(thread % kRegular)},
                                     {"thread", QJsonObject{{"thread_id", threadId(thread)}, {"unread_count", i % 4},
                                                            {"reply_count", 3 + i % 5}, {"last_author_id", "u2"}}}}));
                break;
            }
            }
        }
    }
};

} // namespace

static void BM_ConversationFrames(benchmark::State &state) {
    qint64 maxRows = 0;
    qint64 totalRows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The frames change the space, so each iteration needs a new one, built while timing is
        // paused.
        auto f = std::make_unique<BusySpace>();
        // Attached after loading, so the rows of the initial fill are not counted.
        RowWatch watch;
        watch.watch(f->provider.conversationsModel());
        watch.watch(f->provider.voiceChannelsModel());
        watch.watch(f->provider.directChatsModel());
        state.ResumeTiming();

        for (const QJsonObject &frame : std::as_const(f->frames)) {
            f->client.pushEvent(frame);
            const qint64 rows = watch.take();
            maxRows = std::max(maxRows, rows);
            totalRows += rows;
        }
        // Work queued by the frames is timed here, but rows it changes are not collected by take()
        // and stay out of the row figures.
        QCoreApplication::processEvents();

        state.PauseTiming();
        // 200 channels came and all but the last went again.
        if (f->provider.conversations().size() != kRegular + 1) state.SkipWithError("conversations lost or left over");
        // The frames did their work: renames and counters reached the lists.
        const Conversation &renamed = f->provider.conversations().at((4 * 7) % kRegular);
        // Position 28 is c28 as served. Frame 4 renames it first and frame 9004 last.
        if (!renamed.name.startsWith(QStringLiteral("новое"))) state.SkipWithError("renames not applied");
        if (f->provider.unreadThreads().isEmpty()) state.SkipWithError("thread reply counts not applied");
        // Destroyed before the watch its models' connections point to, which would otherwise go
        // first as the later local. Teardown also stays untimed.
        f.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    // An inverted rate gives seconds per frame, which the library prints with a unit prefix:
    // 50,000 frames in 0.5 s make 10 microseconds.
    state.counters["us_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kFrames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    state.counters["max_rows_one_frame"] = static_cast<double>(maxRows);
    state.counters["rows_per_frame"] = static_cast<double>(totalRows) / static_cast<double>(state.iterations() * kFrames);
}
// Loading the busy space itself: the three lists, the selection and the thread maps.
static void BM_LoadBusySpace(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<ConversationsFixture>();
        f->serveLists(conversations(), directChats());
        QJsonArray pinned;
        for (int i = 0; i < kThreads; ++i) pinned.append(pinnedThread(i));
        f->client.replyWith("thread.list", {{"threads", pinned}});
        state.ResumeTiming();
        // The plain fixture is enough, as no frame is pushed; this call alone is timed.
        f->load();
        state.PauseTiming();
        if (f->provider.conversations().size() != kRegular || f->provider.allPinnedThreads().isEmpty())
            state.SkipWithError("space not loaded");
        f.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadBusySpace)->Unit(benchmark::kMillisecond)->Iterations(5);

// The count is fixed because the untimed setup is heavy and would be repeated for each iteration
// the library chose to add.
BENCHMARK(BM_ConversationFrames)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv) { return runQuietBenchmarks(argc, argv); }
