#pragma once

#include <functional>

namespace vintorra {

// What the program that hosts the client hands to it: the native side's hooks. The runner fills
// this in; tests and tools may leave it empty.
struct AppHost {
    // Called once the UI engine exists, so the runner can register its native plug-ins.
    std::function<void()> registerPlugins;
};

// The client's entry routine. Expects the QGuiApplication to exist; runs the start-up sequence,
// shows the root view and runs the event loop. Returns the process exit code.
int appMain(int argc, char **argv, AppHost &host);

} // namespace vintorra
