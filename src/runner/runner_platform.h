#pragma once

#include <QString>

class QObject;
class QQuickWindow;

namespace vintorra::runner {

// What the program does differently per operating system: where a second start finds the running
// instance, how that instance receives the link, and the native touches on the main window.

// Hands an invite link to a running instance. True when one took it; false (nobody runs, or it
// did not answer in time) means this start goes on normally.
bool handOffToRunningInstance(const QString &link);

// Starts receiving links from later starts; each is forwarded to the client over the deep-link
// channel as "onDeepLink". Lives as long as `owner`.
void startInviteLinkReceiver(QObject *owner);

// Native chrome of the main window (the title bar follows the user's light or dark choice).
void prepareMainWindow(QQuickWindow *window);

// A console for diagnostics when started from one.
void attachParentConsole();

// Readies the process heap for the start, before anything allocates in earnest.
void prepareHeapForStart();

} // namespace vintorra::runner
