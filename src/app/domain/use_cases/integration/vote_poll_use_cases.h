#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_poll_repository.h"

namespace vintorra {

// A vote for one option of a poll; the ids are checked (trimmed, not empty) before anything is sent.
class VotePollUseCase {
public:
    explicit VotePollUseCase(IntegrationPollRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<PollVoteResult>> execute(QString conversationId, QString optionId, QString messageId);

private:
    IntegrationPollRepository &m_repository;
};

class UnvotePollUseCase {
public:
    explicit UnvotePollUseCase(IntegrationPollRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<PollVoteResult>> execute(QString messageId);

private:
    IntegrationPollRepository &m_repository;
};

} // namespace vintorra
