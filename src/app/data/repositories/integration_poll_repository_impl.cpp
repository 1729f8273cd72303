/*
 * Casts and withdraws poll votes, one request each, and decodes the answer into a PollVoteResult.
 * Both methods put the request and the decoding into one body that run() awaits, so a failure in
 * either part goes through the same error handling.
 */
#include "data/repositories/integration_poll_repository_impl.h"

namespace vintorra {

namespace {

// {"poll": {...}} gives the inner object; a missing, null or non-object "poll" gives the whole
// answer.
QJsonObject pollOfAnswer(const QJsonObject &answer) {
    const QJsonValue poll = answer.value(QLatin1StringView("poll"));
    return poll.isObject() ? poll.toObject() : answer;
}

} // namespace

IntegrationPollRepositoryImpl::IntegrationPollRepositoryImpl(WebSocketClient &client, const ApiConfig &config,
                                                             const ApiLogger &logger)
    : m_requests(client, config, logger, QStringLiteral("message.poll")) {}

QCoro::Task<PollVoteResult> IntegrationPollRepositoryImpl::vote(QString messageId, QString conversationId, QString optionId) {
    const QString method = QStringLiteral("message.poll.vote");
    // The body captures by reference; the method name and arguments live in this coroutine's
    // frame, which stays alive while run() is awaited.
    const auto body = [&]() -> QCoro::Task<PollVoteResult> {
        const QJsonObject payload{{"message_id", messageId}, {"conversation_id", conversationId}, {"option_id", optionId}};
        co_return PollVoteResult::fromJson(pollOfAnswer(co_await m_requests.payloadOf(method, payload)));
    };
    co_return co_await m_requests.run<PollVoteResult>(method, QStringLiteral("vote in poll"), body);
}

QCoro::Task<PollVoteResult> IntegrationPollRepositoryImpl::unvote(QString messageId) {
    const QString method = QStringLiteral("message.poll.unvote");
    const auto body = [&]() -> QCoro::Task<PollVoteResult> {
        QJsonObject payload;
        payload.insert(QStringLiteral("message_id"), messageId);
        QJsonObject answer = pollOfAnswer(co_await m_requests.payloadOf(method, payload));
        // insert() replaces a key that is already there, so "my_vote" reaches the decoder as null
        // whatever the answer held.
        answer.insert(QStringLiteral("my_vote"), QJsonValue::Null);
        co_return PollVoteResult::fromJson(answer);
    };
    co_return co_await m_requests.run<PollVoteResult>(method, QStringLiteral("unvote poll"), body);
}

} // namespace vintorra
