#pragma once

#include "core/utils/completer.h"
#include "domain/services/access_token_source.h"

#include <deque>

namespace vintorra::testing {

// The accounts side as the connection manager sees it. Refresh outcomes are queued by the test
// (an empty queue answers with a fresh token "refreshed-<n>"); while holding, each refresh waits
// until release().
class FakeAccessTokenSource final : public AccessTokenSource {
public:
    std::deque<Result<RefreshedAccessToken>> outcomes;
    bool expired = false;
    std::optional<QString> accessToken = QStringLiteral("stored-token");
    bool holding = false;
    int refreshCalls = 0;

    QCoro::Task<Result<RefreshedAccessToken>> refreshAccessToken() override {
        ++refreshCalls;
        if (holding) {
            m_held = Completer<bool>();
            co_await m_held.wait();
        }
        if (outcomes.empty()) {
            accessToken = QStringLiteral("refreshed-%1").arg(refreshCalls);
            co_return Result<RefreshedAccessToken>::success({*accessToken, 900});
        }
        auto next = outcomes.front();
        outcomes.pop_front();
        // As the token store does: a refreshed token is the one handed out from then on.
        if (next.isSuccess()) accessToken = next.value().accessToken;
        co_return next;
    }
    QCoro::Task<bool> isAccessTokenExpired() override { co_return expired; }
    // A copy: QCoro moves from a member named in co_return.
    QCoro::Task<std::optional<QString>> getAccessToken() override { co_return std::optional<QString>(accessToken); }

    void release() { m_held.complete(true); }
    static Result<RefreshedAccessToken> success(QString token, std::optional<qint64> expiresIn = 900) {
        return Result<RefreshedAccessToken>::success({std::move(token), expiresIn});
    }
    static Result<RefreshedAccessToken> failure(const ApiException &error) {
        return Result<RefreshedAccessToken>::failure(error);
    }

private:
    Completer<bool> m_held;
};

} // namespace vintorra::testing
