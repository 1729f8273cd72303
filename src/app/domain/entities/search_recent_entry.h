#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// A search that was run, or a message or conversation opened from its results.
enum class SearchRecentEntryType { query, messageResult, conversationResult };

// One entry of a space's search history, kept on this device only.
struct SearchRecentEntry {
    SearchRecentEntryType type = SearchRecentEntryType::query;
    QString spaceId;  // empty: the entry is invalid, never saved nor returned
    QString query;    // as it was run, operators included
    std::optional<QString> conversationId;
    std::optional<QString> messageId;
    QString label;
    QDateTime timestamp;  // local time

    // "type" other than the three stored names (or absent) is a query; a missing or unreadable
    // "timestamp" is `now`. A value of the wrong JSON kind throws json::JsonTypeError.
    static SearchRecentEntry fromJson(const QJsonObject &json, const QDateTime &now);
    // The stored form: every key, in the order the document has always had them.
    QJsonObject toJson() const;

    bool isValid() const { return !spaceId.isEmpty(); }
    // Same space, same type, and the same query (trimmed, any case) / message / conversation.
    bool duplicates(const SearchRecentEntry &other) const;
    bool operator==(const SearchRecentEntry &other) const = default;
};

} // namespace vintorra
