/*
 * In-memory state sources whose public fields a test writes and whose overrides read them back.
 * Writing a field directly emits nothing, so several can change together before one notify(); the
 * setters and selectSpace emit by themselves. Calls that would start work elsewhere are counted or
 * recorded here. The coroutines finish without suspending, so their effects are in place when the
 * call returns.
 */
#pragma once

#include "presentation/navigation/session_state_source.h"
#include "presentation/navigation/space_list_source.h"

#include <QStringList>

#include <functional>

namespace vintorra::testing {

// The sign-in state as a test sets it; `notify()` stands for the holder notifying.
class FakeSessionStateSource final : public SessionStateSource {
public:
    SessionState sessionState = SessionState::Unauthenticated;
    bool verified = true;
    bool waitsForVerificationFlag = false;
    bool pendingInvitations = false;
    bool checkingInvitations = false;
    bool spacesLoadedFlag = false;
    bool waitingForActivation = false;
    std::optional<QString> banner;
    std::optional<ConnectionFailureReason> failureReason;
    std::optional<QDateTime> nextRetry;
    int retryCount = 0;
    int activationWaits = 0;

    // Emits even when the state is unchanged. The field is written first, so a slot that reads
    // state() during the signal sees the new value.
    void set(SessionState s) {
        sessionState = s;
        notify();
    }
    void notify() { Q_EMIT changed(); }

    SessionState state() const override { return sessionState; }
    bool emailVerified() const override { return verified; }
    bool waitsForVerification() const override { return waitsForVerificationFlag; }
    bool hasPendingInvitations() const override { return pendingInvitations; }
    bool isCheckingInvitations() const override { return checkingInvitations; }
    bool spacesLoaded() const override { return spacesLoadedFlag; }
    void setSpacesLoaded(bool loaded) override {
        spacesLoadedFlag = loaded;
        notify();
    }
    bool isWaitingForInvitationActivation() const override { return waitingForActivation; }
    void setWaitingForInvitationActivation(bool waiting) override {
        waitingForActivation = waiting;
        notify();
    }
    // Reading empties the banner: a second call gives nullopt until the test sets it again.
    std::optional<QString> consumeSessionEndedBanner() override { return std::exchange(banner, std::nullopt); }
    std::optional<ConnectionFailureReason> connectionFailureReason() const override { return failureReason; }
    std::optional<QDateTime> nextRetryAt() const override { return nextRetry; }
    // Only the count moves; state, failure reason and next retry stay as the test left them.
    void retryConnection() override { ++retryCount; }
    QCoro::Task<> waitForInvitationActivation() override {
        ++activationWaits;
        co_return;
    }
};

// The space list as a test sets it.
class FakeSpaceListSource final : public SpaceListSource {
public:
    QStringList ids;
    std::optional<QString> current;
    bool loading = false;
    QString error;
    int loadCount = 0;
    QStringList selected;
    // What a load brings (ids, an error text); none: nothing changes.
    std::function<void(FakeSpaceListSource &)> loadOutcome;

    void notify() { Q_EMIT changed(); }

    QStringList spaceIds() const override { return ids; }
    std::optional<QString> currentSpaceId() const override { return current; }
    bool isLoading() const override { return loading; }
    QString errorText() const override { return error; }
    // The loading flag is not touched, so a test that needs a visible loading phase sets it
    // itself. Without loadOutcome nothing is emitted.
    QCoro::Task<> loadSpaces() override {
        ++loadCount;
        if (loadOutcome) {
            loadOutcome(*this);
            // One signal after the whole outcome, so listeners never see new ids beside an old
            // error text.
            notify();
        }
        co_return;
    }
    // The id is not checked against ids, and repeated choices are all kept in selected, in call
    // order.
    void selectSpace(const QString &spaceId) override {
        selected.append(spaceId);
        current = spaceId;
        notify();
    }
};

} // namespace vintorra::testing
