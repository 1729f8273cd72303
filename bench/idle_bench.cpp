// The client at rest: every area registered as at start-up, the application's page stack with the
// real main screen, the demo member signed in to the devservice in-process, the long first channel
// open (older pages behind it). The window then sits untouched for ten seconds of wall time while
// the benchmark counts the frames drawn, the event loop's wake-ups and the timer events delivered;
// again after the members page was opened, searched and left, and after a settings page was
// visited. At rest nothing should be drawn and the loop should wake at most once a second.
//
// The service's clock is the tests' manual clock: what waits on it (heartbeat, catch-up) is not
// counted here; what runs on Qt's own timers and animations is.
#include "composed_client_rig.h"

#include <QAbstractEventDispatcher>
#include <QHash>

#include <algorithm>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

constexpr int kIdleLongChannelMessages = 20'000;
constexpr int kRestSeconds = 10;

struct RestFigures {
    int frames = 0;
    int wakeUps = 0;
    int timerEvents = 0;
    double cpuSeconds = 0;
    double rssMiB = 0;
    QString busiest;
    QString focused;      // a focused text field blinks its caret: a timer and a frame twice a second
    QStringList running;  // animations and indicators left running, with the item they sit on
};

struct IdleRig : ComposedClientRig {
    // Ten seconds untouched, the event loop running as the program's does.
    RestFigures rest() {
        settleFor(1500);  // what the last step started (a page's closing transition) ends first
        RestFigures figures;
        QQuickWindow *window = harness->window();
        const RestWatch rest = watchRest(window, kRestSeconds);
        figures.frames = rest.frames;
        figures.wakeUps = rest.wakeUps;
        figures.cpuSeconds = rest.cpuSeconds;
        figures.timerEvents = rest.timerEvents;
        figures.rssMiB = residentMiB();
        figures.running = runningAnimations(window);
        if (QQuickItem *focused = window->activeFocusItem())
            figures.focused = QString::fromLatin1(focused->metaObject()->className()) + QLatin1Char(' ') + focused->objectName() +
                              QLatin1String(" < ") + (focused->parentItem() ? focused->parentItem()->objectName() : QString());
        QList<std::pair<int, QByteArray>> ranked;
        for (auto it = rest.timersByReceiver.cbegin(); it != rest.timersByReceiver.cend(); ++it) ranked.append({it.value(), it.key()});
        std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        for (qsizetype i = 0; i < std::min<qsizetype>(ranked.size(), 4); ++i)
            figures.busiest += QStringLiteral("%1×%2 ").arg(ranked.at(i).first).arg(QString::fromUtf8(ranked.at(i).second));
        return figures;
    }
};

void report(benchmark::State &state, const char *what, const RestFigures &f) {
    state.counters["frames"] = f.frames;
    state.counters["wakeups_per_s"] = double(f.wakeUps) / kRestSeconds;
    state.counters["timer_events_per_s"] = double(f.timerEvents) / kRestSeconds;
    state.counters["cpu_percent"] = 100.0 * f.cpuSeconds / kRestSeconds;
    state.counters["rss_MiB"] = f.rssMiB;
    if (!f.busiest.isEmpty()) std::fprintf(stderr, "%s: timer events by receiver: %s\n", what, qPrintable(f.busiest));
    if (!f.focused.isEmpty()) std::fprintf(stderr, "%s: keyboard focus: %s\n", what, qPrintable(f.focused));
    for (const QString &running : f.running) std::fprintf(stderr, "%s: running: %s\n", what, qPrintable(running));
}

IdleRig *sharedRig(benchmark::State &state) { return sharedComposedRig<IdleRig>(state); }

void BM_RestLongChannelOpen(benchmark::State &state) {
    IdleRig *rig = sharedRig(state);
    if (!rig) return;
    RestFigures f;
    for (auto _ : state) f = rig->rest();
    report(state, "long channel open", f);
}

void BM_RestAfterMembersPage(benchmark::State &state) {
    IdleRig *rig = sharedRig(state);
    if (!rig) return;
    RestFigures f;
    for (auto _ : state) {
        state.PauseTiming();
        rig->visitMembers();
        state.ResumeTiming();
        f = rig->rest();
    }
    report(state, "after the members page", f);
}

void BM_RestAfterSettingsPages(benchmark::State &state) {
    IdleRig *rig = sharedRig(state);
    if (!rig) return;
    RestFigures f;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char *page : {"AppearanceSettingsScreen", "NotificationSettingsScreen", "ReactionPresetsScreen"})
            rig->visitPage(QString::fromLatin1(page));
        state.ResumeTiming();
        f = rig->rest();
    }
    report(state, "after settings pages", f);
}

} // namespace

BENCHMARK(BM_RestLongChannelOpen)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestAfterMembersPage)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestAfterSettingsPages)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    qputenv("VINTORRA_DEVSERVICE_SEED_MESSAGES", QByteArray::number(kIdleLongChannelMessages));
    return vintorra::testing::runComposedClientBenchmarks(argc, argv);
}
