#pragma once

#include "data/repositories/integration_requests.h"
#include "domain/repositories/integration_poll_repository.h"

namespace vintorra {

class ApiLogger;
class WebSocketClient;
struct ApiConfig;

// The poll votes under the integration request convention (source "message.poll"); an answer's
// "poll" object, when it has one, is the result. Keeps no state.
class IntegrationPollRepositoryImpl final : public IntegrationPollRepository {
public:
    IntegrationPollRepositoryImpl(WebSocketClient &client, const ApiConfig &config, const ApiLogger &logger);

    QCoro::Task<PollVoteResult> vote(QString messageId, QString conversationId, QString optionId) override;
    QCoro::Task<PollVoteResult> unvote(QString messageId) override;

private:
    IntegrationRequests m_requests;
};

} // namespace vintorra
