/*
 * Keeps one static table that ties each event type to its wire name, its Russian label and
 * description and two flags, and answers lookups from it. Lookups by type go through infoOf, which
 * uses the enum value as the row index, so table order and enum order must stay the same. Reading
 * wire names goes the other way, by scanning the rows for equal text. The conversions of whole
 * lists to wire names and labels are built on the single-value lookups.
 */
#include "domain/entities/integration/outgoing_webhook_event_type.h"

#include <array>

namespace vintorra::eventtypes {

namespace {

struct EventTypeInfo {
    OutgoingWebhookEventType type;
    const char *wire;
    const char *label;
    const char *description;
    bool trigger;
    bool hidden;
};

// Built once, on the first call, and shared by reference after that. Row n has to describe the
// enum value n: messageDeleted is 2 and sits in the third row. A new event needs its enum value
// and its row at the same position, with the array size raised to match.
const std::array<EventTypeInfo, 9> &eventTypeTable() {
    static const std::array<EventTypeInfo, 9> table{{
        {OutgoingWebhookEventType::messageCreated, "MESSAGE_CREATED", "Новое сообщение", "Сообщение опубликовано в канале",
         true, false},
        {OutgoingWebhookEventType::messageUpdated, "MESSAGE_UPDATED", "Сообщение изменено",
         "Автор отредактировал текст сообщения", true, false},
        {OutgoingWebhookEventType::messageDeleted, "MESSAGE_DELETED", "Сообщение удалено",
         "Сообщение удалено (без текста в payload)", false, false},
        {OutgoingWebhookEventType::reactionAdded, "REACTION_ADDED", "Реакция добавлена", "Пользователь поставил реакцию",
         false, false},
        {OutgoingWebhookEventType::reactionRemoved, "REACTION_REMOVED", "Реакция снята", "Пользователь убрал свою реакцию",
         false, false},
        {OutgoingWebhookEventType::conversationCreated, "CONVERSATION_CREATED", "Канал создан",
         "В пространстве появился новый канал", false, false},
        {OutgoingWebhookEventType::conversationArchived, "CONVERSATION_ARCHIVED", "Канал заархивирован",
         "Канал перемещён в архив", false, false},
        {OutgoingWebhookEventType::memberJoined, "MEMBER_JOINED", "Участник присоединился",
         "Новый участник вошёл в пространство", false, true},
        {OutgoingWebhookEventType::memberLeft, "MEMBER_LEFT", "Участник ушёл",
         "Участник покинул пространство или был исключён", false, true},
    }};
    return table;
}

// at() checks the bound, so an enum value beyond the last row throws std::out_of_range instead of
// reading past the table.
const EventTypeInfo &infoOf(OutgoingWebhookEventType type) { return eventTypeTable().at(static_cast<size_t>(type)); }

} // namespace

QList<OutgoingWebhookEventType> allValues() {
    QList<OutgoingWebhookEventType> out;
    for (const auto &info : eventTypeTable()) out.append(info.type);
    return out;
}

QList<OutgoingWebhookEventType> selectableValues() {
    QList<OutgoingWebhookEventType> out;
    for (const auto &info : eventTypeTable())
        if (!info.hidden) out.append(info.type);
    return out;
}

// Wire names are plain ASCII, so Latin-1 decoding fits; the Cyrillic labels and descriptions need
// UTF-8.
QString wireName(OutgoingWebhookEventType type) { return QString::fromLatin1(infoOf(type).wire); }
QString label(OutgoingWebhookEventType type) { return QString::fromUtf8(infoOf(type).label); }
QString description(OutgoingWebhookEventType type) { return QString::fromUtf8(infoOf(type).description); }
bool triggerApplies(OutgoingWebhookEventType type) { return infoOf(type).trigger; }
bool isHidden(OutgoingWebhookEventType type) { return infoOf(type).hidden; }

QList<OutgoingWebhookEventType> fromWireList(const QJsonValue &value) {
    QList<OutgoingWebhookEventType> out;
    if (!value.isArray()) return out;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString()) continue;
        const QString name = item.toString();
        // Hidden rows take part in the scan too, so MEMBER_JOINED is recognised in a record
        // although selectableValues leaves it out.
        for (const auto &info : eventTypeTable()) {
            if (name == QLatin1StringView(info.wire)) {
                out.append(info.type);
                break;
            }
        }
    }
    return out;
}

QJsonArray toWireList(const QList<OutgoingWebhookEventType> &types) {
    QJsonArray out;
    for (const auto type : types) out.append(wireName(type));
    return out;
}

QStringList labels(const QList<OutgoingWebhookEventType> &types) {
    QStringList out;
    for (const auto type : types) out.append(label(type));
    return out;
}

} // namespace vintorra::eventtypes
