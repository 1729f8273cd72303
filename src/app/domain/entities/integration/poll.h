#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vintorra {

struct PollOption {
    QString id;
    QString text;
    qint64 voteCount = 0;

    static PollOption fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const PollOption &) const = default;
};

// A poll read from a message's bot metadata ("poll"). Reading is lenient (ids as numbers or texts,
// counts as numbers or digit texts) since polls come from bots as well as from the service.
struct Poll {
    QString id;  // "poll_id", else "id", else the message's id
    std::optional<QString> messageId;
    std::optional<QString> conversationId;
    std::optional<QString> spaceId;
    std::optional<QString> authorId;
    QString question;
    QList<PollOption> options;
    qint64 totalVotes = 0;
    std::optional<QString> myVote;  // the id of the option the reader voted for
    bool multiChoice = false;
    bool isClosed = false;
    std::optional<QDateTime> closedAt;
    std::optional<QString> closedBy;
    std::optional<QDateTime> createdAt;

    static Poll fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool isValid() const { return !id.isEmpty() && !question.isEmpty() && !options.isEmpty(); }
    // The message a vote is about: the poll's message, else its id (which then is the message's).
    QString voteMessageId() const { return messageId && !messageId->isEmpty() ? *messageId : id; }
    bool operator==(const Poll &) const = default;

    // The poll found in a message's bot metadata text, with the message's ids filled in where the
    // poll lacks them; none unless it is a valid poll.
    static std::optional<Poll> fromMetadata(const std::optional<QString> &metadataText, const QString &messageId = {},
                                            const QString &conversationId = {}, const QString &spaceId = {},
                                            const QString &authorId = {});
};

// New counts of a poll: the reply to a vote or unvote, and the payload of "message.poll.updated".
// The "has" flags tell a value that was sent from one that was not, so a partial answer leaves the
// poll's own values alone.
struct PollVoteResult {
    QList<PollOption> options;
    std::optional<QString> myVote;
    bool hasMyVote = false;
    qint64 totalVotes = 0;
    bool hasTotalVotes = false;
    std::optional<bool> isClosed;
    std::optional<QDateTime> closedAt;

    static PollVoteResult fromJson(const QJsonObject &json);
    bool operator==(const PollVoteResult &) const = default;
};

namespace pollrules {
// The poll as it looks at once after the reader presses an option: a first vote adds one, pressing
// the own vote withdraws it, pressing another option moves it. Counts never go below 0.
Poll applyOptimisticVote(const Poll &poll, const QString &optionId);
// The poll with the service's new counts; what the result does not carry stays the poll's.
Poll applyVoteResult(const Poll &poll, const PollVoteResult &result);
} // namespace pollrules

} // namespace vintorra
