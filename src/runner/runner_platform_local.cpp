// The hand-off over a per-user local socket, for systems without the Windows window messages.
#include "runner_platform.h"

#ifndef Q_OS_WIN

#include "core/utils/clock.h"
#include "platform/invite_link_handoff.h"
#include "platform/method_channel.h"
#include "presentation/navigation/desktop_deep_link_handler.h"

#include <QEventLoop>
#include <QIcon>
#include <QQuickWindow>

namespace vintorra::runner {

namespace {
// The running instance answers at once; a hung one must not keep this start from opening.
constexpr Millis kHandoffTimeout = 3s;
} // namespace

bool handOffToRunningInstance(const QString &link) {
    SystemClock clock;
    InviteLinkHandoffClient client(invitehandoff::defaultServerName(), clock, kHandoffTimeout);
    QEventLoop loop;
    QObject::connect(&client, &InviteLinkHandoffClient::finished, &loop, &QEventLoop::quit);
    client.start(link);
    if (!client.isFinished()) loop.exec();
    return client.wasAccepted();
}

void startInviteLinkReceiver(QObject *owner) {
    auto *server = new InviteLinkHandoffServer(invitehandoff::defaultServerName(), owner);
    QObject::connect(server, &InviteLinkHandoffServer::linkReceived, server, [](const QString &link) {
        MethodChannel(QString::fromLatin1(DesktopDeepLinkHandler::kChannelName)).send(QStringLiteral("onDeepLink"), link);
    });
    server->start();
}

// The window carries the logo the Windows program gets from its icon resource; the same picture,
// from the client's own resources.
void prepareMainWindow(QQuickWindow *window) { window->setIcon(QIcon(QStringLiteral(":/Vintorra/assets/logo.svg"))); }

void attachParentConsole() {}

} // namespace vintorra::runner

#endif
