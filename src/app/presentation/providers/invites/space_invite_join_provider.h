#pragma once

#include "core/events/event_bus.h"
#include "domain/entities/space_invite_join_state.h"
#include "domain/entities/space_invite_outcomes.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace vintorra {

class CancelSpaceInviteJoinRequestUseCase;
class Clock;
class JoinSpaceInviteLinkUseCase;
class JoinedSpaceSelector;
class PreviewSpaceInviteLinkUseCase;
class RequestSpaceInviteJoinUseCase;
class StorageRepository;

// Carries one person from an invite token to a space: loads the link's preview, sends them to
// sign in or verify their address first, joins at once or files a join request, follows the
// manager's decision, and finally loads and selects the joined space. The flow survives a restart
// in one stored record ("pending_space_invite_link", valid for 24 hours from when the token was
// opened). Preview replies are ordered by a generation: one that arrives after the flow moved on
// changes nothing.
class SpaceInviteJoinProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString state READ stateName NOTIFY changed)
    Q_PROPERTY(bool flowHidden READ flowHidden NOTIFY changed)
    Q_PROPERTY(bool overlayVisible READ overlayVisible NOTIFY changed)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY changed)
    Q_PROPERTY(bool requireApproval READ requireApproval NOTIFY changed)
    Q_PROPERTY(bool hasPreviewSpace READ hasPreviewSpace NOTIFY changed)
    Q_PROPERTY(QString spaceName READ spaceName NOTIFY changed)
    Q_PROPERTY(QString spaceDescription READ spaceDescription NOTIFY changed)
    Q_PROPERTY(QString spaceAvatarUrl READ spaceAvatarUrl NOTIFY changed)
    Q_PROPERTY(qint64 memberCount READ memberCount NOTIFY changed)
    Q_PROPERTY(QString invalidStatus READ invalidStatusText NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)
    Q_PROPERTY(QString rejectionReason READ rejectionReasonText NOTIFY changed)
    Q_PROPERTY(QString rejectionReasonCode READ rejectionReasonCodeText NOTIFY changed)
    Q_PROPERTY(bool hasExistingSpaces READ hasExistingSpaces NOTIFY changed)

