#include "platform/qt_host_resolver.h"

#include "core/utils/completer.h"

#include <QHostInfo>
#include <QObject>

#include <stdexcept>

namespace vintorra {

QCoro::Task<QList<QHostAddress>> QtHostResolver::lookup(QString host) {
    Completer<QHostInfo> result;
    // The context object keeps the callback from running after this task is gone.
    auto context = std::make_unique<QObject>();
    QHostInfo::lookupHost(host, context.get(), [result](const QHostInfo &info) mutable { result.complete(info); });
    const QHostInfo info = co_await result.wait();
    if (info.error() != QHostInfo::NoError && info.error() != QHostInfo::HostNotFound)
        throw std::runtime_error(info.errorString().toStdString());
    co_return info.addresses();
}

} // namespace vintorra
