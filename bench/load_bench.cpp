// The composed client under load, against the devservice in-process: the long first channel open in
// the real main screen while new messages arrive from the wire in bursts of 2,000, 5,000 and 10,000 a
// second. Each burst reports how far the list falls behind the wire (at the burst's end and at worst),
// how long it takes to catch up afterwards, the frames drawn a second and the longest time without
// one, and the client's CPU per message (the process's, less the service's thread). Before the
// bursts, the heap a message costs when it arrives live against one paged in from history; after
// them, what opening another conversation gives back.
//
// The frames are built by the service's own message encoding from one message it stored, so the
// service keeps no records of its own for the burst and the heap measured is the client's.
//
// What runs where: the service runs on a thread of its own (`ServiceOn::ownThread`), with its own
// manual clock kept at the client's reading. The wire is a timer there: every millisecond it builds
// the messages due by then and pushes them (with the "notification.push.message" that follows every
// "message.new" to a member with a registered endpoint), and the service writes them to its socket
// and answers the client's requests (the read marks) there too. The client's thread does only the
// client's work: it receives over its real WebSocket on loopback, as from a remote server, and draws.
// The service's thread's CPU (service_us_per_msg: the wire, the writes, the answers and its clock)
// is taken out of the process's to give client_us_per_msg; the client's other threads stay in it.
#include "composed_client_rig.h"

#include "presentation/providers/messages/messages_provider.h"

#include <QElapsedTimer>
#include <QJsonObject>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

constexpr int kLoadLongChannelMessages = 20'000;
constexpr int kBurstSeconds = 3;

size_t heapInUse() {
    malloc_trim(0);
    return mallinfo2().uordblks;
}

struct LoadRig : ComposedClientRig {
    LoadRig() : ComposedClientRig(ServiceOn::ownThread) {}

    // Touched on the service's thread only (or while the client's waits on it in `onService`).
    QString demoId;
    QJsonObject messageTemplate;  // one stored message as the service sends it
    qint64 burstMessages = 0;
    std::unique_ptr<QTimer> wire;
    QElapsedTimer sinceWireStarted;
    // Moved on by the service's thread as it pushes; the client's reads it to measure the lag.
    std::atomic<qint64> lastSentIndex = 0;

