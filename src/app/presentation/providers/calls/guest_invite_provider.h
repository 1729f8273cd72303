#pragma once

#include "core/events/event_bus.h"
#include "core/session/session_scoped.h"
#include "domain/entities/guest_invite_link.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class GenerateGuestInviteUseCase;
class ListGuestInvitesUseCase;
class RevokeGuestInviteUseCase;

// The guest invite links a host sees: the last loaded list of a room, with creation and revoke.
// Not tied to a room: the sheet reloads it each time it opens. Claims by guests arrive as events
// and change the uses count and status of the link concerned, whatever room the list belongs to.
// Every failure ends in `error`; the links held stay.
class GuestInviteProvider : public QObject, public SessionScoped {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)

public:
    struct UseCases {
        GenerateGuestInviteUseCase &generate;
        ListGuestInvitesUseCase &list;
        RevokeGuestInviteUseCase &revoke;
    };

    GuestInviteProvider(EventBus &bus, UseCases useCases, QObject *parent = nullptr);
    ~GuestInviteProvider() override;

    QCoro::Task<> loadLinks(QString roomId);
    // A second creation while one runs is dropped.
    QCoro::Task<> generateLink(QString roomId, bool canAudio, bool canChat, bool canScreenShare, bool canVideo,
                               std::optional<QString> label, qint64 maxUses, qint64 ttlMinutes);
    // One revoke per token at a time; a second request for the same token is dropped.
    QCoro::Task<> revokeLink(QString inviteToken);
    QCoro::Task<> resetForSignOut() override;
    void dispose();

    const QList<GuestInviteLinkEntity> &links() const { return m_links; }
    bool isLoading() const { return m_isLoading; }
    bool isGenerating() const { return m_isGenerating; }
    const QSet<QString> &revokingTokens() const { return m_revokingTokens; }
    const std::optional<QString> &error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }

Q_SIGNALS:
    void changed();

private:
    void applyClaim(const QString &inviteToken, qint64 usesCount, const QString &status);

    UseCases m_useCases;
    QList<GuestInviteLinkEntity> m_links;
    bool m_isLoading = false;
    bool m_isGenerating = false;
    QSet<QString> m_revokingTokens;
    std::optional<QString> m_error;
    // Bumped at sign-out: replies of work started for the previous user are dropped.
    quint64 m_session = 0;
    Subscription m_claims;
};

// The text a failed creation shows, by the kind and message of the failure.
QString guestInviteCreationErrorText(const class ApiException &failure);

} // namespace vintorra
