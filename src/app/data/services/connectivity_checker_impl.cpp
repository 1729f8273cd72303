/*
 * Sorts a connection failure by one time-limited lookup of a public host: a usable address blames
 * the service, any other result the internet.
 */
#include "data/services/connectivity_checker_impl.h"

#include "core/utils/with_timeout.h"
#include "platform/host_resolver.h"

#include <algorithm>

namespace vintorra {

ConnectivityCheckerImpl::ConnectivityCheckerImpl(HostResolver &resolver, Clock &clock, Millis limit, QString publicHost)
    : m_resolver(resolver), m_clock(clock), m_limit(limit), m_publicHost(std::move(publicHost)) {}

QCoro::Task<ConnectionFailureReason> ConnectivityCheckerImpl::diagnoseFailure() {
    try {
        const auto addresses = co_await withTimeout(m_clock, m_limit, m_resolver.lookup(m_publicHost));
        // An empty optional means the limit ran out; an empty list, or one with only null
        // addresses, also falls through to noInternet.
        if (addresses && std::any_of(addresses->cbegin(), addresses->cend(), [](const QHostAddress &a) { return !a.isNull(); }))
            co_return ConnectionFailureReason::serverUnavailable;
    } catch (...) {
        // A failed lookup means the same as no answer.
    }
    co_return ConnectionFailureReason::noInternet;
}

} // namespace vintorra
