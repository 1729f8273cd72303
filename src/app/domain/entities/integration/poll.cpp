/*
 * Turns loosely typed poll JSON into Poll and PollVoteResult values, writes polls back, and
 * computes a poll's next state after a vote. The small readers at the top settle alternate keys
 * and mixed value types, and the fromJson methods are built on them. fromMetadata parses the
 * metadata text, fills in ids and hands the object to Poll::fromJson. The two rule functions leave
 * the given poll alone and return a changed copy: applyOptimisticVote predicts the outcome of a
 * press, and applyVoteResult overlays what a PollVoteResult carries.
 */
#include "domain/entities/integration/poll.h"

#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>

namespace vintorra {

namespace {

// An integer as it is, another number cut to its integer part, a decimal text read, else 0.
qint64 lenientPollInt(const QJsonValue &value) {
    if (json::isInteger(value)) return value.toInteger();
    // The cast drops the fraction toward zero: 3.9 gives 3 and -3.9 gives -3.
    if (value.isDouble()) return qint64(value.toDouble());
    if (value.isString()) {
        bool ok = false;
        // The whole trimmed text has to be an integer: " 12 " gives 12, while "12.5" and "12
        // votes" fail and give 0.
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? number : 0;
    }
    return 0;
}

// An id given as a number or a text, in its text form; empty when it is neither.
QString pollIdText(const QJsonValue &value) {
    if (value.isString()) return value.toString();
    // Number ids become text so that 7 and "7" name the same option when ids are compared.
    if (json::isInteger(value)) return QString::number(value.toInteger());
    if (value.isDouble()) return QString::number(value.toDouble());
    return {};
}

// Returns the value under the first key that holds something other than null, so {"poll_id": null,
// "id": 5} yields 5. An empty text or a value of the wrong type counts as present and stops the
// search. With no hit the result is a null value, which pollIdText turns into an empty text and
// lenientPollInt into 0.
QJsonValue firstPresent(const QJsonObject &json, std::initializer_list<QLatin1StringView> keys) {
    for (QLatin1StringView key : keys) {
        const QJsonValue value = json.value(key);
        if (!value.isUndefined() && !value.isNull()) return value;
    }
    return {};
}

// Null, absent and fractional values give none, while a blank text gives an engaged optional that
// holds an empty text.
std::optional<QString> trimmedPollText(const QJsonObject &json, QLatin1StringView key) {
    const QJsonValue value = json.value(key);
    if (value.isString()) return value.toString().trimmed();
    if (json::isInteger(value)) return QString::number(value.toInteger());
    return std::nullopt;
}

std::optional<QDateTime> pollTime(const QJsonObject &json, QLatin1StringView key) {
    return DateTimeParser::parseNullable(json.value(key));
}

// "results" items: option id ("option_id", else "id") to count ("count", else "vote_count").
QList<PollOption> resultCounts(const QJsonValue &results) {
    QList<PollOption> counts;
    for (const QJsonValue &item : results.toArray()) {
        if (!item.isObject()) continue;
        const QJsonObject object = item.toObject();
        const QString id = pollIdText(firstPresent(object, {QLatin1StringView("option_id"), QLatin1StringView("id")}));
        if (id.isEmpty()) continue;
        const qint64 count = lenientPollInt(firstPresent(object, {QLatin1StringView("count"), QLatin1StringView("vote_count")}));
        // Keeps one entry per id: a:2 followed by a:5 leaves a single a with 5, at its first
        // position.
        auto known = std::find_if(counts.begin(), counts.end(), [&](const PollOption &o) { return o.id == id; });
        if (known != counts.end()) known->voteCount = count;  // a later item wins
        else counts.append(PollOption{id, QString(), count});
    }
    return counts;
}

QList<PollOption> optionsOf(const QJsonValue &options) {
    QList<PollOption> out;
    for (const QJsonValue &item : options.toArray())
        if (item.isObject()) out.append(PollOption::fromJson(item.toObject()));
    return out;
}

} // namespace

PollOption PollOption::fromJson(const QJsonObject &json) {
    return {pollIdText(firstPresent(json, {QLatin1StringView("id"), QLatin1StringView("option_id")})),
            json.value(QLatin1StringView("text")).toString().trimmed(),
            lenientPollInt(firstPresent(json, {QLatin1StringView("vote_count"), QLatin1StringView("count")}))};
}

QJsonObject PollOption::toJson() const { return {{"id", id}, {"text", text}, {"vote_count", voteCount}}; }

Poll Poll::fromJson(const QJsonObject &json) {
    Poll poll;
    poll.id = pollIdText(firstPresent(json, {QLatin1StringView("poll_id"), QLatin1StringView("id"), QLatin1StringView("message_id")}));
    poll.messageId = trimmedPollText(json, QLatin1StringView("message_id"));
    poll.conversationId = trimmedPollText(json, QLatin1StringView("conversation_id"));
    poll.spaceId = trimmedPollText(json, QLatin1StringView("space_id"));
    poll.authorId = trimmedPollText(json, QLatin1StringView("author_id"));
    poll.question = json.value(QLatin1StringView("question")).toString().trimmed();
    poll.options = optionsOf(json.value(QLatin1StringView("options")));
    // Counts in "results" override those inside "options", so the options have to be read first. A
    // result whose id matches no option is ignored, and an option without a result keeps its own
    // count.
    for (const PollOption &count : resultCounts(json.value(QLatin1StringView("results"))))
        for (PollOption &option : poll.options)
            if (option.id == count.id) option.voteCount = count.voteCount;
    // Taken as sent, not summed from the options; a missing total reads as 0.
    poll.totalVotes = lenientPollInt(json.value(QLatin1StringView("total_votes")));
    poll.myVote = trimmedPollText(json, QLatin1StringView("my_vote"));
    poll.multiChoice = firstPresent(json, {QLatin1StringView("multi_choice"), QLatin1StringView("allow_multiple")}).toBool(false);
    poll.isClosed = json.value(QLatin1StringView("is_closed")).toBool(false);
    poll.closedAt = pollTime(json, QLatin1StringView("closed_at"));
    poll.closedBy = trimmedPollText(json, QLatin1StringView("closed_by"));
    poll.createdAt = pollTime(json, QLatin1StringView("created_at"));
    return poll;
}

QJsonObject Poll::toJson() const {
    QJsonObject json{{"poll_id", id}, {"question", question}, {"total_votes", totalVotes},
                     {"multi_choice", multiChoice}, {"allow_multiple", multiChoice}, {"is_closed", isClosed}};
    const auto putIf = [&](const char *key, const std::optional<QString> &value) {
        if (value) json.insert(QLatin1StringView(key), *value);
    };
    putIf("message_id", messageId);
    putIf("conversation_id", conversationId);
    putIf("space_id", spaceId);
    putIf("author_id", authorId);
    putIf("closed_by", closedBy);
    // Written even without a vote, as null, unlike the ids above, which are left out when unset.
    json.insert("my_vote", myVote ? QJsonValue(*myVote) : QJsonValue());
    QJsonArray list;
    for (const PollOption &option : options) list.append(option.toJson());
    json.insert("options", list);
    if (closedAt) json.insert("closed_at", closedAt->toString(Qt::ISODateWithMs));
    if (createdAt) json.insert("created_at", createdAt->toString(Qt::ISODateWithMs));
    return json;
}

std::optional<Poll> Poll::fromMetadata(const std::optional<QString> &metadataText, const QString &messageId,
                                       const QString &conversationId, const QString &spaceId, const QString &authorId) {
    if (!metadataText || metadataText->isEmpty()) return std::nullopt;
    const std::optional<QJsonObject> metadata = json::parseObject(metadataText->toUtf8());
    if (!metadata || !metadata->value(QLatin1StringView("poll")).isObject()) return std::nullopt;
    QJsonObject object = metadata->value(QLatin1StringView("poll")).toObject();
    const auto fill = [&](const char *key, const QString &value) {
        // Fills a missing key only; one that is present with null stays null. The filling comes
        // before fromJson so that a poll with neither "poll_id" nor "id" gets the message id as
        // its own id.
        if (!object.contains(QLatin1StringView(key)) && !value.isEmpty()) object.insert(QLatin1StringView(key), value);
    };
    fill("message_id", messageId);
    fill("conversation_id", conversationId);
    fill("space_id", spaceId);
    fill("author_id", authorId);
    Poll poll = fromJson(object);
    return poll.isValid() ? std::optional<Poll>(poll) : std::nullopt;
}

PollVoteResult PollVoteResult::fromJson(const QJsonObject &json) {
    PollVoteResult result;
    result.options = resultCounts(json.value(QLatin1StringView("results")));
    // The option list serves as the source of counts only when "results" yields no usable entry.
    if (result.options.isEmpty()) result.options = optionsOf(json.value(QLatin1StringView("options")));
    // The test is for the key, not its value: "my_vote": null sets hasMyVote with no vote, which
    // makes applyVoteResult clear the poll's vote. "option_id" is looked at only when "my_vote" is
    // absent altogether.
    if (json.contains(QLatin1StringView("my_vote"))) {
        result.hasMyVote = true;
        result.myVote = trimmedPollText(json, QLatin1StringView("my_vote"));
    } else if (json.contains(QLatin1StringView("option_id"))) {
        result.hasMyVote = true;
        result.myVote = trimmedPollText(json, QLatin1StringView("option_id"));
    }
    result.hasTotalVotes = json.contains(QLatin1StringView("total_votes"));
    result.totalVotes = lenientPollInt(json.value(QLatin1StringView("total_votes")));
    if (json.value(QLatin1StringView("is_closed")).isBool()) result.isClosed = json.value(QLatin1StringView("is_closed")).toBool();
    result.closedAt = pollTime(json, QLatin1StringView("closed_at"));
    return result;
}

// The branches test the untouched poll while bump edits the copy. With a:3, b:1, total 4 and a
// vote for a, pressing b gives a:2, b:2 and total 4, while pressing a gives a:2, total 3 and no
// vote. multiChoice plays no part: the reader holds one vote at most.
Poll pollrules::applyOptimisticVote(const Poll &poll, const QString &optionId) {
    Poll next = poll;
    const auto bump = [&](const QString &id, qint64 by) {
        for (PollOption &option : next.options)
            if (option.id == id) option.voteCount = std::max<qint64>(0, option.voteCount + by);
    };
    if (poll.myVote == optionId) {
        bump(optionId, -1);
        next.totalVotes = std::max<qint64>(0, poll.totalVotes - 1);
        next.myVote.reset();
    } else if (!poll.myVote) {
        bump(optionId, +1);
        next.totalVotes = poll.totalVotes + 1;
        next.myVote = optionId;
    } else {
        bump(*poll.myVote, -1);
        bump(optionId, +1);
        next.myVote = optionId;
    }
    return next;
}

Poll pollrules::applyVoteResult(const Poll &poll, const PollVoteResult &result) {
    Poll next = poll;
    // Matched by id, so the poll's option order and texts stay, and counts for unknown ids add no
    // option.
    for (PollOption &option : next.options)
        for (const PollOption &counted : result.options)
            if (counted.id == option.id) option.voteCount = counted.voteCount;
    if (result.hasTotalVotes) next.totalVotes = result.totalVotes;
    if (result.hasMyVote) next.myVote = result.myVote;
    if (result.isClosed) next.isClosed = *result.isClosed;
    if (result.closedAt) next.closedAt = result.closedAt;
    return next;
}

} // namespace vintorra
