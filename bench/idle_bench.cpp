// The client at rest: every area registered as at start-up, the application's page stack with the
// real main screen, the demo member signed in to the devservice in-process, the long first channel
// open (older pages behind it). The window then sits untouched for ten seconds of wall time while
// the benchmark counts the frames drawn, the event loop's wake-ups and the timer events delivered;
// again after the members page was opened, searched and left, after settings pages were visited,
// after the composer's pickers (emoji, GIFs, stickers, mentions, commands) and the reaction picker
// were opened and closed, and after a picture sent into the channel was opened in the image viewer
// and closed; each through clicks and keys on the real views. At rest nothing should be drawn and
// the loop should wake at most once a second.
//
// The service's clock is the tests' manual clock: what waits on it (heartbeat, catch-up) is not
// counted here; what runs on Qt's own timers and animations is.
#include "composed_client_rig.h"

#include <QAbstractEventDispatcher>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest/QTest>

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

    // The item of that name the window shows, if any (a name can stand on hidden items as well).
    QQuickItem *shown(const QString &name) { return QmlHarness::shownIn(harness->window()->contentItem(), name); }

    bool clickShown(const QString &name, int settleMs = 800) {
        QQuickItem *item = shown(name);
        if (!item) {
            std::fprintf(stderr, "not shown: %s\n", qPrintable(name));
            return false;
        }
        harness->click(item);
        settleFor(settleMs);
        return true;
    }

    QQuickItem *composerField() {
        QQuickItem *input = shown(QStringLiteral("messageInput"));
        QQuickItem *holder = input ? QmlHarness::shownIn(input, QStringLiteral("composerField")) : nullptr;
        auto *field = holder ? holder->property("field").value<QQuickItem *>() : nullptr;
        return field ? field : holder;
    }

    // The composer's emoji, GIF and sticker tabs, then the mention and command pickers typed open,
    // each closed as a user closes it.
    void visitComposerPickers() {
        if (!clickShown(QStringLiteral("emojiToggle"), 1500)) return;
        for (const char *tab : {"mediaTab1", "mediaTab2", "mediaTab0"}) {
            clickShown(QString::fromLatin1(tab), 1500);
            harness->saveForReview(QStringLiteral("idle-picker-%1").arg(QString::fromLatin1(tab)));
        }
        harness->key(Qt::Key_Escape);
        settleFor(500);
        if (shown(QStringLiteral("mediaPickerPanel"))) clickShown(QStringLiteral("emojiToggle"));
        for (const char *opener : {"@", "/"}) {
            QQuickItem *field = composerField();
            if (!field) return;
            field->forceActiveFocus();
            typeText(QString::fromLatin1(opener));
            settleFor(1500);
            harness->saveForReview(QStringLiteral("idle-composer-%1").arg(opener[0] == '@' ? "mentions" : "commands"));
            harness->key(Qt::Key_Escape);
            harness->key(Qt::Key_Backspace);
            settleFor(500);
        }
    }

    // The message menu of the newest message, "add a reaction", the bar's "+", and Escape.
    void visitReactionPicker() {
        QQuickItem *list = shown(QStringLiteral("timelineList"));
        if (!list) return;
        const QPointF point = list->mapToScene(QPointF(list->width() / 2, list->height() - 30));
        QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier, point.toPoint());
        settleFor(500);
        if (!clickShown(QStringLiteral("menu_add_reaction"))) {
            harness->key(Qt::Key_Escape);
            return;
        }
        clickShown(QStringLiteral("quickReactionMore"), 1500);
        harness->saveForReview(QStringLiteral("idle-reaction-picker"));
        harness->key(Qt::Key_Escape);
        settleFor(500);
        if (shown(QStringLiteral("quickReactionBar"))) harness->key(Qt::Key_Escape);
    }

    // A picture sent into the open channel through the composer (what the file picker hands over),
    // waited for until the timeline shows it.
    QTemporaryDir folder;
    bool sendPicture() {
        if (shown(QStringLiteral("imageFrame"))) return true;
        QQuickItem *input = shown(QStringLiteral("messageInput"));
        auto *composer = input ? input->property("composer").value<QObject *>() : nullptr;
        if (!composer) return false;
        QImage image(1600, 1000, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        const QString path = folder.filePath(QStringLiteral("picture.png"));
        image.save(path);
        QMetaObject::invokeMethod(composer, "attachFiles", Q_ARG(QList<QUrl>, QList<QUrl>{QUrl::fromLocalFile(path)}));
        settleFor(1500);
        clickShown(QStringLiteral("sendButton"), 500);
        QElapsedTimer waited;
        waited.start();
        while (!shown(QStringLiteral("imageFrame")) && waited.elapsed() < 20'000) settleFor(200);
        return shown(QStringLiteral("imageFrame")) != nullptr;
    }

    // The picture clicked open in the image viewer, zoomed in, and closed with Escape.
    void visitImageViewer() {
        if (!sendPicture()) {
            std::fprintf(stderr, "the picture never reached the timeline\n");
            return;
        }
        settleFor(1500);
        clickShown(QStringLiteral("imageFrame"), 1500);
        clickShown(QStringLiteral("zoomInButton"));
        harness->saveForReview(QStringLiteral("idle-image-viewer"));
        harness->key(Qt::Key_Escape);
        settleFor(800);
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

// Ten seconds untouched after `visit` went through the pages as a user does.
template <typename Visit>
void restAfter(benchmark::State &state, const char *what, Visit visit) {
    IdleRig *rig = sharedRig(state);
    if (!rig) return;
    RestFigures f;
    for (auto _ : state) {
        state.PauseTiming();
        visit(*rig);
        state.ResumeTiming();
        f = rig->rest();
    }
    report(state, what, f);
}

void BM_RestAfterMembersPage(benchmark::State &state) {
    restAfter(state, "after the members page", [](IdleRig &rig) { rig.visitMembers(); });
}

void BM_RestAfterSettingsPages(benchmark::State &state) {
    restAfter(state, "after settings pages", [](IdleRig &rig) {
        for (const char *page : {"AppearanceSettingsScreen", "NotificationSettingsScreen", "ReactionPresetsScreen"})
            rig.visitPage(QString::fromLatin1(page));
    });
}

void BM_RestAfterComposerPickers(benchmark::State &state) {
    restAfter(state, "after the composer's pickers", [](IdleRig &rig) { rig.visitComposerPickers(); });
}

void BM_RestAfterReactionPicker(benchmark::State &state) {
    restAfter(state, "after the reaction picker", [](IdleRig &rig) { rig.visitReactionPicker(); });
}

void BM_RestAfterImageViewer(benchmark::State &state) {
    restAfter(state, "after the image viewer", [](IdleRig &rig) {
        rig.visitImageViewer();
        rig.harness->saveForReview(QStringLiteral("idle-image-viewer-closed"));
    });
}

} // namespace

BENCHMARK(BM_RestLongChannelOpen)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestAfterMembersPage)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestAfterSettingsPages)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestAfterComposerPickers)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestAfterReactionPicker)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestAfterImageViewer)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    qputenv("VINTORRA_DEVSERVICE_SEED_MESSAGES", QByteArray::number(kIdleLongChannelMessages));
    return vintorra::testing::runComposedClientBenchmarks(argc, argv);
}
