/*
 * Turns connection phases and failure reasons into fixed text that matches the enumerator names.
 */
#include "domain/services/connection_manager.h"

namespace vintorra {

QString toString(ConnectionPhase phase) {
    // There is no default branch, so compilers that check enum switches can warn when a new phase
    // lacks a case.
    switch (phase) {
    case ConnectionPhase::idle: return QStringLiteral("idle");
    case ConnectionPhase::connecting: return QStringLiteral("connecting");
    case ConnectionPhase::connected: return QStringLiteral("connected");
    case ConnectionPhase::reconnecting: return QStringLiteral("reconnecting");
    case ConnectionPhase::retrying: return QStringLiteral("retrying");
    case ConnectionPhase::circuitBreakerOpen: return QStringLiteral("circuitBreakerOpen");
    case ConnectionPhase::disconnected: return QStringLiteral("disconnected");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return QStringLiteral("unknown");
}

QString toString(ConnectionFailureReason reason) {
    switch (reason) {
    case ConnectionFailureReason::serverUnavailable: return QStringLiteral("serverUnavailable");
    case ConnectionFailureReason::noInternet: return QStringLiteral("noInternet");
    case ConnectionFailureReason::circuitBreakerOpen: return QStringLiteral("circuitBreakerOpen");
    }
    return QStringLiteral("unknown");
}

} // namespace vintorra
