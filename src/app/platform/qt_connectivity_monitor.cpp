/*
 * Turns Qt's network information into connectivityChanged signals. start loads a backend and
 * connects its two change signals to report, which reads the current state afresh and translates
 * it with kindsFor. An unknown reachability is not reported, so listeners keep the last known
 * kind.
 */
#include "platform/qt_connectivity_monitor.h"

#include <QDebug>

namespace vintorra {

QList<ConnectionKind> QtConnectivityMonitor::kindsFor(QNetworkInformation::Reachability reachability,
                                                      QNetworkInformation::TransportMedium medium) {
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    // Checked before the medium: Disconnected with WiFi gives none, whereas Local with WiFi still
    // gives wifi.
    if (reachability == R::Disconnected) return {ConnectionKind::none};
    switch (medium) {
    case M::Ethernet: return {ConnectionKind::ethernet};
    case M::WiFi: return {ConnectionKind::wifi};
    case M::Cellular: return {ConnectionKind::mobile};
    case M::Bluetooth: return {ConnectionKind::bluetooth};
    case M::Unknown: break;
    }
    return {ConnectionKind::other};
}

void QtConnectivityMonitor::start() {
    if (m_started) return;
    // Set before loading, so a failed attempt is neither repeated nor logged again.
    m_started = true;
    using F = QNetworkInformation::Feature;
    if (!QNetworkInformation::loadBackendByFeatures(F::Reachability) || !QNetworkInformation::instance()) {
        qDebug().noquote() << "ConnectivityMonitor: no network-information backend, connectivity changes are not reported";
        return;
    }
    // Qt owns this instance; the monitor only borrows it.
    m_info = QNetworkInformation::instance();
    // A switch of network can change both properties and so send two reports, possibly equal ones.
    QObject::connect(m_info, &QNetworkInformation::reachabilityChanged, this, [this] { report(); });
    QObject::connect(m_info, &QNetworkInformation::transportMediumChanged, this, [this] { report(); });
    // An unknown state at start is no report: nothing is known to have changed.
    if (m_info->reachability() != QNetworkInformation::Reachability::Unknown) report();
}

void QtConnectivityMonitor::report() {
    if (!m_info || m_info->reachability() == QNetworkInformation::Reachability::Unknown) return;
    Q_EMIT connectivityChanged(kindsFor(m_info->reachability(), m_info->transportMedium()));
}

} // namespace vintorra
