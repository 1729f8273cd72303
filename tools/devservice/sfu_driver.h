#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QString>
// After the Qt headers: moc cannot read the C++ library headers this pulls in when they come first.
#include "core/utils/completer.h"

#include <memory>

#include <qcoro/qcorotask.h>

namespace vintorra::devservice {

// The Node program next to the devservice that drives the mediasoup SFU (sfu/sfu_driver.cjs),
// started on first use and stopped with its owner. Requests are JSON lines answered by id.
class SfuDriver : public QObject {
    Q_OBJECT
public:
    // `sfuDir` is what scripts/build-sfu made: node_modules/ and mediasoup-worker.
    SfuDriver(QString sfuDir, QString driverScript, QObject *parent = nullptr);
    ~SfuDriver() override;

    // Starts the program and waits until its worker runs; fails with the reason.
    QCoro::Task<> start();
    bool isRunning() const { return m_ready; }
    // One request; fails with the driver's error text.
    QCoro::Task<QJsonObject> request(QString method, QJsonObject params);

    // The folder of the SFU build the devservice uses: VINTORRA_SFU_DIR, else the build's own link.
    static QString defaultSfuDir();
    static QString defaultDriverScript();

private:
    void readLines();
    void failAll(const QString &reason);

    QString m_sfuDir;
    QString m_script;
    QProcess m_process;
    QByteArray m_buffer;
    qint64 m_nextId = 1;
    QHash<qint64, Completer<QJsonObject>> m_pending;
    std::optional<Completer<bool>> m_readyWait;
    bool m_ready = false;
};

} // namespace vintorra::devservice
