#include "platform/method_channel.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>

namespace vintorra {

namespace {

QHash<QString, MethodChannel::Handler> &handlers() {
    static QHash<QString, MethodChannel::Handler> table;
    return table;
}

MethodResult dispatch(const QString &channel, const MethodCall &call) {
    const auto it = handlers().constFind(channel);
    if (it == handlers().constEnd()) {
        return MethodResult::error(QStringLiteral("missing_plugin"),
                                   QStringLiteral("No implementation found for method %1 on channel %2")
                                       .arg(call.method, channel));
    }
    // Copy the handler: it may replace itself while it runs.
    const MethodChannel::Handler handler = it.value();
    return handler(call);
}

} // namespace

MethodChannelException::MethodChannelException(QString code, QString message)
    : m_code(std::move(code)), m_message(std::move(message)) {
    m_what = QStringLiteral("PlatformException(%1, %2)").arg(m_code, m_message).toStdString();
}

void MethodChannel::setMethodCallHandler(Handler handler) const {
    if (handler) {
        handlers().insert(m_name, std::move(handler));
    } else {
        handlers().remove(m_name);
    }
}

bool MethodChannel::hasHandler() const { return handlers().contains(m_name); }

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const {
    const QString channel = m_name;
    MethodCall call{method, std::move(arguments)};
    const MethodResult result = dispatch(channel, call);
    if (result.isNotImplemented()) {
        throw MethodChannelException(QStringLiteral("not_implemented"),
                                     QStringLiteral("Method %1 not implemented on channel %2").arg(method, channel));
    }
    if (result.isError()) throw MethodChannelException(result.errorCode(), result.errorMessage());
    co_return result.value();
}

void MethodChannel::send(QString method, QVariant arguments) const {
    QTimer::singleShot(0, QCoreApplication::instance(), [channel = m_name, call = MethodCall{method, arguments}] {
        (void)dispatch(channel, call);
    });
}

} // namespace vintorra
