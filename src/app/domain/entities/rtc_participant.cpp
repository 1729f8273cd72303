/*
 * Reads a room member and the producers listed under it from JSON, writes them back, and picks the
 * name to show. Reading is lenient where the service's data may be incomplete: a bad join time
 * becomes the current time and unusable producers are skipped. Writing keeps less than was read,
 * as producers are reduced to two fields.
 */
#include "domain/entities/rtc_participant.h"

#include "core/utils/clock.h"
#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"
#include "domain/entities/person_name.h"

#include <QJsonArray>

namespace vintorra {

QDateTime parseParticipantDate(const QJsonValue &value, const Clock *clock) {
    if (value.isString())
        if (auto parsed = DateTimeParser::parseIso(value.toString())) return *parsed;
    // Also reached by a text that does not parse. The clock's time is made local to match what
    // currentDateTime gives when there is no clock.
    return clock ? clock->now().toLocalTime() : QDateTime::currentDateTime();
}

RtcParticipant RtcParticipant::fromJson(const QJsonObject &json, const Clock *clock) {
    using namespace vintorra::json;
    RtcParticipant p;
    p.userId = stringOr(json, QLatin1StringView("user_id"));
    p.username = stringOr(json, QLatin1StringView("username"));
    p.firstName = optString(json, QLatin1StringView("first_name"));
    p.lastName = optString(json, QLatin1StringView("last_name"));
    p.avatarUrl = optString(json, QLatin1StringView("avatar_url"));
    p.joinedAt = parseParticipantDate(json.value(QLatin1StringView("joined_at")), clock);
    p.isGuest = boolOr(json, QLatin1StringView("is_guest"));
    for (const QJsonValue &item : arrayOr(json, QLatin1StringView("producers"))) {
        if (!item.isObject()) continue;
        RtcParticipantProducer producer = RtcParticipantProducer::fromJson(item.toObject());
        // The id is tested on the finished producer because it may come from either of two keys; a
        // test of one key here would drop good entries.
        if (!producer.id.isEmpty()) p.producers.append(std::move(producer));
    }
    return p;
}

QJsonObject RtcParticipant::toJson() const {
    QJsonObject out{{QStringLiteral("user_id"), userId}, {QStringLiteral("username"), username}};
    if (firstName) out.insert(QStringLiteral("first_name"), *firstName);
    if (lastName) out.insert(QStringLiteral("last_name"), *lastName);
    if (avatarUrl) out.insert(QStringLiteral("avatar_url"), *avatarUrl);
    out.insert(QStringLiteral("joined_at"), joinedAt.toString(Qt::ISODateWithMs));
    out.insert(QStringLiteral("is_guest"), isGuest);
    QJsonArray list;
    // The producer's user id, paused state and application data are not written.
    for (const RtcParticipantProducer &producer : producers)
        list.append(QJsonObject{{QStringLiteral("id"), producer.id}, {QStringLiteral("kind"), producer.kind}});
    out.insert(QStringLiteral("producers"), list);
    return out;
}

QString RtcParticipant::displayName() const {
    const QString name = joinPersonName(firstName, lastName);
    // With first name "Ana" and an empty last name this gives "Ana"; with both absent, the user
    // name. A first name of one blank still counts as a name.
    return name.isEmpty() ? username : name;
}

} // namespace vintorra
