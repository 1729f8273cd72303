// The members page of a large space, as a user meets it: the composed client (every area registered
// as at start-up, the page stack with the real main screen, the demo member signed in to the
// devservice, which runs on a thread of its own as a remote server would) opens the members page of
// its largest space (20,000 members), pages down through ten pages of the table, searches, clears
// the search and leaves. Measured: the heap in use (the whole process's, and the client's thread's
// arena alone, apart from what the service builds as it answers), the resident size and the CPU (the
// process's and the client's thread's) over five seconds untouched, before the first visit and after
// each of three visits; and the CPU each visit took. Leaving the page must give back what it held
// and leave nothing running: the heap after a visit stays near the heap before, and the rest costs
// nothing. The objects made during each visit and still alive after it are named by class, so what a
// visit leaves behind shows apart from the heap that Qt's own caches keep from the first visit on.
#include "composed_client_rig.h"

#include "families/space_store.h"

#include <QAbstractEventDispatcher>
#include <QMutex>
#include <QQmlContext>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <malloc.h>

extern "C" Q_DECL_IMPORT quintptr qtHookData[];

using namespace vintorra;
using namespace vintorra::testing;

namespace {

constexpr int kLargeSpaceMembers = 20'000;
constexpr int kPagesVisited = 10;
constexpr int kRestSeconds = 5;

double heapInUseMiB() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// The heap in use in malloc's main arena alone: the client's UI thread allocates there, while the
// service, on a thread of its own, has an arena of its own (what it builds as it answers, such as
// the member records it makes as pages are asked for, is the server's memory, not the client's).
double mainArenaInUseMiB() {
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    if (!out) return 0;
    malloc_info(0, out);
    std::fclose(out);
    const QByteArray info(text, qsizetype(size));
    std::free(text);
    // <heap nr="0"> … <total type="fast" … size="F"/><total type="rest" … size="R"/>
    // <system type="current" size="C"/> … </heap>: in use is C - F - R, less the free top of the
    // arena, which no bin holds (mallinfo's `keepcost` is the main arena's).
    const qsizetype start = info.indexOf("<heap nr=\"0\">");
    const qsizetype end = info.indexOf("</heap>", start);
    if (start < 0 || end < 0) return 0;
    const QByteArray heap = info.mid(start, end - start);
    const auto sizeOf = [&heap](const QByteArray &tag) -> double {
        const qsizetype at = heap.indexOf(tag);
        const qsizetype attribute = at < 0 ? -1 : heap.indexOf("size=\"", at);
        if (attribute < 0) return 0;
        const qsizetype from = attribute + 6;
        return heap.mid(from, heap.indexOf('"', from) - from).toDouble();
    };
    const double inUse = sizeOf("<system type=\"current\"") - sizeOf("<total type=\"fast\"") - sizeOf("<total type=\"rest\"") -
                         double(mallinfo2().keepcost);
    return inUse / (1024.0 * 1024.0);
}

// Qt's object hooks: every QObject made and destroyed while they are set.
constexpr int kAddQObjectHook = 3;
constexpr int kRemoveQObjectHook = 4;
QMutex g_objectsLock;
QSet<QObject *> g_made;
void objectMade(QObject *o) {
    const QMutexLocker lock(&g_objectsLock);
    g_made.insert(o);
}
void objectGone(QObject *o) {
    const QMutexLocker lock(&g_objectsLock);
    g_made.remove(o);
}

// The objects made since `watchObjects` and still alive, counted by class, most first.
void watchObjects() {
    {
        const QMutexLocker lock(&g_objectsLock);
        g_made.clear();
    }
    qtHookData[kAddQObjectHook] = reinterpret_cast<quintptr>(&objectMade);
    qtHookData[kRemoveQObjectHook] = reinterpret_cast<quintptr>(&objectGone);
}
std::pair<qsizetype, QString> survivors() {
    qtHookData[kAddQObjectHook] = 0;
    qtHookData[kRemoveQObjectHook] = 0;
    const QMutexLocker lock(&g_objectsLock);
    QHash<QByteArray, int> byClass;
    for (QObject *o : std::as_const(g_made)) {
        QByteArray name = o->metaObject()->className();
        // A context is named by the file that made it and the object it serves.
        if (auto *context = qobject_cast<QQmlContext *>(o)) {
            name += " " + context->baseUrl().fileName().toUtf8();
            name += context->isValid() ? " (valid)" : " (invalid)";
            if (QObject *up = context->parent()) name += QByteArray(" under ") + up->metaObject()->className();
        }
        ++byClass[name];
    }
    QList<std::pair<int, QByteArray>> ranked;
    for (auto it = byClass.cbegin(); it != byClass.cend(); ++it) ranked.append({it.value(), it.key()});
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QString named;
    for (qsizetype i = 0; i < std::min<qsizetype>(ranked.size(), 8); ++i)
        named += QStringLiteral("%1×%2 ").arg(ranked.at(i).first).arg(QString::fromUtf8(ranked.at(i).second));
    return {g_made.size(), named};
}

struct RestFigures {
    double cpuPercent = 0;        // the process's, the service's thread included
    double clientCpuPercent = 0;  // the client's UI thread's
    double wakeUpsPerSecond = 0;
    int frames = 0;
    double heapMiB = 0;
    double clientHeapMiB = 0;
    double rssMiB = 0;
    QString busiest;  // who the timer events woke, most first
};

struct MembersRig : ComposedClientRig {
    MembersRig() : ComposedClientRig(ServiceOn::ownThread) {}