    bool start() {
        if (!ComposedClientRig::start()) return false;
        QString why;
        onService([&] {
            const devservice::DevUser *demo = service.accounts().userByEmail(devservice::kDemoEmail);
            const devservice::DevUser *lena = service.accounts().userByEmail(devservice::kSecondDemoEmail);
            if (!demo || !lena) {
                why = QStringLiteral("no demo accounts");
                return;
            }
            demoId = demo->id;
            auto &store = service.stores().get<devservice::MessageStore>();
            const auto sent = store.send(lena->id, {{"conversation_id", openConversationId}, {"text", "Начинаем"}});
            if (sent.refused()) {
                why = "the second account cannot write: " + sent.error;
                return;
            }
            for (const auto &push : sent.pushes) {
                for (const QString &user : push.userIds) service.pushToUser(user, push.type, push.payload);
                if (push.type == QLatin1String("message.new") && push.userIds.contains(demoId))
                    messageTemplate = push.payload.value("message").toObject();
            }
            lastSentIndex = messageTemplate.value("msg_index").toInteger();
        });
        if (!why.isEmpty()) return fail(why);
        if (lastSentIndex <= 0) return fail("no message index in the stored message");
        if (!spinUntil([&] { return shownIndex() == lastSentIndex; }, 10'000)) return fail("the stored message never showed");
        return true;
    }

    MessagesProvider &messages() { return locator.get<MessagesProvider>(); }
    qint64 shownIndex() {
        const MessageListModel &list = messages().list();
        return list.count() > 0 ? list.at(0).msgIndex : 0;
    }

    // Set while the heap of live messages is compared with history's: they then carry texts as long
    // as the seeded history's (a longer text alone costs a few hundred bytes a message more).
    bool historyLikeTexts = false;

    // One new message from another member, as the service pushes it (on the service's thread).
    void pushNext() {
        const qint64 index = ++lastSentIndex;
        ++burstMessages;
        QJsonObject m = messageTemplate;
        m.insert("message_id", QStringLiteral("burst-%1").arg(index));
        m.insert("msg_index", index);
        static const char16_t *const kShortTexts[] = {u"Согласен, давайте так и сделаем.", u"Посмотрю после обеда.",
                                                      u"Кто-нибудь видел вчерашние логи сборки?", u"Отличная работа! 🎉"};
        m.insert("text", historyLikeTexts
                             ? QString::fromUtf16(kShortTexts[index % std::size(kShortTexts)])
                             : QStringLiteral("Сообщение %1 из потока: обычная строка средней длины, как в живом чате.").arg(index));
        service.pushToUser(demoId, QStringLiteral("message.new"), QJsonObject{{"message", m}});
    }

    void pushMany(qint64 count) {
        onService([&] {
            for (qint64 i = 0; i < count; ++i) pushNext();
        });
    }

    // The wire, on the service's thread: every millisecond, the messages due by now at `perSecond`.
    void startWire(qint64 perSecond) {
        onService([&] {
            burstMessages = 0;
            sinceWireStarted.start();
            wire = std::make_unique<QTimer>();
            wire->setTimerType(Qt::PreciseTimer);
            wire->setInterval(1);
            QObject::connect(wire.get(), &QTimer::timeout, wire.get(), [this, perSecond] {
                const qint64 due = perSecond * sinceWireStarted.nsecsElapsed() / 1'000'000'000;
                while (burstMessages < due) pushNext();
            });
            wire->start();
        });
    }
    void stopWire() {
        onService([&] { wire.reset(); });
    }

    // Runs the event loop (drawing as the program does) until `done` or `ms` of wall time, with the
    // manual clock following wall time. The loop sleeps between events and wakes each millisecond to
    // move the clock and look at `done`: spinning it would count a busy core into the client's CPU.
    bool runUntil(const std::function<bool()> &done, int ms) {
        if (done()) return true;
        WallTime clockStep;
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            followWallTime(clockStep);
            if (done() || clockStep.wall.elapsed() >= ms) loop.quit();
        });
        tick.start();
        loop.exec();
        return done();
    }
};

LoadRig *loadRig(benchmark::State &state) { return sharedComposedRig<LoadRig>(state); }

