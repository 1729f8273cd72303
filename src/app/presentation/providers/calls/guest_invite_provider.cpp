/*
 * Keeps a list of guest invite links in step with the service: it loads, creates and revokes them
 * through the use cases and applies claims that come over the event bus. A request marks itself as
 * running, clears the error and emits changed before it waits, then stores the result or an error
 * text and emits again. A reply is dropped if the provider is gone or m_session has moved on.
 * Signing out moves it on and empties the state.
 */
#include "presentation/providers/calls/guest_invite_provider.h"

#include "core/exceptions/api_exception.h"
#include "domain/events/call_events.h"
#include "domain/use_cases/rtc/guest_invite_use_cases.h"

#include <QPointer>

namespace vintorra {

// The exception type is tested first, so a rate limit wins whatever its message says. The message
// tests are case-sensitive, which is why PERMISSION_DENIED stands beside permission.
QString guestInviteCreationErrorText(const ApiException &failure) {
    if (dynamic_cast<const RateLimitException *>(&failure))
        return QStringLiteral("Превышен лимит создания ссылок. Попробуйте позже.");
    const QString message = failure.message();
    if (message.contains(QLatin1String("PERMISSION_DENIED")) || message.contains(QLatin1String("permission")))
        return QStringLiteral("Недостаточно прав для создания ссылок");
    if (message.contains(QLatin1String("NOT_FOUND"))) return QStringLiteral("Комната не найдена");
    return QStringLiteral("Не удалось создать ссылку");
}

GuestInviteProvider::GuestInviteProvider(EventBus &bus, UseCases useCases, QObject *parent)
    : QObject(parent), m_useCases(useCases) {
    m_claims = bus.on<InviteClaimedEvent>(this, [this](const InviteClaimedEvent &event) {
        applyClaim(event.inviteToken, event.usesCount, event.status);
    });
}

GuestInviteProvider::~GuestInviteProvider() { dispose(); }

void GuestInviteProvider::dispose() { m_claims.cancel(); }

// Replaces the first link with this token in a copy of the list; a token that is not listed
// changes nothing and emits nothing.
void GuestInviteProvider::applyClaim(const QString &inviteToken, qint64 usesCount, const QString &status) {
    for (qsizetype i = 0; i < m_links.size(); ++i) {
        if (m_links[i].inviteToken != inviteToken) continue;
        QList<GuestInviteLinkEntity> next = m_links;
        next[i] = m_links[i].copyWith(status, usesCount);
        m_links = std::move(next);
        Q_EMIT changed();
        return;
    }
}

QCoro::Task<> GuestInviteProvider::loadLinks(QString roomId) {
    QPointer<GuestInviteProvider> self(this);
    const quint64 session = m_session;
    m_isLoading = true;
    m_error.reset();
    Q_EMIT changed();
    Result<QList<GuestInviteLinkEntity>> result = co_await m_useCases.list.execute(roomId);
    // self is tested first because m_session is a member and cannot be read once the provider is
    // destroyed.
    if (!self || session != m_session) co_return;
    if (result.isSuccess())
        m_links = result.value();
    else
        m_error = QStringLiteral("Не удалось загрузить ссылки");
    m_isLoading = false;
    Q_EMIT changed();
}

QCoro::Task<> GuestInviteProvider::generateLink(QString roomId, bool canAudio, bool canChat, bool canScreenShare,
                                                bool canVideo, std::optional<QString> label, qint64 maxUses,
                                                qint64 ttlMinutes) {
    if (m_isGenerating) co_return;
    QPointer<GuestInviteProvider> self(this);
    const quint64 session = m_session;
    m_isGenerating = true;
    m_error.reset();
    Q_EMIT changed();
    Result<GuestInviteLinkEntity> result = co_await m_useCases.generate.execute(
        roomId, canAudio, canChat, canScreenShare, canVideo, label, maxUses, ttlMinutes);
    if (!self || session != m_session) co_return;
    if (result.isSuccess()) {
        // The new link goes in front: with A and B held, creating C gives C, A, B.
        QList<GuestInviteLinkEntity> next{result.value()};
        next.append(m_links);
        m_links = std::move(next);
    } else {
        m_error = guestInviteCreationErrorText(result.error());
    }
    m_isGenerating = false;
    Q_EMIT changed();
}

QCoro::Task<> GuestInviteProvider::revokeLink(QString inviteToken) {
    if (m_revokingTokens.contains(inviteToken)) co_return;
    QPointer<GuestInviteProvider> self(this);
    const quint64 session = m_session;
    m_revokingTokens.insert(inviteToken);
    m_error.reset();
    Q_EMIT changed();
    Result<void> result = co_await m_useCases.revoke.execute(inviteToken);
    if (!self || session != m_session) co_return;
    if (result.isSuccess()) {
        QList<GuestInviteLinkEntity> next;
        for (const GuestInviteLinkEntity &link : std::as_const(m_links))
            if (link.inviteToken != inviteToken) next.append(link);
        m_links = std::move(next);
    } else {
        m_error = QStringLiteral("Не удалось отозвать ссылку");
    }
    // Removed after a failure as well, so the same link can be revoked again.
    m_revokingTokens.remove(inviteToken);
    Q_EMIT changed();
}

QCoro::Task<> GuestInviteProvider::resetForSignOut() {
    ++m_session;
    m_links.clear();
    // Requests still running return at their session check without lowering these flags or
    // removing their tokens, so it has to happen here. A flag left raised would make generateLink
    // drop later creations.
    m_isLoading = m_isGenerating = false;
    m_revokingTokens.clear();
    m_error.reset();
    Q_EMIT changed();
    co_return;
}

} // namespace vintorra
