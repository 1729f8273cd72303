#pragma once

#include <functional>

class QQuickWindow;

namespace vintorra {

// What the program that hosts the client hands to it: the native side's hooks. The runner fills
// this in; tests and tools may leave it empty.
struct AppHost {
    // Called once the UI engine is prepared, so the runner can register its native plug-ins.
    std::function<void()> registerPlugins;
    // Called once the main window exists (after the start-up steps): native window chrome and the
    // hand-off of invite links from later starts begin here.
    std::function<void(QQuickWindow *)> windowCreated;
};

// The client's entry routine. Expects the QGuiApplication to exist; the client's arguments are the
// application's arguments after the program name. Runs the start-up sequence, shows the root view
// and runs the event loop. Returns the process exit code (1 when the window cannot be created).
int appMain(int argc, char **argv, AppHost &host);

} // namespace vintorra
