#pragma once

// The composed client as the program starts it, for benchmarks that watch it work: every area
// registered as at start-up, the application's page stack with the real main screen and the
// full-screen layer over it, the demo member
// signed in to the devservice in-process, and the channel with the longest history open.
//
// The client's clock is the tests' manual clock; a benchmark that wants timers on it to run (the
// highlight of a new message, the heartbeat) moves it along with wall time (`followWallTime`).
//
// What runs where: by default the service shares the client's thread, event loop and clock, so a
// figure of the loop (wake-ups, timer events, CPU at rest) counts the service's share too. A rig
// made with `ServiceOn::ownThread` has the service built, run and torn down on a thread of its own
// (`ServiceThread`), as a remote server would be: its sockets, its answers and every frame it
// builds and writes stay off the client's thread, which receives over its real WebSocket on
// loopback. The rig's own calls into the service go through `onService`.
#include "integration/composed_app.h"

#include "dev_service.h"
#include "families/message_store.h"

#include "presentation/navigation/navigator.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/services/page_sweeper.h"

#include "qml_harness.h"
#include "quiet_benchmark_main.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include <pthread.h>
#include <time.h>

namespace vintorra::testing {

inline double residentMiB() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

inline double processCpuSeconds() {
    QFile stat("/proc/self/stat");
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    // Fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? (fields.at(11).toDouble() + fields.at(12).toDouble()) / 100.0 : 0;
}

// Counts timer events by the class of the object they reach, so a benchmark run names who woke.
class TimerEventCounter : public QObject {
public:
    int total = 0;
    QHash<QByteArray, int> byReceiver;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Timer) {
            ++total;
            QByteArray name = watched->metaObject()->className();
            if (!watched->objectName().isEmpty()) name += " " + watched->objectName().toUtf8();
            ++byReceiver[name];
        }
        return false;
    }
};

// The window left untouched for `seconds` with the event loop running as the program's does: the
// frames it drew, the wake-ups and timer events of the loop (by receiver; the watcher's own timer
// not counted), and the process's CPU time meanwhile and the client's thread's alone (a service on
// a thread of its own counts in the first).
struct RestWatch {
    int frames = 0;
    int wakeUps = 0;
    int timerEvents = 0;
    QHash<QByteArray, int> timersByReceiver;
    double cpuSeconds = 0;
    double clientThreadCpuSeconds = 0;
};
inline double callingThreadCpuSeconds() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}
inline RestWatch watchRest(QQuickWindow *window, int seconds) {
    RestWatch rest;
    auto *dispatcher = QAbstractEventDispatcher::instance();
    TimerEventCounter timers;
    QCoreApplication::instance()->installEventFilter(&timers);
    const auto framesSeen = QObject::connect(window, &QQuickWindow::afterRendering, window, [&] { ++rest.frames; },
                                             Qt::DirectConnection);
    const auto wakes = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [&] { ++rest.wakeUps; },
                                        Qt::DirectConnection);
    const double cpuBefore = processCpuSeconds();
    const double threadCpuBefore = callingThreadCpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    rest.cpuSeconds = processCpuSeconds() - cpuBefore;
    rest.clientThreadCpuSeconds = callingThreadCpuSeconds() - threadCpuBefore;
    QObject::disconnect(framesSeen);
    QObject::disconnect(wakes);
    QCoreApplication::instance()->removeEventFilter(&timers);
    rest.timerEvents = timers.total - 1;
    rest.timersByReceiver = timers.byReceiver;
    return rest;
}

// What keeps the animation driver going: every animation or busy indicator still running, named by
// the item it belongs to, whether that item is visible, and its place in the window.
inline QStringList runningAnimations(QQuickWindow *window) {
    QStringList found;
    const auto describe = [](QObject *o) {
        QString text = QString::fromLatin1(o->metaObject()->className());
        if (!o->objectName().isEmpty()) text += QLatin1Char(' ') + o->objectName();
        if (auto *item = qobject_cast<QQuickItem *>(o)) text += item->isVisible() ? QStringLiteral(" (visible)") : QStringLiteral(" (hidden)");
        return text;
    };
    for (QObject *o : window->contentItem()->findChildren<QObject *>()) {
        const bool animation = o->inherits("QQuickAbstractAnimation") || o->inherits("QAbstractAnimation");
        const bool indicator = o->inherits("QQuickBusyIndicator");
        if (indicator && !o->property("running").toBool()) {
            auto *content = o->property("contentItem").value<QQuickItem *>();
            if (content && content->opacity() > 0) {
                QString chain = QStringLiteral("stopped yet drawn at opacity %1: ").arg(content->opacity()) + describe(o);
                for (QObject *up = o->parent(); up && chain.size() < 400; up = up->parent()) chain += QStringLiteral(" < ") + describe(up);
                found.append(chain);
            }
        }
        if (!(animation || indicator) || !o->property("running").toBool()) continue;
        QString chain = describe(o);
        for (QObject *up = o->parent(); up && chain.size() < 400; up = up->parent()) chain += QStringLiteral(" < ") + describe(up);
        found.append(chain);
    }
    return found;
}

