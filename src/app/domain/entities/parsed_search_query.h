#pragma once

#include <QString>

#include <optional>

namespace vintorra {

// What a search covers: a whole space or one conversation. The value names are part of the page
// cache's keys.
enum class MessageSearchScope { space, conversation };

inline QString scopeValueName(MessageSearchScope scope) {
    return scope == MessageSearchScope::space ? QStringLiteral("space") : QStringLiteral("conversation");
}

// A typed query split into its words and its operators ("from:@name", "has:attachment(s)").
// Made only by SearchMessagesUseCase::parseQuery, which never gives an empty text.
struct ParsedSearchQuery {
    QString text;
    std::optional<QString> fromUsername;  // as typed, case kept
    bool hasAttachments = false;
    bool operator==(const ParsedSearchQuery &other) const = default;
};

} // namespace vintorra
