/*
 * Turns entries of the search history to and from their stored JSON, and decides when two entries
 * stand for the same search. The type travels as a text name through a pair of mirrored helpers,
 * and the time as local time without a zone, so what `toJson` writes `fromJson` reads back to the
 * millisecond. `fromJson` takes the current time from its caller and reads no clock itself.
 */
#include "domain/entities/search_recent_entry.h"

#include "core/utils/json_reader.h"

namespace vintorra {

namespace {

QString recentTypeName(SearchRecentEntryType type) {
    switch (type) {
    case SearchRecentEntryType::messageResult: return QStringLiteral("message_result");
    case SearchRecentEntryType::conversationResult: return QStringLiteral("conversation_result");
    case SearchRecentEntryType::query: break;
    }
    // Shared by `query` and by a value outside the enum, so the stored name is never empty.
    return QStringLiteral("query");
}

SearchRecentEntryType recentTypeOf(const QString &name) {
    if (name == QLatin1StringView("message_result")) return SearchRecentEntryType::messageResult;
    if (name == QLatin1StringView("conversation_result")) return SearchRecentEntryType::conversationResult;
    return SearchRecentEntryType::query;
}

// Local time, without a zone designator.
const QString kRecentTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

QJsonValue optionalRecentText(const std::optional<QString> &text) { return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null); }

} // namespace

SearchRecentEntry SearchRecentEntry::fromJson(const QJsonObject &json, const QDateTime &now) {
    SearchRecentEntry e;
    e.type = recentTypeOf(json::stringOr(json, QLatin1StringView("type")));
    e.spaceId = json::stringOr(json, QLatin1StringView("spaceId"));
    e.query = json::stringOr(json, QLatin1StringView("query"));
    e.conversationId = json::optString(json, QLatin1StringView("conversationId"));
    e.messageId = json::optString(json, QLatin1StringView("messageId"));
    e.label = json::stringOr(json, QLatin1StringView("label"));
    const QString stamp = json::stringOr(json, QLatin1StringView("timestamp"));
    // An empty or malformed text gives an invalid time, which falls back to `now` below. Text
    // without a zone is read as local time; one with "Z" or an offset is converted, so 10:00Z
    // becomes 12:00 on a device at UTC+2.
    QDateTime time = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (time.isValid()) time = time.toLocalTime();
    e.timestamp = time.isValid() ? time : now;
    return e;
}

QJsonObject SearchRecentEntry::toJson() const {
    return QJsonObject{{"type", recentTypeName(type)},
                       {"spaceId", spaceId},
                       {"query", query},
                       {"conversationId", optionalRecentText(conversationId)},
                       {"messageId", optionalRecentText(messageId)},
                       {"label", label},
                       {"timestamp", timestamp.toLocalTime().toString(kRecentTimeFormat)}};
}

// Label and timestamp take no part, so running " Cats " after "cats" in the same space counts as a
// repeat. Two absent ids compare equal, as empty optionals do.
bool SearchRecentEntry::duplicates(const SearchRecentEntry &other) const {
    if (spaceId != other.spaceId || type != other.type) return false;
    switch (type) {
    case SearchRecentEntryType::query: return query.trimmed().toLower() == other.query.trimmed().toLower();
    case SearchRecentEntryType::messageResult: return conversationId == other.conversationId && messageId == other.messageId;
    case SearchRecentEntryType::conversationResult: return conversationId == other.conversationId;
    }
    return false;
}

} // namespace vintorra
