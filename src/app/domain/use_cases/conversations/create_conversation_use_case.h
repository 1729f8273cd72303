#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/conversation_repository.h"

#include <variant>

namespace vintorra {

// Creates a chat, channel, voice channel or direct chat after checking what it is given:
//  1. a name, unless direct (tested untrimmed: blanks pass), of at most 100 UTF-16 units;
//  2. tags trimmed, empty ones and repeats dropped; tags only for a private non-direct conversation;
//  3. members as given (none given: the creator alone); a direct chat has exactly one peer besides
//     the creator, who is left out; any other conversation has the creator first, and a private one
//     needs another member or a tag.
class CreateConversationUseCase {
public:
    struct Input {
        QString spaceId;
        QString name;
        ConversationType type = ConversationType::chat;
        bool isPublic = false;
        std::optional<QStringList> memberIds;
        QString currentUserId;
        bool isDirect = false;
        std::optional<QStringList> tagIds;
    };

    explicit CreateConversationUseCase(ConversationRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<Conversation>> execute(Input input);

    // The request the checks let through, or the first failing check's text.
    static std::variant<CreateConversationRequest, QString> prepare(const Input &input);

private:
    ConversationRepository &m_repository;
};

} // namespace vintorra
