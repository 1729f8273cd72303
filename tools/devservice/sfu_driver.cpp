/*
 * Runs a Node child process and turns its output lines into awaitable replies. A request first
 * awaits the start, then keeps a completer under a new id and writes one JSON line; the output
 * handler finds that completer by the id in the answer. When the process ends or cannot run, those
 * waiting are failed with the reason, and the next request starts it anew.
 */
#include "sfu_driver.h"

#include "core/exceptions/api_exception.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QProcessEnvironment>

#include <stdexcept>

namespace vintorra::devservice {

namespace {
class DriverError : public std::runtime_error {
public:
    explicit DriverError(const QString &text) : std::runtime_error(text.toStdString()) {}
};
} // namespace

SfuDriver::SfuDriver(QString sfuDir, QString driverScript, QObject *parent)
    : QObject(parent), m_sfuDir(std::move(sfuDir)), m_script(std::move(driverScript)) {
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &SfuDriver::readLines);
    connect(&m_process, &QProcess::readyReadStandardError, this,
            [this] { qWarning().noquote() << "SFU driver:" << m_process.readAllStandardError().trimmed(); });
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus) {
        m_ready = false;
        failAll(QStringLiteral("the SFU driver ended (exit code %1)").arg(code));
    });
    // A program that fails to start emits this signal but not finished, so without it the callers
    // waiting in start would hang. After a crash both signals come, and the second failAll finds
    // nothing it has already failed.
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError) {
        m_ready = false;
        failAll(QStringLiteral("the SFU driver could not run: ") + m_process.errorString());
    });
}

SfuDriver::~SfuDriver() {
    if (m_process.state() == QProcess::NotRunning) return;
    // Closing its input ends the driver (and its worker); a driver that does not go is killed.
    m_process.closeWriteChannel();
    // With the wait after kill, destruction can block for about four seconds.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

QString SfuDriver::defaultSfuDir() {
    const QString fromEnv = qEnvironmentVariable("VINTORRA_SFU_DIR");
    if (!fromEnv.isEmpty()) return fromEnv;
#ifdef VINTORRA_DEVSERVICE_SFU_DIR
    return QStringLiteral(VINTORRA_DEVSERVICE_SFU_DIR);
#else
    return QString();
#endif
}

QString SfuDriver::defaultDriverScript() {
#ifdef VINTORRA_DEVSERVICE_SFU_DRIVER
    return QStringLiteral(VINTORRA_DEVSERVICE_SFU_DRIVER);
#else
    return QString();
#endif
}

QCoro::Task<> SfuDriver::start() {
    if (m_ready) co_return;
    if (m_readyWait) {
        // A copy, because m_readyWait is emptied before its wait is completed; both copies stand
        // for the same wait.
        const Completer<bool> wait = *m_readyWait;
        co_await wait.wait();
        co_return;
    }
    if (!QFileInfo(m_sfuDir + QStringLiteral("/mediasoup-worker")).isExecutable())
        throw DriverError(QStringLiteral("no SFU build at %1 (run scripts/build-sfu)").arg(m_sfuDir));
    const Completer<bool> ready;
    // Set before the process starts, so that a second caller joins this wait and a failed start
    // finds it. The check for the worker comes earlier, so its failure leaves no wait behind and a
    // later call can try again.
    m_readyWait = ready;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VINTORRA_SFU_DIR"), m_sfuDir);
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral("node"), {m_script});
    co_await ready.wait();
}

// The parameters are taken by value because the coroutine may suspend in start before it uses
// them.
QCoro::Task<QJsonObject> SfuDriver::request(QString method, QJsonObject params) {
    co_await start();
    const qint64 id = m_nextId++;
    const Completer<QJsonObject> answer;
    m_pending.insert(id, answer);
    const QJsonObject line{{QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
    // Compact JSON holds no raw line break, so the one added here marks the end of the request.
    m_process.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    co_return co_await answer.wait();
}

void SfuDriver::readLines() {
    m_buffer += m_process.readAllStandardOutput();
    qsizetype end;
    // One read may bring several lines or part of one; a tail without a line break stays in
    // m_buffer until the next read.
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        const QJsonObject message = QJsonDocument::fromJson(line).object();
        if (message.value(QLatin1StringView("event")).toString() == QLatin1StringView("ready")) {
            // The flag is set and the wait emptied before completion, so code that resumes from it
            // sees a running driver.
            m_ready = true;
            if (m_readyWait) std::exchange(m_readyWait, std::nullopt)->complete(true);
            continue;
        }
        const qint64 id = message.value(QLatin1StringView("id")).toInteger();
        auto pending = m_pending.take(id);
        if (message.contains(QLatin1StringView("error")))
            pending.failWith(DriverError(message.value(QLatin1StringView("error")).toString()));
        else pending.complete(message.value(QLatin1StringView("result")).toObject());
    }
}

void SfuDriver::failAll(const QString &reason) {
    if (m_readyWait) std::exchange(m_readyWait, std::nullopt)->failWith(DriverError(reason));
    // The table is emptied first, so a caller that resumes and sends a new request adds to a fresh
    // table and not to the one being walked.
    const auto pending = std::exchange(m_pending, {});
    for (auto completer : pending) completer.failWith(DriverError(reason));
}

} // namespace vintorra::devservice
