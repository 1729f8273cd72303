#pragma once

#include "domain/entities/voice_runtime.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

enum class ConversationType { chat, channel, thread, voice };

// Lower-case wire name: "chat", "channel", "thread", "voice".
QString conversationTypeName(ConversationType type);
// Case-insensitive; absent or unknown text reads as chat.
ConversationType conversationTypeFromString(const std::optional<QString> &text);

// A chat, channel, thread or voice channel of a space. (Holds what the core needs; the
// conversations feature grows it.)
struct Conversation {
    QString id;
    QString spaceId;
    QString name = QStringLiteral("Unnamed");
    ConversationType type = ConversationType::chat;
    bool isPublic = false;
    bool isDirect = false;
    std::optional<QString> parentId;
    qint64 unreadCount = 0;   // 0..9999
    qint64 mentionCount = 0;  // 0..9999
    // The live voice state of a voice channel ("voice_runtime"); absent when the record has none.
    std::optional<VoiceRuntime> voiceRuntime;

    // "conversation_id", else "thread_id"; counters clamped into their range; a counter that is
    // not an integer, or any value of the wrong kind, fails (json::JsonTypeError).
    static Conversation fromJson(const QJsonObject &json);

    // "Conversation(id: <id>, name: <name>, unread: <n>)"
    QString toString() const;

    // Conversations are identified by id alone.
    bool operator==(const Conversation &other) const { return id == other.id; }
};

} // namespace vintorra
