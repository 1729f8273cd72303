/*
 * Converts a mute to and from the service's JSON and to a readable text. The scope's spelling
 * comes from the notificationwire functions, and the end time passes through DateTimeParser on the
 * way in and wireTime on the way out.
 */
#include "domain/entities/mute_state.h"

#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"
#include "domain/entities/wire_time.h"

namespace vintorra {

using namespace json;

MuteState MuteState::fromJson(const QJsonObject &json) {
    MuteState state;
    state.scope = notificationwire::scopeFromWire(stringOr(json, QLatin1StringView("scope")));
    state.scopeId = stringOr(json, QLatin1StringView("scope_id"));
    state.muted = boolOr(json, QLatin1StringView("muted"));
    // Read independently of "muted": an end time may be present on a record that isn't muted, and
    // isActiveAt checks both.
    state.until = DateTimeParser::parseNullable(json.value(QLatin1StringView("muted_until")));
    state.suppressMentionsWhenMuted = boolOr(json, QLatin1StringView("suppress_mentions_when_muted"));
    return state;
}

QJsonObject MuteState::toJson() const {
    QJsonObject out{{QStringLiteral("scope"), notificationwire::scopeName(scope)},
                    {QStringLiteral("scope_id"), scopeId},
                    {QStringLiteral("muted"), muted}};
    // A mute without end leaves the key out instead of writing null.
    if (until) out.insert(QStringLiteral("muted_until"), wireTime(*until));
    out.insert(QStringLiteral("suppress_mentions_when_muted"), suppressMentionsWhenMuted);
    return out;
}

QString MuteState::toString() const {
    return QStringLiteral("MuteState(scope: %1, scopeId: %2, muted: %3, until: %4)")
        .arg(notificationwire::scopeText(scope), scopeId, notificationwire::boolText(muted),
             until ? until->toString(Qt::ISODateWithMs) : QStringLiteral("null"));
}

} // namespace vintorra
