// Holding Page Up in a long conversation: the composed client (standard modules, the real main
// screen, the demo member signed in to the devservice in-process) with the long first channel open,
// the timeline given the keyboard focus, and Page Up pressed at the key-repeat rate (30 a second)
// for ten seconds of wall time. Presses are posted when they fall due by the wall clock, as a
// display server queues them, so a loop that falls behind builds a backlog instead of slowing the
// presses down. Reported: the process's CPU share meanwhile, how late each press was handled after
// it fell due (median and worst), the presses still unhandled at the end, the frames drawn and how
// far the list scrolled. The goal: no backlog, under half a core.
#include "composed_client_rig.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

constexpr int kPageUpLongChannelMessages = 20'000;
constexpr int kPageUpSeconds = 10;
constexpr int kRepeatPerSecond = 30;

// Hears each Page Up the window is given and notes how long after it fell due it came.
class PressLateness : public QObject {
public:
    const QElapsedTimer *wall = nullptr;
    QList<qint64> dueMs;  // by press, in the order posted
    QList<qint64> lateMs;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_PageUp &&
            lateMs.size() < dueMs.size())
            lateMs.append(wall->elapsed() - dueMs.at(lateMs.size()));
        return false;
    }
};

void BM_HoldPageUp(benchmark::State &state) {
    auto *rig = sharedComposedRig<ComposedClientRig>(state);
    if (!rig) return;
    QQuickWindow *window = rig->harness->window();
    QQuickItem *list = rig->harness->find(QStringLiteral("timelineList"));
    if (!list) {
        state.SkipWithError("no timeline");
        return;
    }
    list->forceActiveFocus();
    rig->settleFor(500);
    const double startY = list->property("contentY").toDouble();

    PressLateness presses;
    int frames = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        presses.wall = &wall;
        window->installEventFilter(&presses);
        const auto framesSeen = QObject::connect(window, &QQuickWindow::afterRendering, window, [&frames] { ++frames; },
                                                 Qt::DirectConnection);
        ComposedClientRig::WallTime sinceClockMoved;
        const double cpuBefore = processCpuSeconds();
        QTimer pacer;
        pacer.setTimerType(Qt::PreciseTimer);
        pacer.setInterval(5);
        QObject::connect(&pacer, &QTimer::timeout, window, [&] {
            rig->followWallTime(sinceClockMoved);
            const qint64 now = wall.elapsed();
            const int due = int(std::min<qint64>(now, kPageUpSeconds * 1000) * kRepeatPerSecond / 1000);
            while (presses.dueMs.size() < due) {
                presses.dueMs.append(qint64(presses.dueMs.size()) * 1000 / kRepeatPerSecond);
                QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier, QString(), true));
                QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_PageUp, Qt::NoModifier, QString(), true));
            }
        });
        pacer.start();
        QEventLoop loop;
        QTimer::singleShot(kPageUpSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        pacer.stop();
        cpuSeconds = processCpuSeconds() - cpuBefore;
        QObject::disconnect(framesSeen);
        window->removeEventFilter(&presses);
    }
    QList<qint64> late = presses.lateMs;
    std::sort(late.begin(), late.end());
    state.counters["presses"] = double(presses.dueMs.size());
    state.counters["unhandled_at_end"] = double(presses.dueMs.size() - presses.lateMs.size());
    state.counters["late_median_ms"] = late.isEmpty() ? -1 : double(late.at(late.size() / 2));
    state.counters["late_worst_ms"] = late.isEmpty() ? -1 : double(late.last());
    state.counters["cpu_percent"] = 100.0 * cpuSeconds / kPageUpSeconds;
    state.counters["frames_per_s"] = double(frames) / kPageUpSeconds;
    state.counters["scrolled_px"] = std::abs(startY - list->property("contentY").toDouble());
}

} // namespace

BENCHMARK(BM_HoldPageUp)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    qputenv("VINTORRA_DEVSERVICE_SEED_MESSAGES", QByteArray::number(kPageUpLongChannelMessages));
    return vintorra::testing::runComposedClientBenchmarks(argc, argv);
}
