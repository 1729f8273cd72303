/*
 * Routes method calls by channel name through one process-wide table of handlers. invokeMethod
 * runs the handler directly and turns any answer but success into an exception, while send queues
 * the call and drops the answer. MethodChannel objects hold just a name, so separate objects with
 * the same name reach the same handler. The table has no lock, so installing, removing and calling
 * belong on one thread.
 */
#include "platform/method_channel.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>

namespace vintorra {

namespace {

struct InstalledHandler {
    MethodChannel::Handler handler;
    quint64 installation = 0;
};

QHash<QString, InstalledHandler> &handlers() {
    // Built on first use, so static initialisers elsewhere can already install handlers.
    static QHash<QString, InstalledHandler> table;
    return table;
}

quint64 nextInstallation() {
    static quint64 counter = 0;
    // Counts from 1, which leaves 0 free as the answer for "no handler installed".
    return ++counter;
}

MethodResult dispatch(const QString &channel, const MethodCall &call) {
    const auto it = handlers().constFind(channel);
    if (it == handlers().constEnd()) {
        return MethodResult::error(QStringLiteral("missing_plugin"),
                                   QStringLiteral("No implementation found for method %1 on channel %2")
                                       .arg(call.method, channel));
    }
    // Copy the handler: it may replace itself while it runs.
    const MethodChannel::Handler handler = it.value().handler;
    return handler(call);
}

} // namespace

MethodChannelException::MethodChannelException(QString code, QString message)
    : m_code(std::move(code)), m_message(std::move(message)) {
    // Built from the members, as the parameters have been moved from, and stored so that the
    // pointer what() returns stays valid as long as the exception.
    m_what = QStringLiteral("PlatformException(%1, %2)").arg(m_code, m_message).toStdString();
}

quint64 MethodChannel::setMethodCallHandler(Handler handler) const {
    if (!handler) {
        handlers().remove(m_name);
        return 0;
    }
    const quint64 installation = nextInstallation();
    handlers().insert(m_name, InstalledHandler{std::move(handler), installation});
    return installation;
}

void MethodChannel::removeMethodCallHandler(quint64 installation) const {
    const auto it = handlers().constFind(m_name);
    // If A installs as 1 and B then as 2, removing 1 does nothing and removing 2 clears the
    // channel.
    if (it != handlers().constEnd() && it.value().installation == installation) handlers().remove(m_name);
}

bool MethodChannel::hasHandler() const { return handlers().contains(m_name); }

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const {
    // A copy, so the name survives a handler that destroys this channel object.
    const QString channel = m_name;
    MethodCall call{method, std::move(arguments)};
    const MethodResult result = dispatch(channel, call);
    if (result.isNotImplemented()) {
        // Thrown inside a coroutine, so the caller meets it when awaiting the task.
        throw MethodChannelException(QStringLiteral("not_implemented"),
                                     QStringLiteral("Method %1 not implemented on channel %2").arg(method, channel));
    }
    if (result.isError()) throw MethodChannelException(result.errorCode(), result.errorMessage());
    co_return result.value();
}

void MethodChannel::send(QString method, QVariant arguments) const {
    // The lambda owns the name and the call, so this object may be gone by the time it runs.
    QTimer::singleShot(0, QCoreApplication::instance(), [channel = m_name, call = MethodCall{method, arguments}] {
        (void)dispatch(channel, call);
    });
}

} // namespace vintorra
