#pragma once

#include "domain/entities/rtc_participant.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

class RtcProvider;

// What becomes of the user's call after the connection to the service came back: a voice channel is
// dropped and joined again once the channel list shows its room running; a ringing call goes on
// while its room exists; a direct call is joined and set up again when its room still runs (its
// media did not survive), or ends. One recovery at a time.
class RtcCallRecovery {
public:
    explicit RtcCallRecovery(RtcProvider &holder) : p(holder) {}

    QCoro::Task<> recoverActiveCalls();
    // The roster fetched after a reconnection, merged without losing who joined meanwhile.
    void mergeParticipantsAfterReconnect(const QList<RtcParticipant> &fetched, const QDateTime &fetchStart);

private:
    QCoro::Task<> recover();
    QCoro::Task<> refreshParticipantsRoster(QString roomId);

    RtcProvider &p;
    bool m_isRecovering = false;
};

} // namespace vintorra