// The heap one message holds in the open list: paged in from history against arrived live (after its
// highlight as a new message has ended).
void BM_MemoryRealtimeVsHistory(benchmark::State &state) {
    LoadRig *rig = loadRig(state);
    if (!rig) return;
    constexpr qsizetype kMessages = 2000;
    for (auto _ : state) {
        MessageListModel &list = *rig->messages().model();
        const qsizetype rowsBefore = list.count();
        const size_t before = heapInUse();
        while (list.count() < rowsBefore + kMessages && list.canFetchMore({})) {
            list.fetchMore({});
            rig->runUntil([&] { return !list.isFetching(); }, 10'000);
        }
        rig->settleFor(500);
        const qsizetype paged = list.count() - rowsBefore;
        const size_t afterHistory = heapInUse();

        // Live arrivals, the first batch of which also pays what the window builds once (rows for the
        // list's new end, their scene nodes, glyphs): it is reported apart, and a second batch
        // measures what each live message itself holds.
        const auto liveBatch = [&] {
            const qsizetype rowsBefore = list.count();
            const size_t heapBefore = heapInUse();
            for (qsizetype sent = 0; sent < kMessages; sent += 100) {
                rig->pushMany(100);
                rig->runUntil([&] { return rig->shownIndex() == rig->lastSentIndex; }, 10'000);
            }
            rig->runUntil([] { return false; }, 4000);  // the highlight of the newest ends after 3 s
            rig->settleFor(300);
            const qsizetype rows = list.count() - rowsBefore;
            return std::pair{rows, rows > 0 ? (double(heapInUse()) - double(heapBefore)) / double(rows) : 0.0};
        };
        rig->historyLikeTexts = true;
        const auto [firstRows, firstBytes] = liveBatch();
        const auto [live, liveBytes] = liveBatch();
        rig->historyLikeTexts = false;

        state.counters["history_rows"] = double(paged);
        state.counters["history_bytes_per_msg"] = paged > 0 ? double(afterHistory - before) / double(paged) : 0;
        state.counters["live_first_batch_rows"] = double(firstRows);
        state.counters["live_first_batch_bytes_per_msg"] = firstBytes;
        state.counters["live_rows"] = double(live);
        state.counters["live_bytes_per_msg"] = liveBytes;
    }
}

void BM_Burst(benchmark::State &state) {
    LoadRig *rig = loadRig(state);
    if (!rig) return;
    const qint64 perSecond = state.range(0);
    for (auto _ : state) {
        rig->settleFor(500);
        QQuickWindow *window = rig->harness->window();
        int frames = 0;
        qint64 longestGapMs = 0;
        QElapsedTimer sinceFrame;
        sinceFrame.start();
        const auto frameSeen = QObject::connect(window, &QQuickWindow::afterRendering, window, [&] {
            ++frames;
            longestGapMs = std::max(longestGapMs, sinceFrame.restart());
        }, Qt::DirectConnection);

        const qint64 firstIndex = rig->lastSentIndex;
        qint64 worstLag = 0;
        const double cpuBefore = processCpuSeconds();
        const double serviceCpuBefore = rig->serviceThread->cpuSeconds();
        rig->startWire(perSecond);
        QElapsedTimer burst;
        burst.start();
        rig->runUntil([&] {
            worstLag = std::max(worstLag, rig->lastSentIndex - rig->shownIndex());
            return burst.elapsed() >= kBurstSeconds * 1000;
        }, kBurstSeconds * 1000 + 1000);
        rig->stopWire();
        const qint64 burstMs = burst.elapsed();
        const int burstFrames = frames;
        const qint64 lagAtEnd = rig->lastSentIndex - rig->shownIndex();
        QElapsedTimer drain;
        drain.start();
        rig->runUntil([&] { return rig->shownIndex() == rig->lastSentIndex; }, 60'000);
        const qint64 drainMs = drain.elapsed();
        const double cpu = processCpuSeconds() - cpuBefore;
        const double serviceCpu = rig->serviceThread->cpuSeconds() - serviceCpuBefore;
        QObject::disconnect(frameSeen);

        const qint64 sent = rig->lastSentIndex - firstIndex;
        state.counters["sent"] = double(sent);
        state.counters["lag_at_end"] = double(lagAtEnd);
        state.counters["worst_lag"] = double(worstLag);
        state.counters["catch_up_ms"] = double(drainMs);
        state.counters["frames_per_s"] = double(burstFrames) * 1000.0 / double(std::max<qint64>(burstMs, 1));
        state.counters["longest_frame_gap_ms"] = double(longestGapMs);
        state.counters["client_us_per_msg"] = sent > 0 ? (cpu - serviceCpu) * 1e6 / double(sent) : 0;
        state.counters["service_us_per_msg"] = sent > 0 ? serviceCpu * 1e6 / double(sent) : 0;
        state.counters["rows"] = double(rig->messages().list().count());
    }
}

// After the bursts the open list holds its window; opening another conversation lets it go.
void BM_OpenAnotherConversation(benchmark::State &state) {
    LoadRig *rig = loadRig(state);
    if (!rig) return;
    for (auto _ : state) {
        auto &conversations = rig->locator.get<ConversationsProvider>();
        QString other;
        for (const Conversation &c : conversations.conversations())
            if (c.id != rig->openConversationId) other = c.id;
        const qsizetype rowsBefore = rig->messages().list().count();
        const size_t before = heapInUse();
        conversations.selectConversation(other);
        rig->settleFor(2000);
        const size_t after = heapInUse();
        state.counters["rows_before"] = double(rowsBefore);
        state.counters["rows_after"] = double(rig->messages().list().count());
        state.counters["heap_before_MiB"] = double(before) / (1024.0 * 1024.0);
        state.counters["heap_given_back_MiB"] = (double(before) - double(after)) / (1024.0 * 1024.0);
    }
}

} // namespace

BENCHMARK(BM_MemoryRealtimeVsHistory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Burst)->Arg(2000)->Arg(5000)->Arg(10000)->ArgName("per_s")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAnotherConversation)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    qputenv("VINTORRA_DEVSERVICE_SEED_MESSAGES", QByteArray::number(kLoadLongChannelMessages));
    return vintorra::testing::runComposedClientBenchmarks(argc, argv);
}
