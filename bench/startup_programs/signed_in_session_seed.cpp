// Leaves a signed-in session in the client's own secure store, as a user who signed in once and
// closed the program does: the tokens and the last open conversation of the selected space.
//
//   signed_in_session_seed <ws url> <e-mail> <password> [conversation name]
//
// It fills the registry as the program does (the real store, the real connection), signs in as the
// login page does, opens the named conversation (the first of the space without a name) and ends
// as the program ends. Prints "SEEDED <conversation id>" on success.
#include "composition/modules.h"
#include "composition/shutdown.h"
#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "core/logging/api_logger.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "startup_sequence.h"

#include <QDeadlineTimer>
#include <QGuiApplication>

#include <cstdio>
#include <functional>

#include <qcoro/qcorotask.h>

using namespace vintorra;

namespace {

bool spinUntil(const std::function<bool()> &done, int limitMs) {
    QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

int seed(const QStringList &args) {
    auto &locator = ServiceLocator::instance();
    ApiConfig config = ApiConfig::production();
    config.wsUrl = args.at(0);
    setupDependencies(locator, config);
    auto steps = runStartupSteps(standardStartupSteps(locator, {}));
    QCoro::waitFor(steps);

    AuthProvider &auth = locator.get<AuthProvider>();
    if (!spinUntil([&] { return auth.state() == AuthState::unauthenticated || auth.state() == AuthState::authenticated; },
                   60'000)) {
        std::fprintf(stderr, "seed: the session check did not finish\n");
        return 1;
    }
    if (auth.state() != AuthState::authenticated) {
        auto login = auth.login(args.at(1), args.at(2));
        QCoro::waitFor(login);
    }
    if (auth.state() != AuthState::authenticated) {
        std::fprintf(stderr, "seed: not signed in\n");
        return 1;
    }
    auto &spaces = locator.get<SpacesProvider>();
    auto &conversations = locator.get<ConversationsProvider>();
    // As the main screen does: the first space unless one was chosen, then its conversations.
    if (!spinUntil([&] { return !spaces.isLoading() && !spaces.spaces().isEmpty(); }, 60'000)) {
        std::fprintf(stderr, "seed: no spaces\n");
        return 1;
    }
    if (spaces.selectedSpaceId().isEmpty()) spaces.selectSpace(spaces.spaces().first().spaceId);
    auto load = conversations.loadConversations(spaces.selectedSpaceId());
    QCoro::waitFor(load);
    if (!spinUntil([&] { return !conversations.conversations().isEmpty(); }, 60'000)) {
        std::fprintf(stderr, "seed: no conversations\n");
        return 1;
    }
    QString chosen = conversations.conversations().first().id;
    if (args.size() > 3)
        for (const Conversation &c : conversations.conversations())
            if (c.name == args.at(3)) chosen = c.id;
    conversations.selectConversation(chosen);
    // The choice is stored in the background; let it and the session's own writes land.
    spinUntil([] { return false; }, 1500);
    std::printf("SEEDED %s\n", qPrintable(chosen));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication application(argc, argv);
    // The program's names, so the store is the program's own.
    QGuiApplication::setApplicationName(QStringLiteral("Quorvalin"));
    QGuiApplication::setOrganizationName(QStringLiteral("Quorvalin"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: signed_in_session_seed <ws url> <e-mail> <password> [conversation name]\n");
        return 2;
    }
    const int status = seed(args);
    closeConnectionsForShutdown(ServiceLocator::instance());
    ServiceLocator::instance().reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ApiLogger::finishFileLogging();
    std::fflush(stdout);
    return status;
}