public:
    static inline const QString storageKey = QStringLiteral("pending_space_invite_link");

    struct Dependencies {
        PreviewSpaceInviteLinkUseCase &preview;
        JoinSpaceInviteLinkUseCase &join;
        RequestSpaceInviteJoinUseCase &requestJoin;
        CancelSpaceInviteJoinRequestUseCase &cancel;
        StorageRepository &storage;
        EventBus &bus;
        // The invite link the program was started with (empty when none), and how to forget it
        // once the flow took it; the desktop deep-link handler serves both.
        std::function<QString()> pendingInviteToken;
        std::function<void(const QString &)> clearPendingInvite;
        JoinedSpaceSelector &spaces;
        Clock &clock;
    };

    explicit SpaceInviteJoinProvider(Dependencies deps, QObject *parent = nullptr);
    ~SpaceInviteJoinProvider() override;

    QCoro::Task<> initialize();
    QCoro::Task<> openToken(QString token);
    void updateAuthState(bool isAuthenticated, bool emailVerified);
    QCoro::Task<> submit();
    QCoro::Task<> cancelPendingRequest();
    QCoro::Task<> retryPreview();
    QCoro::Task<> dismiss();
    Q_INVOKABLE void hideCurrentFlow();
    Q_INVOKABLE void showCurrentFlow();
    Q_INVOKABLE void hidePendingApproval();
    // The views' entry points: each starts the operation without waiting.
    Q_INVOKABLE void submitFromView();
    Q_INVOKABLE void cancelFromView();
    Q_INVOKABLE void retryFromView();
    Q_INVOKABLE void dismissFromView();
    void dispose();

    // The user-facing text for a failure's message.
    static QString humanError(const QString &message);

    SpaceInviteJoinState state() const { return m_state; }
    QString stateName() const { return spaceInviteJoinStateName(m_state); }
    const std::optional<SpaceInvitePreview> &preview() const { return m_preview; }
    const std::optional<QString> &token() const { return m_token; }
    const std::optional<QDateTime> &createdAt() const { return m_createdAt; }
    const std::optional<QString> &requestId() const { return m_requestId; }
    const std::optional<QString> &spaceId() const { return m_spaceId; }
    const std::optional<QString> &invalidStatus() const { return m_invalidStatus; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &rejectionReason() const { return m_rejectionReason; }
    const std::optional<QString> &rejectionReasonCode() const { return m_rejectionReasonCode; }
    const std::optional<QString> &joinStatus() const { return m_joinStatus; }
    bool flowHidden() const { return m_flowHidden; }
    bool overlayVisible() const {
        return !m_flowHidden && m_state != SpaceInviteJoinState::idle && m_state != SpaceInviteJoinState::joined;
    }
    bool hasExistingSpaces() const;
    bool hasPreview() const { return m_preview.has_value(); }
    bool requireApproval() const { return m_preview && m_preview->requireApproval; }
    bool hasPreviewSpace() const { return m_preview && m_preview->space.has_value(); }
    QString spaceName() const { return hasPreviewSpace() ? m_preview->space->name : QString(); }
    QString spaceDescription() const { return hasPreviewSpace() ? m_preview->space->description : QString(); }
    QString spaceAvatarUrl() const { return hasPreviewSpace() ? m_preview->space->avatarUrl : QString(); }
    qint64 memberCount() const { return hasPreviewSpace() ? m_preview->space->memberCount : 0; }
    QString invalidStatusText() const { return m_invalidStatus.value_or(QString()); }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    QString rejectionReasonText() const { return m_rejectionReason.value_or(QString()); }
    QString rejectionReasonCodeText() const { return m_rejectionReasonCode.value_or(QString()); }

Q_SIGNALS:
    void changed();
    // Once per completed join (also of a space joined before in this run): the notice to show.
    // The overlay host shows it and then dismisses the flow.
    void joinNoticeRequested(const QString &text);

private:
    struct StoredInvite {
        QString token;
        QDateTime createdAt;
        QString stage;
        QString requestId;
        QString spaceId;
        bool isPendingRequest() const { return stage == QStringLiteral("pending") && !requestId.isEmpty(); }
    };

    void notify();
    QCoro::Task<> loadPreviewForToken(QString token, std::optional<StoredInvite> stored);
    void applyAuthGate();
    // A join, or a join request when `asRequest`; `switched` once the other call was tried.
    QCoro::Task<> redeem(QString token, bool asRequest, bool switched);
    QCoro::Task<> handleJoinResult(SpaceInviteJoinResult result);
    QCoro::Task<> handleRedeemError(QString message);
    QCoro::Task<> completeJoined(QString spaceId, QString status);
    QCoro::Task<> waitForSpacesIdle();
    QCoro::Task<std::optional<StoredInvite>> readStoredInvite();
    QCoro::Task<> writeStoredInvite(QString stage);
    QCoro::Task<> deleteStoredInvite();
    void resetForAuthBoundary();
    void clearFlowFields();
    bool matchesPending(const QString &requestId, const QString &spaceId) const;
    void restoreStoredInvite(const StoredInvite &stored);

    Dependencies m_deps;
    std::vector<Subscription> m_subscriptions;

    SpaceInviteJoinState m_state = SpaceInviteJoinState::idle;
    std::optional<SpaceInvitePreview> m_preview;
    std::optional<QString> m_token;
    std::optional<QDateTime> m_createdAt;
    std::optional<QString> m_requestId;
    std::optional<QString> m_spaceId;
    std::optional<QString> m_invalidStatus;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_rejectionReason;
    std::optional<QString> m_rejectionReasonCode;
    std::optional<QString> m_joinStatus;
    bool m_flowHidden = false;
    std::optional<StoredInvite> m_deferredStoredInvite;
    bool m_isAuthenticated = false;
    bool m_emailVerified = false;
    bool m_authKnown = false;
    bool m_initialized = false;
    bool m_disposed = false;
    bool m_completing = false;
    quint64 m_previewGeneration = 0;
};

} // namespace vintorra
