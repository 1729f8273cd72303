#pragma once

#include "core/utils/patch.h"
#include "domain/entities/voice_runtime.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

enum class ConversationType { chat, channel, thread, voice };

// Lower-case wire name: "chat", "channel", "thread", "voice".
QString conversationTypeName(ConversationType type);
// Case-insensitive; absent or unknown text reads as chat.
ConversationType conversationTypeFromString(const std::optional<QString> &text);

// A chat, channel, thread or voice channel of a space, with the signed-in user's counters in it.
// Immutable: a change is a copy (`copyWith`) that replaces the entry of the list holding it.
struct Conversation {
    static constexpr qint64 kMaxCount = 9999;
    static constexpr qint64 kMaxMessageIndex = 999999;

    QString id;
    QString spaceId;
    QString name = QStringLiteral("Unnamed");
    ConversationType type = ConversationType::chat;
    bool isPublic = false;
    bool isDirect = false;
    std::optional<QString> parentId;
    QDateTime createdAt;
    qint64 unreadCount = 0;              // 0..kMaxCount
    qint64 mentionCount = 0;             // 0..kMaxCount
    qint64 lastMessageIndex = 0;         // 0..kMaxMessageIndex
    qint64 lastReadIndex = 0;            // 0..kMaxMessageIndex
    qint64 replyCount = 0;               // unseen replies to the user's messages
    qint64 reactionCount = 0;            // unseen reactions on the user's messages
    qint64 replyCursorMsgIndex = 0;      // first unseen reply
    qint64 reactionCursorMsgIndex = 0;   // first unseen reaction
    qint64 attentionCursorMsgIndex = 0;  // first unseen item of either kind
    // The live voice state of a voice channel ("voice_runtime"); absent when the record has none.
    std::optional<VoiceRuntime> voiceRuntime;

    // "conversation_id", else "thread_id"; counters clamped into their range; a counter that is
    // not an integer, or any value of the wrong kind, fails (json::JsonTypeError). A missing or
    // unreadable creation time reads as now.
    static Conversation fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // Fields left out keep their value; nothing is clamped.
    struct Changes {
        std::optional<QString> name;
        std::optional<qint64> unreadCount;
        std::optional<qint64> mentionCount;
        std::optional<qint64> lastMessageIndex;
        std::optional<qint64> lastReadIndex;
        std::optional<qint64> replyCount;
        std::optional<qint64> reactionCount;
        std::optional<qint64> attentionCursorMsgIndex;
    };
    Conversation copyWith(const Changes &changes) const;

    bool isVoice() const { return type == ConversationType::voice; }
    // Every field equal, not just the id (what a list row compares).
    bool isSameSnapshot(const Conversation &other) const;

    // "Conversation(id: <id>, name: <name>, unread: <n>)"
    QString toString() const;

    // Conversations are identified by id alone.
    bool operator==(const Conversation &other) const { return id == other.id; }
};

} // namespace vintorra