    QString largestSpaceId;

    bool pickLargestSpace() {
        qsizetype most = -1;
        const QList<Space> shown = spaces().spaces();
        onService([&] {
            auto &store = service.stores().get<devservice::SpaceStore>();
            for (const Space &space : shown) {
                const qsizetype size = store.memberIdsOf(space.spaceId).size();
                if (size > most) {
                    most = size;
                    largestSpaceId = space.spaceId;
                }
            }
        });
        return most >= kLargeSpaceMembers;
    }

    RestFigures rest() {
        settleFor(1500);  // the page's closing transition and the replies still on their way end first
        RestFigures figures;
        const RestWatch rest = watchRest(harness->window(), kRestSeconds);
        figures.frames = rest.frames;
        figures.cpuPercent = 100.0 * rest.cpuSeconds / kRestSeconds;
        figures.clientCpuPercent = 100.0 * rest.clientThreadCpuSeconds / kRestSeconds;
        figures.wakeUpsPerSecond = double(rest.wakeUps) / kRestSeconds;
        for (auto it = rest.timersByReceiver.cbegin(); it != rest.timersByReceiver.cend(); ++it)
            if (it.value() > kRestSeconds) figures.busiest += QStringLiteral("%1×%2 ").arg(it.value()).arg(QString::fromUtf8(it.key()));
        figures.heapMiB = heapInUseMiB();
        figures.clientHeapMiB = mainArenaInUseMiB();
        figures.rssMiB = residentMiB();
        return figures;
    }

    // Open, page down through the table, search, clear the search, leave.
    void visitLargeMembersPage() {
        openMembers(largestSpaceId);
        settleFor(1500);
        for (int page = 1; page < kPagesVisited; ++page) {
            if (QQuickItem *table = harness->find(QStringLiteral("membersTable")))
                QMetaObject::invokeMethod(table, "positionViewAtEnd");
            harness->settle();
            QQuickItem *more = harness->find(QStringLiteral("loadMore"));
            if (!more || !more->isVisible()) break;
            harness->click(more);
            settleFor(300);
        }
        searchMembers(QStringLiteral("an"));
        settleFor(1500);
        if (QQuickItem *clear = harness->find(QStringLiteral("clearSearch"))) harness->click(clear);
        settleFor(1000);
        goBack();
    }
};

void report(benchmark::State &state, const char *prefix, const RestFigures &f) {
    const std::string p(prefix);
    state.counters[p + "_heap_MiB"] = f.heapMiB;
    state.counters[p + "_client_heap_MiB"] = f.clientHeapMiB;
    state.counters[p + "_rss_MiB"] = f.rssMiB;
    state.counters[p + "_cpu_percent"] = f.cpuPercent;
    state.counters[p + "_client_thread_cpu_percent"] = f.clientCpuPercent;
    state.counters[p + "_wakeups_per_s"] = f.wakeUpsPerSecond;
    state.counters[p + "_frames"] = f.frames;
}

void BM_MembersPageOfLargeSpace(benchmark::State &state) {
    MembersRig *rig = sharedComposedRig<MembersRig>(state);
    if (!rig) return;
    if (!rig->pickLargestSpace()) {
        state.SkipWithError("no large space seeded");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const RestFigures before = rig->rest();
        state.ResumeTiming();
        double visitCpu = 0;
        RestFigures after;
        for (int visit = 1; visit <= 3; ++visit) {
            const double cpu = processCpuSeconds();
            watchObjects();
            rig->visitLargeMembersPage();
            visitCpu += processCpuSeconds() - cpu;
            after = rig->rest();
            const auto [alive, named] = survivors();
            std::fprintf(stderr, "after visit %d: %lld objects made during it still alive: %s\n", visit,
                         static_cast<long long>(alive), qPrintable(named));
            if (visit == 3) state.counters["objects_left_by_last_visit"] = double(alive);
            for (const QString &running : runningAnimations(rig->harness->window()))
                std::fprintf(stderr, "after visit %d: running: %s\n", visit, qPrintable(running));
            if (!after.busiest.isEmpty()) std::fprintf(stderr, "after visit %d: timer events: %s\n", visit, qPrintable(after.busiest));
            std::fprintf(stderr,
                         "after visit %d: heap %.1f MiB (%+.1f), the client's thread's %.1f MiB (%+.1f), rss %.1f MiB, cpu %.1f %% "
                         "(the client's thread %.1f %%), %.1f wake-ups/s, %d frames\n",
                         visit, after.heapMiB, after.heapMiB - before.heapMiB, after.clientHeapMiB,
                         after.clientHeapMiB - before.clientHeapMiB, after.rssMiB, after.cpuPercent, after.clientCpuPercent,
                         after.wakeUpsPerSecond, after.frames);
        }
        report(state, "before", before);
        report(state, "after", after);
        state.counters["heap_growth_MiB"] = after.heapMiB - before.heapMiB;
        state.counters["client_heap_growth_MiB"] = after.clientHeapMiB - before.clientHeapMiB;
        state.counters["visit_cpu_s"] = visitCpu / 3;
    }
}

} // namespace

BENCHMARK(BM_MembersPageOfLargeSpace)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    qputenv("VINTORRA_DEVSERVICE_SEED_MEMBERS", QByteArray::number(kLargeSpaceMembers));
    return vintorra::testing::runComposedClientBenchmarks(argc, argv);
}
