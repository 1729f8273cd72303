#pragma once

#include "platform/connectivity_monitor.h"

#include <QNetworkInformation>

namespace vintorra {

// Connectivity from QNetworkInformation (NetworkManager on Linux, Network List Manager on Windows).
// Without a backend on this system it logs that once and stays silent; the client then simply never
// reacts to network changes.
class QtConnectivityMonitor final : public ConnectivityMonitor {
    Q_OBJECT
public:
    using ConnectivityMonitor::ConnectivityMonitor;

    void start() override;

    // The report for a reachability and transport medium.
    static QList<ConnectionKind> kindsFor(QNetworkInformation::Reachability reachability,
                                          QNetworkInformation::TransportMedium medium);

private:
    void report();

    bool m_started = false;
    QNetworkInformation *m_info = nullptr;
};

} // namespace vintorra
