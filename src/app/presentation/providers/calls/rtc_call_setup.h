#pragma once

#include <QJsonObject>
#include <QString>

#include <exception>

#include <qcoro/qcorotask.h>

namespace vintorra {

class RtcProvider;

// Turns a joined room into a running call: the media configuration and the SFU device, the two
// transports with their signalling, the roster, the microphone (and the camera for a video call),
// the producers already in the room, and only then the active status. It stops, writing nothing,
// as soon as its attempt is no longer current (the user left, the room ended, a newer join began).
class RtcCallSetup {
public:
    explicit RtcCallSetup(RtcProvider &holder) : p(holder) {}

    // Whether the call became active.
    QCoro::Task<bool> setupCall(QString roomId, QJsonObject joinReply, quint64 attempt);
    // The desktop asks for the microphone and camera when they are first captured; a capture the
    // system refuses fails the set-up with the microphone text.
    QCoro::Task<bool> ensurePermissions(bool audioOnly);

    // The user-facing text of a failure to capture.
    // The text of a failure of the call's media work, as the diagnostics print it.
    static QString errorText(const std::exception_ptr &error);
    static QString mapMediaAccessError(const QString &error);

private:
    QCoro::Task<bool> runSetup(QString roomId, QJsonObject joinReply, quint64 attempt);

    RtcProvider &p;
};

} // namespace vintorra
