/*
 * Looks up host addresses through QHostInfo: an unknown host gives an empty list, other errors
 * throw.
 */
#pragma once

#include "platform/host_resolver.h"

namespace vintorra {

class QtHostResolver final : public HostResolver {
public:
    QCoro::Task<QList<QHostAddress>> lookup(QString host) override;
};

} // namespace vintorra
