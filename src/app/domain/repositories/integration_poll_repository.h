#pragma once

#include "domain/entities/integration/poll.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The reader's vote in a poll ("message.poll.vote", "message.poll.unvote"). Each operation fails
// with a kind of ApiException.
class IntegrationPollRepository {
public:
    virtual ~IntegrationPollRepository() = default;
    // The poll's message names the poll on the wire.
    virtual QCoro::Task<PollVoteResult> vote(QString messageId, QString conversationId, QString optionId) = 0;
    // The result never carries a vote of the reader's, whatever the service sent.
    virtual QCoro::Task<PollVoteResult> unvote(QString messageId) = 0;
};

} // namespace vintorra
