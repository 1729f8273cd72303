#pragma once

#include "core/utils/completer.h"
#include "domain/repositories/integration_poll_repository.h"

#include <QStringList>

namespace vintorra::testing {

// Poll votes that wait until the test answers them; each request is noted as the wire would carry
// it ("vote <message> <conversation> <option>", "unvote <message>").
class HeldPollVotes final : public IntegrationPollRepository {
public:
    QStringList requests;
    Completer<PollVoteResult> answer;

    QCoro::Task<PollVoteResult> vote(QString messageId, QString conversationId, QString optionId) override {
        requests << QStringLiteral("vote %1 %2 %3").arg(messageId, conversationId, optionId);
        co_return co_await answer.wait();
    }
    QCoro::Task<PollVoteResult> unvote(QString messageId) override {
        requests << QStringLiteral("unvote %1").arg(messageId);
        co_return co_await answer.wait();
    }
};

} // namespace vintorra::testing
