#pragma once

#include "core/utils/clock.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The short sounds of calls: the ringtone (looped), enter, knock and exit. Plays nothing itself:
// each sound is a request on the "com.vintorraapp.quorvalin/sound" channel to the hosting program.
// No operation fails: a failed request is written with the debug print and the call goes on.
//
// The ringtone has an owner (the room it was started for): only a stop for that room, or a stop
// without a room, silences it; a ringtone nobody stops ends after 60 s.
class CallSoundService : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kRingtoneSafetyStop = 60s;
    static QString channelName() { return QStringLiteral("com.vintorraapp.quorvalin/sound"); }

    explicit CallSoundService(Clock &clock, QObject *parent = nullptr);
    ~CallSoundService() override;

    QCoro::Task<> startRingtone(std::optional<QString> roomId = std::nullopt);
    QCoro::Task<> stopRingtone(std::optional<QString> roomId = std::nullopt);
    QCoro::Task<> playEnterSound();
    QCoro::Task<> playKnockSound();
    QCoro::Task<> playExitSound();
    QCoro::Task<> dispose();

    bool isRinging() const { return m_isRinging; }
    const std::optional<QString> &ringtoneOwner() const { return m_owner; }

private:
    QCoro::Task<> playOnce(QString asset, QString id, QString what);

    Clock &m_clock;
    bool m_isRinging = false;
    std::optional<QString> m_owner;
    DeferredTimer m_safetyTimer;
};

} // namespace vintorra
