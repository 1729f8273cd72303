#include "app_main.h"

#include "core/config/api_config.h"
#include "composition/modules.h"
#include "composition/shutdown.h"
#include "core/di/service_locator.h"
#include "core/logging/api_logger.h"
#include "core/utils/task.h"
#include "data/datasources/websocket/websocket_client_impl.h"
#include "data/infrastructure/media/gst/gst_call_media.h"
#include "presentation/screens/root_view.h"
#include "presentation/services/app_locale.h"
#include "startup_sequence.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace vintorra {

namespace {

void printStartMarker(const char *name, const QElapsedTimer &sinceStart) {
    std::printf("%s %lld\n", name, static_cast<long long>(sinceStart.elapsed()));
    std::fflush(stdout);
}

// The timeline list when it holds rows and at least one of them is laid out in view.
bool conversationRowsShown(QQuickItem *item) {
    if (!item || !item->isVisible()) return false;
    if (item->objectName() == QLatin1String("timelineList")) {
        auto *content = item->property("contentItem").value<QQuickItem *>();
        if (!content || item->property("count").toInt() == 0) return false;
        const QRectF view(0, 0, item->width(), item->height());
        for (QQuickItem *row : content->childItems())
            if (row->isVisible() && row->height() > 0 && view.intersects(item->mapRectFromItem(row, row->boundingRect())))
                return true;
        return false;
    }
    for (QQuickItem *child : item->childItems())
        if (conversationRowsShown(child)) return true;
    return false;
}

// Measured from outside by bench/startup_signed_in: the first frame that shows rows of the open
// conversation. Looked for after each frame only until found.
void watchForConversationFrame(QQuickWindow *window, QElapsedTimer sinceStart) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, sinceStart, connection] {
        if (!conversationRowsShown(window->contentItem())) return;
        QObject::disconnect(*connection);
        printStartMarker("VINTORRA_CONVERSATION_FRAME", sinceStart);
    });
}

QCoro::Task<> startClient(QStringList arguments, QPointer<RootView> root, AppHost *host, QElapsedTimer sinceStart) {
    co_await runStartupSteps(standardStartupSteps(ServiceLocator::instance(), arguments));
    if (!root) co_return;
    if (!root->show(host->windowCreated)) {
        qWarning().noquote() << "The main window could not be created";
        QCoreApplication::exit(1);
        co_return;
    }
    if (qEnvironmentVariableIsSet("VINTORRA_CONVERSATION_FRAME_MARKER")) watchForConversationFrame(root->window(), sinceStart);
}

// The end of the client, in a fixed order while the application object still lives: first the
// window with its QML engine (views bind to the holders), then the connections (what is in flight
// fails while its waiters live), then the registry, in the reverse order of its creation
// (destructors still reach timers, sockets and the method channels' handler table, which static
// destruction would already have removed), then the file log, which also takes what those
// destructors logged.
void shutDown(RootView *root) {
    delete root;
    closeConnectionsForShutdown(ServiceLocator::instance());
    ServiceLocator::instance().reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ApiLogger::finishFileLogging();
}

} // namespace

int appMain(int argc, char **argv, AppHost &host) {
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    QElapsedTimer sinceStart;
    sinceStart.start();
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // Done meanwhile on a worker thread; the call engine of the composition below waits for it.
    startGstInitialisationInBackground();
    startTlsInitialisationInBackground();

    // Russian before anything formats a date or loads a view.
    applyRussianLocale(*qApp);
    // The UI engine: types, style, typeface, and the root view compiling in the background.
    RootView::prepare();
    auto *root = new RootView(qApp);
    root->preload();
    if (host.registerPlugins) host.registerPlugins();
    // The media player, the time-zone database, date formatting and window control need no
    // preparation here: Qt loads each on first use, so none of them delays the first frame.

    const ApiConfig config = ApiConfig::production();
    qDebug().noquote() << environmentLine(config.wsUrl, UpdateConfig::production().feedUrl,
                                          config.soundboardBundledCdnBase);

    try {
        setupDependencies(ServiceLocator::instance(), config);
    } catch (const std::logic_error &e) {
        // A registration that would keep one user's data for the next: never started like that.
        qCritical().noquote() << "The client cannot start:" << e.what();
        shutDown(root);
        return 1;
    }

    // Measured from outside by bench/startup.
    if (qEnvironmentVariableIsSet("VINTORRA_FIRST_FRAME_MARKER")) {
        QObject::connect(root, &RootView::firstFrameSwapped, root,
                         [sinceStart] { printStartMarker("VINTORRA_FIRST_FRAME", sinceStart); });
    }

    spawn(startClient(arguments, root, &host, sinceStart), "startClient");
    const int exitCode = QGuiApplication::exec();
    shutDown(root);
    return exitCode;
}

} // namespace vintorra