// The devservice on a thread of its own. Everything of it is made on that thread (its host's and
// file server's sockets are made when it listens, its connections' when they are accepted), so its
// timers and socket notifiers fire there. Its clock is a manual clock of its own, moved on that
// thread to the client's clock's reading each millisecond: both sides read the same time, as when
// they shared one clock, and no timer of the service fires on the client's thread.
class ServiceThread {
public:
    ServiceThread() {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        run([this] {
            pthread_getcpuclockid(pthread_self(), &m_cpuClock);
            m_service = std::make_unique<devservice::DevService>(m_clock);
            m_follow = std::make_unique<QTimer>();
            m_follow->setTimerType(Qt::PreciseTimer);
            m_follow->setInterval(1);
            QObject::connect(m_follow.get(), &QTimer::timeout, m_follow.get(), [this] {
                const qint64 due = m_clientClockMs.load(std::memory_order_relaxed) - m_clock.monotonicMs();
                if (due > 0) m_clock.advance(Millis(due));
            });
            m_follow->start();
        });
    }
    ~ServiceThread() {
        run([this] {
            m_follow.reset();
            m_service.reset();
        });
        m_thread.quit();
        m_thread.wait();
    }
    ServiceThread(const ServiceThread &) = delete;
    ServiceThread &operator=(const ServiceThread &) = delete;

    devservice::DevService &service() { return *m_service; }

    // Runs `work` on the service's thread and waits for it.
    void run(const std::function<void()> &work) {
        QMetaObject::invokeMethod(&m_context, [&work] { work(); }, Qt::BlockingQueuedConnection);
    }

    // Where the client's clock stands now; the service's clock catches up within a millisecond.
    void followClientClock(qint64 monotonicMs) { m_clientClockMs.store(monotonicMs, std::memory_order_relaxed); }

    // The CPU time the service's thread has used.
    double cpuSeconds() const {
        timespec used{};
        clock_gettime(m_cpuClock, &used);
        return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
    }

private:
    QThread m_thread;
    QObject m_context;
    ManualClock m_clock;
    std::atomic<qint64> m_clientClockMs{0};
    clockid_t m_cpuClock{};
    std::unique_ptr<devservice::DevService> m_service;
    std::unique_ptr<QTimer> m_follow;
};

enum class ServiceOn { clientThread, ownThread };

struct ComposedClientRig : ComposedApp {
    explicit ComposedClientRig(ServiceOn where = ServiceOn::clientThread)
        : serviceThread(where == ServiceOn::ownThread ? std::make_unique<ServiceThread>() : nullptr),
          inlineService(serviceThread ? nullptr : std::make_unique<devservice::DevService>(clock)),
          service(serviceThread ? serviceThread->service() : *inlineService) {}

    QStringList console;  // the service's lines, written where it runs
    std::unique_ptr<ServiceThread> serviceThread;  // when the service has a thread of its own
    std::unique_ptr<devservice::DevService> inlineService;  // when it shares the client's
    devservice::DevService &service;
    std::unique_ptr<QmlHarness> harness;
    QString error;
    QString openConversationId;
    QHash<QString, QString> passwords;  // by e-mail, as the devservice's console shows them

    ~ComposedClientRig() {
        harness.reset();
        endApp();
    }

    bool fail(const QString &why) {
        error = why;
        return false;
    }

    // Runs `work` where the service lives and waits for it: every call into the service goes here.
    void onService(const std::function<void()> &work) {
        if (serviceThread) serviceThread->run(work);
        else work();
    }

