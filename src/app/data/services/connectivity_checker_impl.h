#pragma once

#include "domain/services/connectivity_checker.h"

#include <QString>

namespace vintorra {

class Clock;
class HostResolver;

// Tells "no internet" from "service unavailable" by resolving a well-known public host through the
// system resolver, waiting at most the given limit.
class ConnectivityCheckerImpl final : public ConnectivityChecker {
public:
    ConnectivityCheckerImpl(HostResolver &resolver, Clock &clock, Millis limit = 5s,
                            QString publicHost = QStringLiteral("google.com"));

    QCoro::Task<ConnectionFailureReason> diagnoseFailure() override;

private:
    HostResolver &m_resolver;
    Clock &m_clock;
    Millis m_limit;
    QString m_publicHost;
};

} // namespace vintorra
