#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vintorra::devservice {

// The message family's data as the devservice keeps it; the protocol's JSON is written from these in
// wire/message_wire.cpp.

// One reaction key on a message and the people behind it, in the order they reacted.
struct ReactionRecord {
    QString key;
    QString value;
    QStringList userIds;
};

// A poll made by the "/poll" command: its options in order and each member's one vote.
struct PollRecord {
    struct Option {
        QString id;
        QString text;
    };
    QString question;
    QList<Option> options;
    QHash<QString, QString> votes;  // user id -> option id
    bool closed = false;

    qint64 countOf(const QString &optionId) const {
        qint64 count = 0;
        for (const QString &vote : votes)
            if (vote == optionId) ++count;
        return count;
    }
};

struct MessageRecord {
    QString id;
    QString conversationId;
    QString spaceId;
    qint64 index = 0;
    QString authorId;
    QString text;
    QJsonArray mentionDetails;  // {"type", "target_id", "display_name"} as sent
    QString parentMessageId;
    QString systemType;  // a notice of the service ("user_joined" …); empty for what people wrote
    QDateTime sentAt;
    QDateTime editedAt;    // invalid: never edited
    QDateTime modifiedAt;  // the last change of any kind
    bool deleted = false;
    QJsonArray attachments;  // file and meme records as the service stores them
    QList<ReactionRecord> reactions;
    std::optional<PollRecord> poll;  // travels as the message's bot metadata
    QString botMetadataJson;         // what a bot attached (controls, rich content); a poll goes first
};

// A reaction offered in a space's quick bar.
struct ReactionPresetRecord {
    QString key;
    QString value;
    QString label;
    bool isDefault = false;
    bool isActive = true;
};

} // namespace vintorra::devservice
