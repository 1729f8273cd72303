#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

// Name lookup through the system resolver.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    // The host's addresses; an empty list when it has none. Fails when the lookup itself fails.
    virtual QCoro::Task<QList<QHostAddress>> lookup(QString host) = 0;
};

} // namespace vintorra
