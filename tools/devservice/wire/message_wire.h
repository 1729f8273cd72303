#pragma once

#include "families/message_records.h"

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <optional>

// The JSON of the message family's replies and pushes, with the keys of the service protocol.
namespace vintorra::devservice::wire {

// The author as a message carries them.
struct MessageAuthor {
    QString username;
    QString firstName;
    QString lastName;
    QString avatarUrl;
    bool deleted = false;
};

using People = std::function<MessageAuthor(const QString &userId)>;

// One message as "message.list", "message.send" and "message.new" carry it; `reacted_by_me` is the
// viewer's own. `thread` is the summary of the thread rooted in it, when there is one.
QJsonObject message(const MessageRecord &message, const People &people, const QString &viewerId,
                    const std::optional<QJsonObject> &thread = std::nullopt);
// A message's poll as the viewer sees it (their own vote under "my_vote"), the form a vote's answer
// and "message.poll.updated" carry too.
QJsonObject poll(const MessageRecord &message, const QString &viewerId);
// The reactions of a message as the viewer sees them (with the people behind each).
QJsonArray reactions(const MessageRecord &message, const QString &viewerId, const People &people);
QJsonObject reactionPreset(const ReactionPresetRecord &preset);
// One candidate of "message.search_mentions".
QJsonObject mentionTarget(const QString &type, const QString &id, const QString &name, const QString &displayName,
                          const QString &avatarUrl);

} // namespace vintorra::devservice::wire
