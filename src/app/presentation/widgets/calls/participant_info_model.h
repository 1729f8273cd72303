#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qqmlintegration.h>

#include <optional>

namespace vintorra {

class Clock;
class RtcProvider;
class SpaceTagsProvider;

// "В звонке " and how long since `joinedAt`: "только что" under a minute (also for a time ahead of
// the clock), whole minutes with " мин" under an hour, then hours with " ч" and any minutes left.
QString timeInCallText(const QDateTime &joinedAt, const QDateTime &now);

// What the card of one call participant shows, read once from the call state holder when the card
// is opened (no timer refreshes it): name, picture, guest flag, time in the call, the three media
// states the moderation rows depend on, and whether the signed-in user may moderate in the current
// space. A participant not (or no longer) in the call leaves `found` false.
class ParticipantInfoModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY changed)
    // The name to fall back on when the call's record has none.
    Q_PROPERTY(QString fallbackName MEMBER m_fallbackName NOTIFY changed)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(bool isGuest READ isGuest NOTIFY changed)
    Q_PROPERTY(QString timeInCall READ timeInCall NOTIFY changed)
    Q_PROPERTY(bool isMicMuted READ isMicMuted NOTIFY changed)
    Q_PROPERTY(bool isCameraOff READ isCameraOff NOTIFY changed)
    Q_PROPERTY(bool isScreenSharing READ isScreenSharing NOTIFY changed)
    Q_PROPERTY(bool canModerate READ canModerate NOTIFY changed)
    Q_PROPERTY(QString roomId READ roomId NOTIFY changed)

public:
    explicit ParticipantInfoModel(QObject *parent = nullptr);
    ParticipantInfoModel(RtcProvider *provider, SpaceTagsProvider *permissions, Clock *clock, QObject *parent = nullptr);

    QString userId() const { return m_userId; }
    void setUserId(const QString &userId);
    bool found() const { return m_found; }
    QString displayName() const { return m_displayName.isEmpty() ? m_fallbackName : m_displayName; }
    QString avatarUrl() const { return m_avatarUrl; }
    bool isGuest() const { return m_isGuest; }
    QString timeInCall() const { return m_timeInCall; }
    bool isMicMuted() const { return m_isMicMuted; }
    bool isCameraOff() const { return m_isCameraOff; }
    bool isScreenSharing() const { return m_isScreenSharing; }
    bool canModerate() const;
    QString roomId() const;

    // Reads the participant again (the card calls it when it opens).
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void changed();

private:
    QPointer<RtcProvider> m_provider;
    QPointer<SpaceTagsProvider> m_permissions;
    Clock *m_clock = nullptr;
    QString m_userId;
    QString m_fallbackName;
    bool m_found = false;
    QString m_displayName;
    QString m_avatarUrl;
    bool m_isGuest = false;
    QString m_timeInCall;
    bool m_isMicMuted = false;
    bool m_isCameraOff = true;
    bool m_isScreenSharing = false;
};

} // namespace vintorra
