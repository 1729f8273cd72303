#pragma once

#include "domain/entities/rtc_participant.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

class RtcProvider;
struct VoiceSyncSnapshot;

// What becomes of the user's call after the connection to the service came back: a voice channel is
// dropped and joined again once the channel list shows its room running; a ringing call goes on
// while its room exists; a direct call is joined and set up again when its room still runs (its
// media did not survive), or ends. One recovery at a time. The rooms known to run in conversations
// are brought in line with each space's voice snapshot.
class RtcCallRecovery {
public:
    explicit RtcCallRecovery(RtcProvider &holder) : p(holder) {}

    QCoro::Task<> recoverActiveCalls();
    // The roster fetched after a reconnection, merged without losing who joined meanwhile.
    void mergeParticipantsAfterReconnect(const QList<RtcParticipant> &fetched, const QDateTime &fetchStart);
    // A space's snapshot (after a reconnection or a gap in the events): the rooms it lists are
    // offered, and a known room it leaves out is dropped once the service says it is gone.
    void applyVoiceSnapshot(const VoiceSyncSnapshot &snapshot);
    // A sign-out: answers about rooms asked for before it are the previous user's.
    void forgetRoomChecks();

private:
    QCoro::Task<> recover();
    QCoro::Task<> refreshParticipantsRoster(QString roomId);
    QCoro::Task<> dropRoomIfGone(QString roomId, quint64 generation);
    bool isOwnCall(const QString &roomId) const;

    RtcProvider &p;
    bool m_isRecovering = false;
    // Rooms whose state is being asked for, so that a second snapshot asks nothing twice.
    QSet<QString> m_checkingRooms;
    quint64 m_roomChecksGeneration = 0;
};

} // namespace vintorra
