#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace vintorra {

// What the space selector needs of the notification settings: whether a space is muted, until
// when, and muting or unmuting it. The notifications feature implements it; `changed` follows its
// state (also when a failed mute is rolled back).
class SpaceMuteState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SpaceMuteState() override = default;

    virtual bool isMuted(const QString &spaceId) const = 0;
    // The end of a timed mute; none for a mute without end or when not muted.
    virtual std::optional<QDateTime> mutedUntil(const QString &spaceId) const = 0;
    // 0 seconds: muted until unmuted. Neither call waits for the service.
    virtual void muteSpace(const QString &spaceId, qint64 seconds) = 0;
    virtual void unmuteSpace(const QString &spaceId) = 0;

Q_SIGNALS:
    void changed();
};

} // namespace vintorra
