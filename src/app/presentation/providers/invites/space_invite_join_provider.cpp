/*
 * Carries one invite link from token to membership as a state machine. A token loads a preview,
 * the sign-in state decides whether it may be submitted, and submitting either joins at once or
 * leaves a request waiting for approval. Progress is stored as one JSON record, so a waiting
 * request can resume after a restart. Bus events, the sign-in feed and the view all change the
 * same fields. Coroutines therefore check after a wait that the object still lives, and preview
 * loads also compare a generation number that newer work advances.
 */
#include "presentation/providers/invites/space_invite_join_provider.h"

#include "core/utils/clock.h"
#include "core/utils/json_reader.h"
#include "core/utils/task.h"
#include "domain/events/auth_events.h"
#include "domain/events/space_events.h"
#include "domain/repositories/storage_repository.h"
#include "domain/use_cases/invites/invite_use_cases.h"
#include "presentation/providers/invites/joined_space_selector.h"

#include <QJsonDocument>
#include <QPointer>

namespace vintorra {

namespace {

// 24 hours, or 86,400,000 ms, counted from the record's creation time. A resumed record keeps that
// time, so reopening the app does not extend it.
constexpr qint64 kStoredInviteLifetimeMs = 24LL * 60 * 60 * 1000;
// 100 polls of 100 ms: the join waits about 10 seconds for a running space load and then goes on
// regardless.
constexpr int kSpacesIdlePolls = 100;
constexpr Millis kSpacesIdlePoll{100};

// "2026-01-15T12:00:00.000": local time without a zone, as the stored record keeps it.
QString storedTimeText(const QDateTime &time) { return time.toLocalTime().toString(Qt::ISODateWithMs); }

} // namespace

SpaceInviteJoinProvider::SpaceInviteJoinProvider(Dependencies deps, QObject *parent) : QObject(parent), m_deps(deps) {
    EventBus &bus = m_deps.bus;
    m_subscriptions.push_back(bus.on<SpaceInviteDeepLinkReceivedEvent>(this, [this](const SpaceInviteDeepLinkReceivedEvent &e) {
        const QString token = e.token;
        // The lambda captures nothing and takes its data as parameters, because parameters are
        // copied into the coroutine frame while captures would die with the temporary lambda at
        // the first suspension.
        spawn([](QPointer<SpaceInviteJoinProvider> self, QString token) -> QCoro::Task<> {
            co_await self->openToken(token);
            // The callback is optional. It gets the token as received, not trimmed, once the
            // preview attempt has ended, whatever state that attempt left.
            if (self && self->m_deps.clearPendingInvite) self->m_deps.clearPendingInvite(token);
        }(this, token), "invite link from a deep link");
    }));
    m_subscriptions.push_back(bus.on<SpaceJoinApprovedEvent>(this, [this](const SpaceJoinApprovedEvent &e) {
        if (matchesPending(e.requestId, e.spaceId)) spawn(completeJoined(e.spaceId, QStringLiteral("JOINED")), "approved join");
    }));
    m_subscriptions.push_back(bus.on<SpaceJoinRejectedEvent>(this, [this](const SpaceJoinRejectedEvent &e) {
        if (!matchesPending(e.requestId, e.spaceId)) return;
        // The token and the preview stay in place, so the refusal can be shown with its invite and
        // retryPreview still has a token. Only the stored record goes, so a restart does not
        // resume a refused request.
        m_rejectionReason = e.reason;
        m_rejectionReasonCode = e.reasonCode;
        m_state = SpaceInviteJoinState::rejected;
        m_flowHidden = false;
        spawn([](QPointer<SpaceInviteJoinProvider> self) -> QCoro::Task<> {
            co_await self->deleteStoredInvite();
            if (self) self->notify();
        }(this), "rejected join");
    }));
    m_subscriptions.push_back(bus.on<SpaceMemberJoinedEvent>(this, [this](const SpaceMemberJoinedEvent &e) {
        // An event without a request id is ignored here. matchesPending would fall back to
        // comparing spaces, and another person joining the same space would then complete this
        // user's flow.
        if (m_state != SpaceInviteJoinState::pendingApproval || e.requestId.isEmpty()) return;
        if (matchesPending(e.requestId, e.spaceId)) spawn(completeJoined(e.spaceId, QStringLiteral("JOINED")), "member joined");
    }));
    m_subscriptions.push_back(bus.on<AuthSessionClearedEvent>(this, [this](const AuthSessionClearedEvent &) {
        // The fields are cleared at once, before the storage call can suspend, so nothing of the
        // old session stays in memory while the record is being removed.
        resetForAuthBoundary();
        spawn([](QPointer<SpaceInviteJoinProvider> self) -> QCoro::Task<> {
            co_await self->deleteStoredInvite();
            if (self) self->notify();
        }(this), "invite flow after sign-out");
    }));
}

SpaceInviteJoinProvider::~SpaceInviteJoinProvider() { dispose(); }

void SpaceInviteJoinProvider::dispose() {
    // QPointers turn null only in the QObject destructor, which runs after this one, so the flag
    // is what tells notify and the waiting coroutines that the object is ending.
    m_disposed = true;
    m_subscriptions.clear();
}

void SpaceInviteJoinProvider::notify() {
    if (!m_disposed) Q_EMIT changed();
}

bool SpaceInviteJoinProvider::hasExistingSpaces() const { return m_deps.spaces.hasSpaces(); }

QString SpaceInviteJoinProvider::humanError(const QString &message) {
    // Transport texts name no test server or endpoint: a user cannot act on those.
    static const QList<std::pair<QString, QString>> texts = {
        {"rate limit exceeded", "Слишком много попыток. Попробуйте позже."},
        {"pending_limit_exceeded", "В этом пространстве слишком много заявок. Попробуйте позже."},
        {"approval_required", "Режим приглашения изменился. Повторите попытку."},
        {"approval_not_required", "Режим приглашения изменился. Повторите попытку."},
        {"Invite preview timed out", "Сервер не ответил на запрос приглашения вовремя. Повторите попытку."},
        {"Failed to load invite preview", "Не удалось загрузить приглашение. Повторите попытку позже."},
        {"The server is currently unavailable. Please try again later.", "Сервер недоступен. Попробуйте позже."},
        {"Server not found. Please verify the server address.", "Сервер не найден. Проверьте подключение к сети."},
        {"Unable to connect to server. Please check your internet connection.",
         "Не удалось подключиться к серверу. Проверьте подключение к сети."},
    };
    // An empty message gets a general text. Others are compared exactly, case included, and a
    // message with no entry in the table is returned unchanged.
    if (message.isEmpty()) return QStringLiteral("Не удалось обработать приглашение");
    for (const auto &[code, text] : texts)
        if (message == code) return text;
    return message;
}

bool SpaceInviteJoinProvider::matchesPending(const QString &requestId, const QString &spaceId) const {
    // When both sides have a request id, the ids alone decide: request A does not match a pending
    // request B even in the same space. Otherwise the spaces are compared, and a flow whose space
    // is unknown matches nothing.
    if (!requestId.isEmpty() && m_requestId && !m_requestId->isEmpty()) return requestId == *m_requestId;
    QString flowSpace = m_spaceId.value_or(QString());
    if (flowSpace.isEmpty() && m_preview && m_preview->space) flowSpace = m_preview->space->id;
    return !flowSpace.isEmpty() && spaceId == flowSpace;
}

QCoro::Task<> SpaceInviteJoinProvider::initialize() {
    if (m_initialized) co_return;
    // Set before the first suspension, so a second call made during the storage read returns at
    // once.
    m_initialized = true;
    QPointer<SpaceInviteJoinProvider> self(this);
    const std::optional<StoredInvite> stored = co_await readStoredInvite();
    if (!self) co_return;
    if (stored) restoreStoredInvite(*stored);
    // Read after the stored record is handled, so a waiting link wins: openToken passes no stored
    // record, which drops a deferred request, and its higher generation number outdates a restored
    // load.
    const QString token = m_deps.pendingInviteToken ? m_deps.pendingInviteToken() : QString();
    if (!token.isEmpty()) {
        co_await openToken(token);
        if (self && m_deps.clearPendingInvite) m_deps.clearPendingInvite(token);
    }
}

void SpaceInviteJoinProvider::restoreStoredInvite(const StoredInvite &stored) {
    // A join request belongs to a signed-in user, so it cannot be resumed or discarded until the
    // sign-in state is known. updateAuthState picks it up on its first report.
    if (stored.isPendingRequest() && !m_authKnown) {
        m_deferredStoredInvite = stored;
        return;
    }
    if (stored.isPendingRequest() && !m_isAuthenticated) {
        spawn(deleteStoredInvite(), "stored invite of a signed-out user");
        return;
    }
    // Records at the preview stage come this way even when signed out, since applyAuthGate then
    // asks for sign-in.
    const std::optional<StoredInvite> resumed = stored;
    spawn(loadPreviewForToken(stored.token, resumed), "stored invite");
}

QCoro::Task<> SpaceInviteJoinProvider::openToken(QString token) {
    const QString trimmed = token.trimmed();
    // A blank token leaves a flow already in progress untouched.
    if (trimmed.isEmpty()) co_return;
    const std::optional<StoredInvite> fresh;
    co_await loadPreviewForToken(trimmed, fresh);
}

QCoro::Task<> SpaceInviteJoinProvider::loadPreviewForToken(QString token, std::optional<StoredInvite> stored) {
    QPointer<SpaceInviteJoinProvider> self(this);
    // Claims the flow: an older load still waiting finds a different number when it wakes and
    // stops without changing state.
    const quint64 generation = ++m_previewGeneration;
    // A new link replaces the deferred request. Left in place, that request would be loaded over
    // this one at the first sign-in report.
    if (!stored) m_deferredStoredInvite.reset();
    m_token = token;
    m_createdAt = stored ? stored->createdAt : m_deps.clock.now().toLocalTime();
    m_requestId = stored && !stored->requestId.isEmpty() ? std::optional<QString>(stored->requestId) : std::nullopt;
    m_spaceId = stored && !stored->spaceId.isEmpty() ? std::optional<QString>(stored->spaceId) : std::nullopt;
    m_preview.reset();
    m_invalidStatus.reset();
    m_errorMessage.reset();
    m_rejectionReason.reset();
    m_rejectionReasonCode.reset();
    m_joinStatus.reset();
    m_flowHidden = false;
    m_state = SpaceInviteJoinState::loadingPreview;
    notify();
    // Evaluated again after each wait. The pointer is tested first because the member reads behind
    // it need a living object.
    const auto isCurrent = [&] { return self && !m_disposed && m_previewGeneration == generation && m_token == token; };
    // A resumed request is written back under its own stage, so it is still stored as pending if
    // the app stops before the preview answers.
    const QString stage = stored ? stored->stage : QStringLiteral("preview");
    co_await writeStoredInvite(stage);
    if (!isCurrent()) co_return;
    const Result<SpaceInvitePreview> result = co_await m_deps.preview.execute(token);
    if (!isCurrent()) co_return;
    if (result.isFailure()) {
        // The stored record is kept on failure, so the same invite can be tried again after a
        // restart or through retryPreview.
        m_errorMessage = humanError(result.error().message());
        m_state = SpaceInviteJoinState::error;
        notify();
        co_return;
    }
    const SpaceInvitePreview preview = result.value();
    m_preview = preview;
    // The space saved with the record takes precedence over the one in the preview. If neither is
    // given, m_spaceId stays empty.
    const QString storedSpace = stored ? stored->spaceId : QString();
    if (!storedSpace.isEmpty())
        m_spaceId = storedSpace;
    else if (preview.space && !preview.space->id.isEmpty())
        m_spaceId = preview.space->id;
    if (!preview.isActive()) {
        m_invalidStatus = preview.status;
        m_state = SpaceInviteJoinState::invalidLink;
        co_await deleteStoredInvite();
        if (isCurrent()) notify();
        co_return;
    }
    // The request was already sent, so the flow returns to waiting and skips the sign-in gate,
    // which would offer to submit it a second time.
    if (stored && stored->isPendingRequest()) {
        m_requestId = stored->requestId;
        m_state = SpaceInviteJoinState::pendingApproval;
        co_await writeStoredInvite(QStringLiteral("pending"));
        if (isCurrent()) notify();
        co_return;
    }
    applyAuthGate();
    // Written a second time because the preview may have supplied the space id, which the first
    // write did not have.
    co_await writeStoredInvite(QStringLiteral("preview"));
}

void SpaceInviteJoinProvider::applyAuthGate() {
    if (!m_preview || !m_preview->isActive()) return;
    // Signed in and verified gives previewReady, signed in but unverified gives
    // emailVerificationRequired, and signed out gives authRequired. Only the signed-in cases bring
    // a hidden flow back.
    if (m_isAuthenticated) {
        m_state = m_emailVerified ? SpaceInviteJoinState::previewReady : SpaceInviteJoinState::emailVerificationRequired;
        m_flowHidden = false;
    } else {
        m_state = SpaceInviteJoinState::authRequired;
    }
    notify();
}

void SpaceInviteJoinProvider::updateAuthState(bool isAuthenticated, bool emailVerified) {
    const bool wasKnown = m_authKnown;
    const bool wasSignedIn = m_isAuthenticated;
    // The first report counts as a change even when its values equal the initial flags, because a
    // flow may have been gated before the state was known.
    const bool isChange = !wasKnown || isAuthenticated != m_isAuthenticated || emailVerified != m_emailVerified;
    m_isAuthenticated = isAuthenticated;
    m_emailVerified = emailVerified;
    m_authKnown = true;
    if (!wasKnown && m_deferredStoredInvite) {
        // Copied before the reset, which destroys the member's value.
        const StoredInvite deferred = *m_deferredStoredInvite;
        m_deferredStoredInvite.reset();
        if (isAuthenticated) {
            const std::optional<StoredInvite> resumed = deferred;
            spawn(loadPreviewForToken(deferred.token, resumed), "stored join request");
        } else {
            spawn(deleteStoredInvite(), "stored join request of a signed-out user");
        }
    }
    // The sign-in holder may signal changes that leave both flags alone, and those end here.
    if (!isChange) return;
    // Only a real move from signed in to signed out wipes the flow. A first report of signed out
    // keeps an opened link, which then waits at authRequired.
    if (wasKnown && wasSignedIn && !isAuthenticated) {
        resetForAuthBoundary();
        spawn(deleteStoredInvite(), "invite flow after sign-out");
        notify();
        return;
    }
    // Only states that the gate itself sets are decided again. A request in flight, a pending
    // approval or an error must not be turned back into a preview because the email was verified
    // meanwhile.
    const bool gated = m_state == SpaceInviteJoinState::authRequired ||
                       m_state == SpaceInviteJoinState::emailVerificationRequired ||
                       m_state == SpaceInviteJoinState::previewReady;
    if (gated && m_preview && m_preview->isActive()) applyAuthGate();
}

QCoro::Task<> SpaceInviteJoinProvider::submit() {
    // A second press while a request is in flight is dropped here, and nothing is sent without a
    // loaded preview.
    if (m_state == SpaceInviteJoinState::redeeming || !m_token || m_token->isEmpty() || !m_preview) co_return;
    m_flowHidden = false;
    m_errorMessage.reset();
    if (!m_isAuthenticated) {
        m_state = SpaceInviteJoinState::authRequired;
        notify();
        co_return;
    }
    if (!m_emailVerified) {
        m_state = SpaceInviteJoinState::emailVerificationRequired;
        notify();
        co_return;
    }
    m_state = SpaceInviteJoinState::redeeming;
    notify();
    // Copied because the member may be reset while the request is running.
    const QString token = *m_token;
    const bool asRequest = m_preview->requireApproval;
    co_await redeem(token, asRequest, false);
}

// The service may change a link's mode between the preview and the press: the other call is
// tried once, and a second change of mind ends on the error page instead of going round forever.
QCoro::Task<> SpaceInviteJoinProvider::redeem(QString token, bool asRequest, bool switched) {
    QPointer<SpaceInviteJoinProvider> self(this);
    std::optional<Result<SpaceInviteJoinResult>> outcome;
    if (asRequest)
        outcome.emplace(co_await m_deps.requestJoin.execute(token));
    else
        outcome.emplace(co_await m_deps.join.execute(token));
    if (!self || m_disposed) co_return;
    if (outcome->isSuccess()) co_return co_await handleJoinResult(outcome->value());
    const QString message = outcome->error().message();
    // The answer that means the other call is needed. For example, a plain join answered with
    // approval_required runs again as a request with switched set. If that gets
    // approval_not_required, switched stops another round and handleRedeemError shows its text.
    const QLatin1StringView otherMode = asRequest ? QLatin1StringView("approval_not_required") : QLatin1StringView("approval_required");
    if (message == otherMode && !switched) co_return co_await redeem(token, !asRequest, true);
    co_await handleRedeemError(message);
}

QCoro::Task<> SpaceInviteJoinProvider::handleJoinResult(SpaceInviteJoinResult result) {
    QPointer<SpaceInviteJoinProvider> self(this);
    if (result.isPending()) {
        // Both ids are set before the write, which reads them from the members. matchesPending
        // later compares them with the approval and rejection events.
        m_requestId = result.requestId;
        m_spaceId = result.spaceId;
        m_state = SpaceInviteJoinState::pendingApproval;
        co_await writeStoredInvite(QStringLiteral("pending"));
        if (self) notify();
        co_return;
    }
    if (result.isJoined()) co_return co_await completeJoined(result.spaceId, result.status);
    // A status that is neither pending nor joined ends as an error, so the flow does not stay in
    // redeeming.
    m_errorMessage = QStringLiteral("Не удалось обработать приглашение");
    m_state = SpaceInviteJoinState::error;
    notify();
}

QCoro::Task<> SpaceInviteJoinProvider::handleRedeemError(QString message) {
    QPointer<SpaceInviteJoinProvider> self(this);
    static const QStringList terminal = {"link_not_found", "link_revoked", "link_disabled", "link_expired", "link_exhausted"};
    if (terminal.contains(message)) {
        // Cuts the five characters of the "link_" prefix, so "link_expired" becomes "expired".
        m_invalidStatus = message.mid(5);
        m_state = SpaceInviteJoinState::invalidLink;
        co_await deleteStoredInvite();
    } else {
        // Other errors may pass, so the token and the stored record are kept for another try.
        m_errorMessage = humanError(message);
        m_state = SpaceInviteJoinState::error;
    }
    if (self) notify();
}

QCoro::Task<> SpaceInviteJoinProvider::completeJoined(QString spaceId, QString status) {
    // The approval and the membership frame both announce one join: it completes once.
    if (m_completing) co_return;
    m_completing = true;
    QPointer<SpaceInviteJoinProvider> self(this);
    // Outdates a preview load still waiting, which could otherwise overwrite the joined state.
    ++m_previewGeneration;
    m_spaceId = spaceId;
    m_joinStatus = status;
    co_await deleteStoredInvite();
    if (!self) co_return;
    if (!spaceId.isEmpty()) {
        // Waits on both sides of the reload: before it, so as not to start over a load already
        // running, and after it, so that the lookup reads a finished list.
        co_await waitForSpacesIdle();
        if (!self) co_return;
        co_await m_deps.spaces.loadSpaces();
        if (!self) co_return;
        co_await waitForSpacesIdle();
        if (!self) co_return;
        // A space still absent from the list is not selected, but the flow ends as joined all the
        // same.
        if (m_deps.spaces.contains(spaceId)) m_deps.spaces.select(spaceId);
    }
    // clearFlowFields is not used here because it would also erase m_spaceId and m_joinStatus,
    // which stay set after a join.
    m_preview.reset();
    m_token.reset();
    m_createdAt.reset();
    m_requestId.reset();
    m_deferredStoredInvite.reset();
    m_invalidStatus.reset();
    m_errorMessage.reset();
    m_rejectionReason.reset();
    m_rejectionReasonCode.reset();
    m_completing = false;
    m_state = SpaceInviteJoinState::joined;
    m_flowHidden = false;
    notify();
    // This signal bypasses notify, so it needs its own check of the flag.
    if (!m_disposed)
        Q_EMIT joinNoticeRequested(status == QLatin1StringView("ALREADY_MEMBER") ? QStringLiteral("Вы уже участник этого пространства")
                                                                                 : QStringLiteral("Вы вступили в пространство"));
}

QCoro::Task<> SpaceInviteJoinProvider::waitForSpacesIdle() {
    QPointer<SpaceInviteJoinProvider> self(this);
    // The pointer is tested before the space list on each round, since the object may be destroyed
    // during the delay.
    for (int i = 0; i < kSpacesIdlePolls && self && m_deps.spaces.isLoading(); ++i) co_await m_deps.clock.delay(kSpacesIdlePoll);
}

QCoro::Task<> SpaceInviteJoinProvider::cancelPendingRequest() {
    QPointer<SpaceInviteJoinProvider> self(this);
    // Without a request id there is nothing to withdraw at the service, and the flow is simply
    // dismissed.
    if (m_requestId && !m_requestId->isEmpty()) {
        // Borrowed as the busy state, which also makes submit refuse a press until the
        // cancellation is answered.
        m_state = SpaceInviteJoinState::redeeming;
        m_errorMessage.reset();
        notify();
        const Result<std::optional<SpaceJoinRequest>> result = co_await m_deps.cancel.execute(*m_requestId);
        if (!self || m_disposed) co_return;
        if (result.isFailure()) {
            m_errorMessage = humanError(result.error().message());
            // The request may still stand, so the flow returns to waiting with the error text, and
            // the stored record is left alone.
            m_state = SpaceInviteJoinState::pendingApproval;
            notify();
            co_return;
        }
    }
    co_await dismiss();
}

QCoro::Task<> SpaceInviteJoinProvider::retryPreview() {
    if (!m_token || m_token->isEmpty()) co_return;
    const QString token = *m_token;
    // With no stored record passed, the request and space ids are forgotten and the record's
    // lifetime starts again.
    const std::optional<StoredInvite> fresh;
    co_await loadPreviewForToken(token, fresh);
}

QCoro::Task<> SpaceInviteJoinProvider::dismiss() {
    QPointer<SpaceInviteJoinProvider> self(this);
    // Advanced before the deletion suspends, so a preview answer arriving meanwhile is dropped.
    ++m_previewGeneration;
    co_await deleteStoredInvite();
    if (!self) co_return;
    m_state = SpaceInviteJoinState::idle;
    clearFlowFields();
    notify();
}

// Leaves m_state, the sign-in flags and the generation number to the callers, which set them as
// each case needs.
void SpaceInviteJoinProvider::clearFlowFields() {
    m_preview.reset();
    m_token.reset();
    m_createdAt.reset();
    m_requestId.reset();
    m_spaceId.reset();
    m_deferredStoredInvite.reset();
    m_invalidStatus.reset();
    m_errorMessage.reset();
    m_rejectionReason.reset();
    m_rejectionReasonCode.reset();
    m_joinStatus.reset();
    m_flowHidden = false;
}

void SpaceInviteJoinProvider::resetForAuthBoundary() {
    ++m_previewGeneration;
    m_state = SpaceInviteJoinState::idle;
    clearFlowFields();
    m_isAuthenticated = false;
    m_emailVerified = false;
    // Signed out is a known state too, so a following report of signed out and unverified is no
    // change, while the next sign-in is one.
    m_authKnown = true;
}

void SpaceInviteJoinProvider::hideCurrentFlow() {
    // Affects display only: the state and the stored record stay, and approval or rejection events
    // are still handled.
    m_flowHidden = true;
    notify();
}

void SpaceInviteJoinProvider::hidePendingApproval() {
    if (m_state == SpaceInviteJoinState::pendingApproval) hideCurrentFlow();
}

void SpaceInviteJoinProvider::showCurrentFlow() {
    // Idle and joined have no flow left to show.
    if (!m_flowHidden || m_state == SpaceInviteJoinState::idle || m_state == SpaceInviteJoinState::joined) return;
    m_flowHidden = false;
    notify();
}

// Plain functions for the view: each starts its coroutine through spawn, so the caller has nothing
// to await.
void SpaceInviteJoinProvider::submitFromView() { spawn(submit(), "invite submit"); }
void SpaceInviteJoinProvider::cancelFromView() { spawn(cancelPendingRequest(), "invite request cancel"); }
void SpaceInviteJoinProvider::retryFromView() { spawn(retryPreview(), "invite preview retry"); }
void SpaceInviteJoinProvider::dismissFromView() { spawn(dismiss(), "invite flow dismiss"); }

QCoro::Task<std::optional<SpaceInviteJoinProvider::StoredInvite>> SpaceInviteJoinProvider::readStoredInvite() {
    QPointer<SpaceInviteJoinProvider> self(this);
    std::optional<StoredInvite> stored;
    // C++ does not allow co_await inside a catch handler, so a failure is only noted there and the
    // deletion waits until after the block.
    bool unreadable = false;
    try {
        const std::optional<QString> text = co_await m_deps.storage.read(storageKey);
        if (!self) co_return std::nullopt;
        // Nothing stored is an ordinary case and leaves nothing to delete.
        if (!text || text->isEmpty()) co_return std::nullopt;
        const std::optional<QJsonObject> object = json::parseObject(text->toUtf8());
        if (!object) throw std::runtime_error("not a JSON object");
        StoredInvite record;
        record.token = json::stringOr(*object, QLatin1StringView("token"));
        // Text without a zone is parsed as local time, which matches how storedTimeText writes it.
        record.createdAt = QDateTime::fromString(json::stringOr(*object, QLatin1StringView("created_at")), Qt::ISODateWithMs);
        record.stage = json::stringOr(*object, QLatin1StringView("stage"), QStringLiteral("preview"));
        record.requestId = json::stringOr(*object, QLatin1StringView("request_id"));
        record.spaceId = json::stringOr(*object, QLatin1StringView("space_id"));
        // A record 25 hours old gives 90,000,000 ms and is dropped, while one of exactly 24 hours
        // is kept. An unreadable date gets age 0 here but is refused by its own check below.
        const qint64 ageMs = record.createdAt.isValid() ? record.createdAt.msecsTo(m_deps.clock.now()) : 0;
        if (record.token.isEmpty() || !record.createdAt.isValid() || ageMs > kStoredInviteLifetimeMs)
            unreadable = true;
        else
            stored = record;
    } catch (...) {
        unreadable = true;
    }
    if (unreadable && self) co_await deleteStoredInvite();
    co_return stored;
}

QCoro::Task<> SpaceInviteJoinProvider::writeStoredInvite(QString stage) {
    if (!m_token || m_token->isEmpty()) co_return;
    if (!m_createdAt) m_createdAt = m_deps.clock.now().toLocalTime();
    QJsonObject record{{"token", *m_token}, {"created_at", storedTimeText(*m_createdAt)}, {"stage", stage}};
    if (m_requestId && !m_requestId->isEmpty()) record.insert("request_id", *m_requestId);
    // The same fallback as in matchesPending: the flow's own space first, then the preview's.
    QString space = m_spaceId.value_or(QString());
    if (space.isEmpty() && m_preview && m_preview->space) space = m_preview->space->id;
    if (!space.isEmpty()) record.insert("space_id", space);
    try {
        co_await m_deps.storage.write(storageKey, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
    } catch (const std::exception &e) {
        // A failed write is only logged. The flow goes on in memory, but a restart will not find
        // this step.
        qWarning("Invite flow: the stored invite could not be written: %s", e.what());
    }
}

QCoro::Task<> SpaceInviteJoinProvider::deleteStoredInvite() {
    try {
        co_await m_deps.storage.remove(storageKey);
    } catch (const std::exception &e) {
        // Logged and not passed on, so callers still finish their state change when the storage
        // fails.
        qWarning("Invite flow: the stored invite could not be removed: %s", e.what());
    }
}

} // namespace vintorra