    bool start() {
        locator.reset();
        bool listening = false;
        QString wsUrl;
        onService([&] {
            service.setConsole([this](const QString &line) { console.append(line); });
            listening = service.listen();
            if (!listening) return;
            service.seedDemoUser();
            wsUrl = service.wsUrl().toString();
            // Read where the console is written: the service's thread goes on logging afterwards.
            static const QRegularExpression account(QStringLiteral("^Demo account: (\\S+) / (\\S+)$"));
            for (const QString &line : console)
                if (const auto match = account.match(line); match.hasMatch()) passwords.insert(match.captured(1), match.captured(2));
        });
        if (!listening) return fail("devservice cannot listen");
        const QString password = passwords.value(devservice::kDemoEmail);
        if (password.isEmpty()) return fail("no demo password on the console");

        startApp(wsUrl, standardAreaModules());
        if (!spinUntil([&] { return auth().state() == AuthState::unauthenticated; })) return fail("no sign-in offered");
        runTask(auth().login(devservice::kDemoEmail, password), 600'000);
        if (auth().state() != AuthState::authenticated) return fail("sign-in failed");
        if (!spinUntil([&] { return !spaces().selectedSpaceId().isEmpty(); }, 600'000)) return fail("no space selected");

        harness = std::make_unique<QmlHarness>();
        // The full-screen layer over the pages, as the program's window has it (the viewers).
        if (!harness->loadInline("Item { id: content; AppPageStack { anchors.fill: parent }\n"
                                 "  FullScreenDialogHost { covers: content } }",
                                 QSize(1280, 800)))
            return fail(harness->errors());
        locator.get<Navigator>().replaceAll("/main");
        harness->settle();

        auto &conversations = locator.get<ConversationsProvider>();
        if (!spinUntil([&] { return !conversations.conversations().isEmpty(); }, 60'000)) return fail("no conversations");
        QStringList ids;
        for (const Conversation &c : conversations.conversations()) ids.append(c.id);
        onService([&] {
            auto &store = service.stores().get<devservice::MessageStore>();
            for (const QString &id : ids)
                if (openConversationId.isEmpty() || store.countIn(id) > store.countIn(openConversationId)) openConversationId = id;
        });
        conversations.selectConversation(openConversationId);
        settleFor(3000);
        return true;
    }

    AuthProvider &auth() { return locator.get<AuthProvider>(); }
    SpacesProvider &spaces() { return locator.get<SpacesProvider>(); }

    // Lets loopback replies and the views' work run for a while of wall time, drawing as it goes.
    void settleFor(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            harness->settle();
            QEventLoop loop;
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
        }
        harness->settle();
    }

    // Moves the manual clock on by the wall time passed since `wall` was started, so what waits on it
    // fires as it would under the system clock. The clock is kept to the wall's whole milliseconds
    // rather than stepped by each call's own: a loop that comes back within a millisecond would
    // otherwise drop every step, and the clock would stand still however long the run.
    struct WallTime {
        QElapsedTimer wall;
        qint64 followedMs = 0;
        WallTime() { wall.start(); }
    };
    void followWallTime(WallTime &since) {
        const qint64 due = since.wall.elapsed() - since.followedMs;
        if (due <= 0) return;
        since.followedMs += due;
        advanceClock(Millis(due));
    }

    // The client's clock moved on, and a service on a thread of its own told where it stands.
    void advanceClock(Millis by) {
        clock.advance(by);
        if (serviceThread) serviceThread->followClientClock(clock.monotonicMs());
    }

    void typeText(const QString &text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(harness->window(), &press);
            QCoreApplication::sendEvent(harness->window(), &release);
        }
    }

    void openMembers(const QString &spaceId) {
        locator.get<Navigator>().push(QStringLiteral("SpaceMembersScreen"), {{"spaceId", spaceId}, {"showTagsPanel", false}});
    }

    // A search typed into the members page that is open.
    void searchMembers(const QString &text) {
        QQuickItem *search = harness->find(QStringLiteral("memberSearch"));
        if (!search) return;
        if (auto *field = search->property("field").value<QQuickItem *>()) field->forceActiveFocus();
        else search->forceActiveFocus();
        typeText(text);
    }

    // Back, as the program goes back: from a handler inside the event loop (a click's), so what the
    // page stack lets go is deleted at the loop's next turn as in the program. Called from outside
    // any loop, the page's deferred deletion can wait for a loop level that never comes back.
    // The page stack's sweep after a page has gone waits on the client's clock, which stands still
    // here unless moved: it is moved by that wait, as the program's clock moves while the user looks.
    void goBack() {
        QTimer::singleShot(0, harness->window(), [this] { locator.get<Navigator>().pop(); });
        settleFor(100);
        advanceClock(PageSweeper::kSettle);
        harness->settle();
    }

    // The members page of the selected space, a search typed into it, and back.
    void visitMembers() {
        openMembers(spaces().selectedSpaceId());
        settleFor(2000);
        searchMembers(QStringLiteral("an"));
        settleFor(1500);
        goBack();
    }

    void visitPage(const QString &page) {
        locator.get<Navigator>().push(page);
        settleFor(1500);
        goBack();
    }
};

// Started once for all the figures of a program and left to the process's end: torn down after the
// application object it would outlive.
template <typename Rig>
Rig *sharedComposedRig(benchmark::State &state) {
    static Rig *rig = [] {
        auto *started = new Rig;
        if (started->start()) return started;
        std::fprintf(stderr, "composed client: %s\n", qPrintable(started->error));
        return static_cast<Rig *>(nullptr);
    }();
    if (!rig) state.SkipWithError("the composed client did not start");
    return rig;
}

// Under a display (xvfb-run -a) the window is a real X window, drawn as the program's is; without one
// it is an offscreen window.
inline int runComposedClientBenchmarks(int argc, char **argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", display ? "xcb" : "offscreen");
    if (!display) qputenv("QT_LOGGING_RULES", "*.debug=false");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(nullptr);
    // The composed client is left standing for all the figures; it would outlive the application
    // (under either platform, whichever figures a filter picked).
    std::_Exit(0);
}

} // namespace vintorra::testing
