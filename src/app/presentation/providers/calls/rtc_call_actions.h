#pragma once

#include "core/exceptions/result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class RtcProvider;

// What the user asks of a call: start a direct call, join a voice channel, accept, decline, leave
// or end, switch to a running room. Works on the holder's fields; keeps only the leave guard, so a
// second leave, end or decline during one does nothing.
class RtcCallActions {
public:
    explicit RtcCallActions(RtcProvider &holder) : p(holder) {}

    QCoro::Task<bool> startCall(std::optional<QString> conversationId, std::optional<QString> avatarUrl,
                                std::optional<QString> name, std::optional<QString> spaceId,
                                std::optional<QString> targetUserId);
    QCoro::Task<bool> joinVoiceChannel(QString conversationId);
    QCoro::Task<bool> joinCall(QString roomId);
    QCoro::Task<bool> rejoinRoom(QString roomId, QString conversationId);
    QCoro::Task<> declineCall(QString roomId);
    QCoro::Task<> leaveCall();
    QCoro::Task<> endCall();
    // Leaves the room of the call that runs (if any) and resets the call, before a new join.
    QCoro::Task<> cleanupPreviousRoom();
    void reset() { m_isLeaving = false; }

private:
    struct JoinAnswerRules {
        bool rateLimitText = false;   // a rate limit shows the hourly-limit text
        bool stopRingback = false;    // a failure silences the caller's ringback
        bool requireRoomId = false;   // an answer without "room_id" is a failure
    };
    // The answer to a join request of `attempt`: the reply, or nothing when the attempt went stale
    // (a room the answer brings is left again) or failed (the failure is shown, the call idle).
    std::optional<QJsonObject> takeJoinAnswer(const Result<QJsonObject> &answer, quint64 attempt, JoinAnswerRules rules);
    // A reply that only names a room already running there is followed by a join of that room by
    // id, whose reply carries the media parameters.
    QCoro::Task<std::optional<QJsonObject>> withMediaParameters(QJsonObject reply, quint64 attempt, JoinAnswerRules rules);
    QCoro::Task<bool> acceptRoom(QString roomId, quint64 attempt);
    QCoro::Task<> leave(bool withoutRoomResets, const char *what);

    RtcProvider &p;
    bool m_isLeaving = false;
};

} // namespace vintorra
