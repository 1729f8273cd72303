#pragma once

#include "core/events/event_bus.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qqmlintegration.h>

#include <optional>
#include <vector>

namespace vintorra {

class ModerationAppliedEvent;
class ParticipantKickedEvent;
class RtcProvider;
class SnackBarService;

namespace callnotices {
// What the user reads when a moderator acted in their call: about their own media, or another
// participant's removal (`targetName` their name in the call, empty when unknown). Empty: no notice.
QString moderationNotice(const QString &action, bool aboutMe, const QString &moderatorName, const QString &targetName);
// The text of the removal dialog: "Модератор: <name>" and, on the next line, the reason.
QString removalText(const std::optional<QString> &moderatorName, const std::optional<QString> &reason);
} // namespace callnotices

// The notices a call page shows about moderation in its call: a 3 s notice when a moderator muted
// the user's microphone or camera, stopped their screen share or removed someone else, and the
// removal dialog (`removedText`, shown until dismissed) when the user was removed.
class CallModerationNotices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString removedText READ removedText NOTIFY removedTextChanged)

public:
    explicit CallModerationNotices(QObject *parent = nullptr);
    CallModerationNotices(RtcProvider *provider, EventBus *bus, SnackBarService *notices, QObject *parent = nullptr);

    QString removedText() const { return m_removedText; }
    Q_INVOKABLE void dismissRemoval();

Q_SIGNALS:
    void removedTextChanged();

private:
    bool isCurrentRoom(const QString &roomId) const;
    void onModerationApplied(const ModerationAppliedEvent &event);
    void onParticipantKicked(const ParticipantKickedEvent &event);

    QPointer<RtcProvider> m_provider;
    QPointer<SnackBarService> m_notices;
    std::vector<Subscription> m_subscriptions;
    QString m_removedText;
};

} // namespace vintorra
