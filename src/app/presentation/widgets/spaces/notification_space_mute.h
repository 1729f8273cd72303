#pragma once

#include "presentation/providers/notifications/notification_provider.h"

#include "presentation/widgets/spaces/space_mute_state.h"

#include <QPointer>

namespace vintorra {


// The space selector's mute state over the notification holder: a space's own mute, changed at
// once and put back when the service refuses. `available` is false in a client without the
// notifications holder; the selector then offers no mute.
class NotificationSpaceMute : public SpaceMuteState {
    Q_OBJECT
public:
    explicit NotificationSpaceMute(QObject *parent = nullptr);

    bool available() const { return m_provider != nullptr; }
    bool isMuted(const QString &spaceId) const override;
    std::optional<QDateTime> mutedUntil(const QString &spaceId) const override;
    void muteSpace(const QString &spaceId, qint64 seconds) override;
    void unmuteSpace(const QString &spaceId) override;

private:
    QPointer<NotificationProvider> m_provider;
};

} // namespace vintorra
