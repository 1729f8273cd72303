/*
 * Checks how a reachability and a transport medium become a list of connection kinds, and tries
 * the monitor and the host resolver on the running system. The mapping is called without a monitor
 * object, so its table needs no network. The other two tests depend on the machine and therefore
 * assert only loose bounds.
 */
#include "platform/qt_connectivity_monitor.h"
#include "platform/qt_host_resolver.h"
#include "support/async_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

using R = QNetworkInformation::Reachability;
using M = QNetworkInformation::TransportMedium;

struct KindsCase {
    R reachability;
    M medium;
    QList<ConnectionKind> kinds;
};

class ConnectivityKinds : public ::testing::TestWithParam<KindsCase> {};

TEST_P(ConnectivityKinds, MapTheSystemReport) {
    EXPECT_EQ(QtConnectivityMonitor::kindsFor(GetParam().reachability, GetParam().medium), GetParam().kinds);
}

// Disconnected outweighs the medium, so WiFi gives none there. Site and Local still count as
// connected: Cellular with Site gives mobile.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectivityKinds,
    ::testing::Values(KindsCase{R::Disconnected, M::WiFi, {ConnectionKind::none}},
                      KindsCase{R::Online, M::WiFi, {ConnectionKind::wifi}},
                      KindsCase{R::Online, M::Ethernet, {ConnectionKind::ethernet}},
                      KindsCase{R::Site, M::Cellular, {ConnectionKind::mobile}},
                      KindsCase{R::Local, M::Bluetooth, {ConnectionKind::bluetooth}},
                      KindsCase{R::Online, M::Unknown, {ConnectionKind::other}}));

TEST(QtConnectivityMonitor, StartsCleanlyWhateverBackendThisSystemHas) {
    QtConnectivityMonitor monitor;
    QList<QList<ConnectionKind>> reports;
    QObject::connect(&monitor, &ConnectivityMonitor::connectivityChanged, [&](const auto &k) { reports << k; });
    monitor.start();
    monitor.start();  // a second start adds nothing
    pumpEvents();
    // No report is fine too, as the system may have nothing to tell.
    EXPECT_LE(reports.size(), 1);
}

TEST(QtHostResolver, ResolvesLocalhost) {
    QtHostResolver resolver;
    const QList<QHostAddress> addresses = runTask(resolver.lookup("localhost"));
    EXPECT_FALSE(addresses.isEmpty());
}

} // namespace
