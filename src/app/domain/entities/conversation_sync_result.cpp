/*
 * Reads one page of a conversation sync: the changed conversations through ConversationSyncItem,
 * the ids as text, then the paging and error fields. The error is only stored, so the other fields
 * are read whether or not there is one.
 */
#include "domain/entities/conversation_sync_result.h"

#include "core/utils/json_reader.h"

#include <QJsonDocument>

namespace vintorra {

using namespace json;

namespace {

// A JSON value's text form: text as it is, numbers and flags written out, anything else as JSON.
QString textForm(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double:
        // A whole number is written from its 64-bit integer, because QString::number keeps six
        // significant digits of a double: 12345678 would come out as "1.23457e+07".
        return isInteger(value) ? QString::number(value.toInteger()) : QString::number(value.toDouble());
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined: break;
    }
    return QString();
}

} // namespace

ConversationSyncResult ConversationSyncResult::fromJson(const QJsonObject &payload) {
    ConversationSyncResult result;
    for (const QJsonValue &item : arrayOr(payload, QLatin1StringView("conversations")))
        if (item.isObject()) result.conversations.append(ConversationSyncItem::fromJson(item.toObject()));
    // No entry is dropped here, unlike above: 42 becomes "42" and null becomes "null", so the list
    // is as long as the array.
    for (const QJsonValue &id : arrayOr(payload, QLatin1StringView("all_conversation_ids")))
        result.allConversationIds.append(textForm(id));
    result.hasMore = boolOr(payload, QLatin1StringView("has_more"));
    result.syncTimestamp = stringOr(payload, QLatin1StringView("sync_timestamp"));
    result.error = optString(payload, QLatin1StringView("error"));
    return result;
}

} // namespace vintorra
