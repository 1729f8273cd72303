/*
 * Turns start() into a bare counter and lets the test emit connectivityChanged through report(),
 * even if start() was not called before.
 */
#pragma once

#include "platform/connectivity_monitor.h"

namespace vintorra::testing {

// Connectivity reports sent by the test.
class FakeConnectivityMonitor final : public ConnectivityMonitor {
    Q_OBJECT
public:
    using ConnectivityMonitor::ConnectivityMonitor;
    void start() override { ++starts; }
    void report(const QList<ConnectionKind> &kinds) { Q_EMIT connectivityChanged(kinds); }
    int starts = 0;
};

} // namespace vintorra::testing
