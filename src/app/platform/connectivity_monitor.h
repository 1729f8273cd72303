#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace vintorra {

// A kind of network connection the system reports as present.
enum class ConnectionKind { none, wifi, ethernet, mobile, bluetooth, vpn, other };

QString toString(ConnectionKind kind);
// "wifi, ethernet"; "none" for an empty list.
QString toString(const QList<ConnectionKind> &kinds);

// Reports of the system's network connectivity: each report is the full list of the connection kinds
// present now ([none] or an empty list when offline).
class ConnectivityMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ConnectivityMonitor() override = default;

    // Begins reporting (the first report follows the current state). Calling it again does nothing.
    virtual void start() = 0;

Q_SIGNALS:
    void connectivityChanged(const QList<vintorra::ConnectionKind> &kinds);
};

} // namespace vintorra
