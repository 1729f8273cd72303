/*
 * Gives each call status its text through a switch without a default, so that a compiler warning
 * can point out a status added later but not handled here.
 */
#include "domain/entities/rtc_call_state.h"

namespace vintorra {

QString rtcCallStatusText(RtcCallStatus status) {
    switch (status) {
    case RtcCallStatus::idle: return QStringLiteral("RtcCallStatus.idle");
    case RtcCallStatus::incoming: return QStringLiteral("RtcCallStatus.incoming");
    case RtcCallStatus::outgoing: return QStringLiteral("RtcCallStatus.outgoing");
    case RtcCallStatus::connecting: return QStringLiteral("RtcCallStatus.connecting");
    case RtcCallStatus::active: return QStringLiteral("RtcCallStatus.active");
    case RtcCallStatus::ended: return QStringLiteral("RtcCallStatus.ended");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("RtcCallStatus.idle");
}

} // namespace vintorra
