// The program the user starts. A start that only carries an invite link for an instance that
// already runs hands the link over and ends; any other start opens the client.
#include "app_main.h"
#include "platform/invite_link_handoff.h"
#include "runner_platform.h"

#include <QGuiApplication>

int main(int argc, char **argv) {
    vintorra::runner::prepareHeapForStart();
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quorvalin"));
    QGuiApplication::setOrganizationName(QStringLiteral("Quorvalin"));

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (const auto link = vintorra::invitehandoff::findInviteLinkArgument(arguments)) {
        // The link is handed over exactly as typed; the client recognises it itself otherwise.
        if (vintorra::runner::handOffToRunningInstance(*link)) return 0;
    }

    vintorra::runner::attachParentConsole();

    vintorra::AppHost host;
    host.windowCreated = [&application](QQuickWindow *window) {
        vintorra::runner::prepareMainWindow(window);
        // Links from later starts reach the client only once it listens on the deep-link channel,
        // which it does before the window exists.
        vintorra::runner::startInviteLinkReceiver(&application);
    };
    // Every argument is passed on, an invite link among them.
    return vintorra::appMain(argc, argv, host);
}
