/*
 * Keeps the known polls in m_polls and takes the reader's vote through three steps: optimistic
 * state, awaited answer, then correction or rollback. Changes to a stored poll go through store(),
 * so the write and pollChanged stay together. While a vote is in flight, m_pending holds the
 * earlier poll and also acts as a lock: voteNow refuses a second vote, applyUpdate drops pushed
 * updates and registerPoll keeps the optimistic choice. m_generation ties an answer to the session
 * that asked for it.
 */
#include "presentation/providers/integration_polls_provider.h"

#include "core/events/event_bus.h"
#include "core/utils/task.h"
#include "data/datasources/websocket/integration_frame_decoder.h"
#include "domain/events/integration_events.h"
#include "domain/use_cases/integration/vote_poll_use_cases.h"

#include <QPointer>

namespace vintorra {

IntegrationPollsProvider::IntegrationPollsProvider(VotePollUseCase &vote, UnvotePollUseCase &unvote, EventBus &bus,
                                                   std::function<QString()> currentUserId,
                                                   IntegrationFrameDecoder *decoder, QObject *parent)
    : QObject(parent), m_vote(vote), m_unvote(unvote), m_bus(bus), m_currentUserId(std::move(currentUserId)) {
    if (decoder) connect(decoder, &IntegrationFrameDecoder::pollUpdated, this, &IntegrationPollsProvider::applyUpdate);
}

QCoro::Task<> IntegrationPollsProvider::resetForSignOut() {
    ++m_generation;
    // The ids are copied first because the signals go out after both maps are empty: a listener
    // that calls poll() from pollChanged then gets nothing, not the previous reader's data.
    const QStringList known = m_polls.keys();
    m_polls.clear();
    m_pending.clear();
    for (const QString &id : known) Q_EMIT pollChanged(id);
    co_return;
}

void IntegrationPollsProvider::store(const Poll &poll) {
    m_polls.insert(poll.id, poll);
    Q_EMIT pollChanged(poll.id);
}

void IntegrationPollsProvider::registerPoll(const Poll &poll) {
    if (!poll.isValid()) return;
    Poll incoming = poll;
    if (const auto known = m_polls.constFind(poll.id); known != m_polls.cend()) {
        // A message fetched during the vote may not include it yet, so the optimistic choice is
        // carried over before the comparison; otherwise the refresh would undo the press on
        // screen.
        if (isPending(poll.id)) incoming.myVote = known->myVote;
        if (incoming == *known) return;
    }
    store(incoming);
}

std::optional<Poll> IntegrationPollsProvider::poll(const QString &pollId) const {
    const auto known = m_polls.constFind(pollId);
    return known == m_polls.cend() ? std::nullopt : std::optional<Poll>(*known);
}

void IntegrationPollsProvider::vote(const QString &pollId, const QString &optionId) {
    spawn(voteNow(pollId, optionId), "IntegrationPollsProvider.vote");
}

// The ids are taken by value because the coroutine outlives the call in vote(), whose arguments
// are only references.
QCoro::Task<> IntegrationPollsProvider::voteNow(QString pollId, QString optionId) {
    QPointer<IntegrationPollsProvider> self(this);
    const std::optional<Poll> before = poll(pollId);
    if (!before || before->isClosed || isPending(pollId)) co_return;
    const quint64 generation = m_generation;
    // The snapshot goes in before store() emits pollChanged, so listeners already see isPending()
    // as true. Both steps run before the first await, which leaves no gap for a second press.
    m_pending.insert(pollId, *before);
    store(pollrules::applyOptimisticVote(*before, optionId));

    // Pressing the own vote withdraws it. (Two awaits in one conditional expression miscompile
    // under GCC 12, hence the two statements.)
    std::optional<Result<PollVoteResult>> answer;
    if (before->myVote == optionId) {
        answer.emplace(co_await m_unvote.execute(before->voteMessageId()));
    } else {
        answer.emplace(co_await m_vote.execute(before->conversationId.value_or(QString()), optionId, before->voteMessageId()));
    }
    const Result<PollVoteResult> &result = *answer;
    // After the await the provider may be gone or the reader signed out. In the second case
    // resetForSignOut has already emptied m_pending, and going on would store a poll for the wrong
    // session.
    if (!self || generation != self->m_generation) co_return;
    const Poll prior = m_pending.take(pollId);
    if (result.isSuccess()) {
        // The answer is applied to the poll as stored now, not to the snapshot, since registerPoll
        // may have refreshed it during the wait.
        store(pollrules::applyVoteResult(poll(pollId).value_or(*before), result.value()));
        co_return;
    }
    store(prior);
    m_bus.emit(PollVoteFailedEvent(pollId, result.errorMessage()));
}

void IntegrationPollsProvider::applyUpdate(const QJsonObject &payload) {
    QJsonValue idValue = payload.value(QLatin1StringView("poll_id"));
    if (idValue.isUndefined() || idValue.isNull()) idValue = payload.value(QLatin1StringView("message_id"));
    // Ids come as text or as a number: 42 becomes "42", while any other type gives an empty id and
    // ends the update.
    const QString pollId = idValue.isString() ? idValue.toString()
                                              : (idValue.isDouble() ? QString::number(idValue.toInteger()) : QString());
    if (pollId.isEmpty() || isPending(pollId)) return;  // the vote's own answer will set the poll
    const std::optional<Poll> known = poll(pollId);
    if (!known) return;  // an update cannot make a poll
    QJsonObject update = payload;
    const QString reader = m_currentUserId ? m_currentUserId() : QString();
    const QJsonValue voter = payload.value(QLatin1StringView("user_id"));
    const bool namesReader = !reader.isEmpty() && voter.isString() && voter.toString() == reader;
    // For another voter, option_id is dropped and my_vote is overwritten with the reader's known
    // choice, or null without one. If Anna has picked "a" and the payload reports someone's "b",
    // the counts can change but her own mark stays on "a".
    if (!namesReader) {
        update.remove(QStringLiteral("option_id"));
        update.insert(QStringLiteral("my_vote"), known->myVote ? QJsonValue(*known->myVote) : QJsonValue());
    } else if (!update.contains(QLatin1StringView("my_vote")) && !update.contains(QLatin1StringView("option_id"))) {
        update.insert(QStringLiteral("my_vote"), known->myVote ? QJsonValue(*known->myVote) : QJsonValue());
    }
    const Poll next = pollrules::applyVoteResult(*known, PollVoteResult::fromJson(update));
    if (next != *known) store(next);
}

} // namespace vintorra
