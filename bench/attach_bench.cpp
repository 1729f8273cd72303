// A picture attached into a long conversation, as a user does it: the composed client (every area
// registered as at start-up, the page stack with the real main screen, the demo member signed in to
// the devservice in-process) with a channel of 20,000 messages open, scrolled up through older pages
// so the timeline holds many rows (or after the members page was opened, searched and left, where a
// picture once froze the window), then a picture handed to the composer's attach path (what the file
// picker does when a file is chosen). Measured from the attach until the upload has settled: the
// objects created and the timeline rows among them still alive (rows built again show up here), the
// longest the event loop went without coming back (the window frozen), the CPU taken and the rows the timeline
// holds before and after. Attaching must touch the composer, not lay out the timeline again.
#include "composed_client_rig.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <QMutex>
#include <QSet>

using namespace vintorra;
using namespace vintorra::testing;

// Qt's object-creation hook (the one inspection tools use): an array of entry points in QtCore.
extern "C" Q_DECL_IMPORT quintptr qtHookData[];

namespace {

constexpr int kAttachLongChannelMessages = 20'000;
constexpr int kAddQObjectHook = 3;

constexpr int kRemoveQObjectHook = 4;

// Every object made while the hook is set, and whether it is still alive.
// (The network's threads make objects too.)
QMutex g_createdLock;
QSet<QObject *> g_created;
qint64 g_createdCount = 0;
void objectMade(QObject *o) {
    const QMutexLocker lock(&g_createdLock);
    g_created.insert(o);
    ++g_createdCount;
}
void objectGone(QObject *o) {
    const QMutexLocker lock(&g_createdLock);
    g_created.remove(o);
}
int rowsAmong(const QSet<QObject *> &objects) {
    const QMutexLocker lock(&g_createdLock);
    int rows = 0;
    for (QObject *o : objects)
        if (QByteArray(o->metaObject()->className()).startsWith("MessageBubble")) ++rows;
    return rows;
}

// The longest the event loop went without serving a timer that asks to run every 5 ms: the longest
// the window could not have drawn or answered a click.
struct StallProbe {
    QTimer tick;
    QElapsedTimer since;
    qint64 longestMs = 0;
    StallProbe() {
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, &tick, [this] { longestMs = std::max(longestMs, since.restart()); });
        since.start();
        tick.start();
    }
};

struct AttachRig : ComposedClientRig {
    QTemporaryDir folder;

    int timelineRows() {
        QQuickItem *list = harness->find(QStringLiteral("timelineList"));
        if (!list) return -1;
        int rows = 0;
        for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems())
            if (QByteArray(child->metaObject()->className()).startsWith("MessageBubble")) ++rows;
        return rows;
    }

    // Page Up on the timeline, as holding the key does, so older pages come in.
    void scrollUp(int presses) {
        QQuickItem *list = harness->find(QStringLiteral("timelineList"));
        if (!list) return;
        list->forceActiveFocus();
        for (int i = 0; i < presses; ++i) {
            harness->key(Qt::Key_PageUp);
            settleFor(100);
        }
        settleFor(1500);
    }

    QObject *composer() {
        QQuickItem *input = harness->find(QStringLiteral("messageInput"));
        return input ? input->property("composer").value<QObject *>() : nullptr;
    }

    void removeAttachments(QObject *composer) {
        auto *provider = composer->property("attachments").value<QObject *>();
        auto *model = provider ? provider->property("model").value<QAbstractItemModel *>() : nullptr;
        if (!model) return;
        const int role = model->roleNames().key("attachmentId", -1);
        QStringList ids;
        for (int row = 0; row < model->rowCount(); ++row) ids.append(model->index(row, 0).data(role).toString());
        for (const QString &id : ids) QMetaObject::invokeMethod(composer, "removeAttachment", Q_ARG(QString, id));
    }

    QUrl picture(int n) {
        QImage image(1600, 1000, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((n * 47) % 360, 160, 200));
        const QString path = folder.filePath(QStringLiteral("picture-%1.png").arg(n));
        image.save(path);
        return QUrl::fromLocalFile(path);
    }
};

void BM_AttachPictureIntoLongConversation(benchmark::State &state) {
    AttachRig *rig = sharedComposedRig<AttachRig>(state);
    if (!rig) return;
    QObject *composer = rig->composer();
    if (!composer) {
        state.SkipWithError("no composer on the main screen");
        return;
    }
    if (state.range(1)) rig->visitMembers();
    rig->scrollUp(int(state.range(0)));
    int attached = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QUrl file = rig->picture(++attached);
        const int rowsBefore = rig->timelineRows();
        state.ResumeTiming();
        const double cpu = processCpuSeconds();
        g_created.clear();
        g_createdCount = 0;
        qtHookData[kAddQObjectHook] = reinterpret_cast<quintptr>(&objectMade);
        qtHookData[kRemoveQObjectHook] = reinterpret_cast<quintptr>(&objectGone);
        qint64 longestStallMs = 0;
        {
            StallProbe probe;
            QMetaObject::invokeMethod(composer, "attachFiles", Q_ARG(QList<QUrl>, QList<QUrl>{file}));
            rig->settleFor(2000);
            longestStallMs = probe.longestMs;
        }
        qtHookData[kAddQObjectHook] = 0;
        qtHookData[kRemoveQObjectHook] = 0;
        state.counters["objects_created"] = double(g_createdCount);
        state.counters["rows_built"] = rowsAmong(g_created);
        state.counters["longest_stall_ms"] = double(longestStallMs);
        state.counters["cpu_s"] = processCpuSeconds() - cpu;
        state.counters["rows_before"] = rowsBefore;
        state.counters["rows_after"] = rig->timelineRows();
        state.PauseTiming();
        // The next attach starts from an empty strip, as a new message's would.
        rig->removeAttachments(composer);
        rig->settleFor(500);
        state.ResumeTiming();
    }
}

} // namespace

// The arguments: Page Up presses before the attach (older pages brought into the timeline), and
// whether the members page was opened, searched and left first.
BENCHMARK(BM_AttachPictureIntoLongConversation)
    ->Args({0, 0})
    ->Args({40, 0})
    ->Args({0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    qputenv("VINTORRA_DEVSERVICE_SEED_MESSAGES", QByteArray::number(kAttachLongChannelMessages));
    return vintorra::testing::runComposedClientBenchmarks(argc, argv);
}
