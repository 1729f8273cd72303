/*
 * Reads a page of message search hits from JSON. The page reader walks "results", builds each hit
 * through SearchMessageResult::fromJson, keeps those that isValid accepts and then takes the
 * cursor for the next page. Elements that are not objects are skipped, but an exception raised
 * while a hit is read is not caught here and ends the reading of the whole page.
 */
#include "domain/entities/search_message_result.h"

#include "core/utils/clock.h"
#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"

#include <QJsonArray>

namespace vintorra {

namespace {

// "attachments" of another kind than an array counts as none, as the service's older hits carry
// other shapes there; non-object elements are skipped.
QList<FileAttachment> hitAttachments(const QJsonObject &json) {
    QList<FileAttachment> out;
    const QJsonValue value = json.value(QLatin1StringView("attachments"));
    // A missing key gives an undefined value, which also ends here with an empty list.
    if (!value.isArray()) return out;
    for (const QJsonValue &item : value.toArray())
        if (item.isObject()) out.append(FileAttachment::fromJson(item.toObject()));
    return out;
}

} // namespace

SearchMessageResult SearchMessageResult::fromJson(const QJsonObject &json, const Clock *clock) {
    SearchMessageResult r;
    r.messageId = json::stringOr(json, QLatin1StringView("message_id"));
    r.conversationId = json::stringOr(json, QLatin1StringView("conversation_id"));
    r.spaceId = json::stringOr(json, QLatin1StringView("space_id"));
    // Read for their types only: a wrong kind makes the reply malformed.
    (void)json::optString(json, QLatin1StringView("author_id"));
    (void)json::optString(json, QLatin1StringView("author_avatar_url"));
    r.authorName = json::stringOr(json, QLatin1StringView("author_name"), QStringLiteral("Unknown"));
    r.authorFirstName = json::optString(json, QLatin1StringView("author_first_name"));
    r.authorLastName = json::optString(json, QLatin1StringView("author_last_name"));
    r.text = json::stringOr(json, QLatin1StringView("text"));
    r.msgIndex = json::intTruncatedOr(json, QLatin1StringView("msg_index"));
    const auto sent = DateTimeParser::parseNullable(json.value(QLatin1StringView("sent_at")));
    // A hit without a send time counts as sent now, in local time in both branches; a test that
    // needs a fixed result must pass a clock.
    r.sentAt = sent ? *sent : (clock ? clock->now().toLocalTime() : QDateTime::currentDateTime());
    r.attachments = hitAttachments(json);
    return r;
}

QString SearchMessageResult::authorDisplayName() const {
    QStringList parts;
    if (authorFirstName && !authorFirstName->isEmpty()) parts.append(*authorFirstName);
    if (authorLastName && !authorLastName->isEmpty()) parts.append(*authorLastName);
    // With only the last name "Reyes" present this gives "Reyes", without a leading blank; with
    // neither name it falls back to authorName, which fromJson sets to "Unknown" when the key is
    // missing.
    return parts.isEmpty() ? authorName : parts.join(QLatin1Char(' '));
}

SearchMessagesPage SearchMessagesPage::fromJson(const QJsonObject &json, const Clock *clock) {
    SearchMessagesPage page;
    for (const QJsonValue &item : json::arrayOr(json, QLatin1StringView("results"))) {
        if (!item.isObject()) continue;
        SearchMessageResult hit = SearchMessageResult::fromJson(item.toObject(), clock);
        // Validity is tested on the finished hit and before the move, which gives its contents
        // away.
        if (hit.isValid()) page.results.append(std::move(hit));
    }
    // Read whether or not hits were dropped above, so an empty result list alone does not mean
    // that the search has reached its end.
    page.nextCursor = json::stringOr(json, QLatin1StringView("next_cursor"));
    return page;
}

} // namespace vintorra
