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

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <sys/mman.h>
#endif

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

// Until the open conversation is drawn the UI thread touches about 20 MB of fresh heap, one page
// at a time, and on a virtual machine each first touch of a page traps into the hypervisor (about
// 10 µs each, some 50 ms of the start). Marked for huge pages, that part of the heap is touched
// 2 MB at a time instead. glibc puts a large request in a mapping of its own, and once such a
// mapping is freed it raises its threshold to that size and keeps up to twice as much free at the
// heap's top (as it does after the first large picture anyway); the next large request then grows
// the heap itself, and freed, stays there as the top the next allocations are cut from.
// Untouched, it costs address space only.
void prepareHeapForStart() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kRaisesThreshold = std::size_t(31) << 20;
    constexpr std::size_t kHeapBlock = std::size_t(30) << 20;
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    // Through a volatile, or the compiler drops an allocation that is freed unused.
    void *volatile raiser = std::malloc(kRaisesThreshold);
    std::free(raiser);
    void *block = std::malloc(kHeapBlock);
    if (!block) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + kHeapBlock) & ~(kHugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
    std::free(block);
#endif
}

} // namespace vintorra::runner

#endif
