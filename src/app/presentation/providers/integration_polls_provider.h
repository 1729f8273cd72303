#pragma once

#include "core/session/session_scoped.h"
#include "domain/entities/integration/poll.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>

#include <functional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class EventBus;
class IntegrationFrameDecoder;
class UnvotePollUseCase;
class VotePollUseCase;

// The latest known state of every poll on screen, and the reader's votes on them: a vote changes
// the counts at once, the service's answer corrects them, and a failed vote puts the poll back
// exactly as it was, announcing the failure (`PollVoteFailedEvent`, shown as "Опрос не обновлён").
// Other readers' votes arrive as "message.poll.updated" through the integrations decoder, heard
// from construction on. Sign-out forgets every poll and drops the answers of votes in flight.
class IntegrationPollsProvider : public QObject, public SessionScoped {
    Q_OBJECT
public:
    // `currentUserId` names the signed-in reader (empty when nobody is).
    IntegrationPollsProvider(VotePollUseCase &vote, UnvotePollUseCase &unvote, EventBus &bus,
                             std::function<QString()> currentUserId, IntegrationFrameDecoder *decoder = nullptr,
                             QObject *parent = nullptr);

    // Makes a poll known or refreshes it from its message; an invalid poll is ignored, an unchanged
    // one notifies nobody. While a vote is in flight the reader's optimistic vote is kept.
    void registerPoll(const Poll &poll);
    std::optional<Poll> poll(const QString &pollId) const;
    bool isPending(const QString &pollId) const { return m_pending.contains(pollId); }
    // Votes for the option, or withdraws the vote when it is the reader's. Nothing on a closed or
    // unknown poll, nor while a vote on it is in flight.
    void vote(const QString &pollId, const QString &optionId);
    QCoro::Task<> voteNow(QString pollId, QString optionId);

    // A "message.poll.updated" payload. The update goes to every member: its vote ("my_vote",
    // "option_id") is the reader's only when it names the reader ("user_id"); otherwise the reader's
    // own vote stays as it was.
    void applyUpdate(const QJsonObject &payload);

    bool holdsNoPolls() const { return m_polls.isEmpty() && m_pending.isEmpty(); }
    QCoro::Task<> resetForSignOut() override;

Q_SIGNALS:
    void pollChanged(const QString &pollId);

private:
    void store(const Poll &poll);

    VotePollUseCase &m_vote;
    UnvotePollUseCase &m_unvote;
    EventBus &m_bus;
    std::function<QString()> m_currentUserId;
    QHash<QString, Poll> m_polls;
    QHash<QString, Poll> m_pending;  // the poll as it was before the vote in flight
    quint64 m_generation = 0;        // moves at sign-out: answers for the previous reader are dropped
};

} // namespace vintorra
