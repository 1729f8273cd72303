/*
 * Reads mention candidates and the mentions carried by messages, and works out the word that
 * follows "@". Candidates are read leniently through firstText, which tries several spellings of a
 * key, while message mentions have one fixed key per field and are read strictly. The hashes
 * follow the equality operators of the two types.
 */
#include "domain/entities/mention.h"

#include "core/utils/json_reader.h"

#include <QHashFunctions>

namespace vintorra {

namespace {

// The first key holding a non-empty text once trimmed; values of other kinds are passed over.
QString firstText(const QJsonObject &json, std::initializer_list<const char *> keys) {
    for (const char *key : keys) {
        const QJsonValue value = json.value(QLatin1StringView(key));
        if (!value.isString()) continue;
        // Trimming comes before the emptiness test, so a "name" of blanks gives way to "username".
        const QString text = value.toString().trimmed();
        if (!text.isEmpty()) return text;
    }
    return {};
}

// Strips a single leading sign: " @bob " gives "bob", "@@bob" gives "@bob", and a lone "@" gives
// an empty text, which callers treat as no name.
QString withoutOneAt(const QString &text) {
    const QString trimmed = text.trimmed();
    return trimmed.startsWith(QLatin1Char('@')) ? trimmed.mid(1) : trimmed;
}

} // namespace

MentionTarget MentionTarget::fromJson(const QJsonObject &json) {
    MentionTarget t;
    const QString type = firstText(json, {"type", "member_type"});
    t.type = type.isEmpty() ? QStringLiteral("user") : type;
    t.id = firstText(json, {"id", "target_id", "user_id", "bot_id"});
    t.name = firstText(json, {"name", "username", "handle"});
    const QString display = firstText(json, {"display_name", "displayName", "name", "username"});
    // With "handle" as the sole name key, display is empty and the name read from "handle" is
    // used.
    t.displayName = display.isEmpty() ? t.name : display;
    t.avatarUrl = json::optString(json, QLatin1StringView("avatar_url"));
    return t;
}

QString MentionTarget::mentionName() const {
    const QString fromName = withoutOneAt(name);
    if (!fromName.isEmpty()) return fromName;
    const QString idForm = withoutOneAt(id);
    // Without a name, special and tag candidates prefer the id to the display name: id "t1" shown
    // as "Team" gives "t1" for a tag but "Team" for a user. The id is also the last resort for
    // other types.
    if ((type == QLatin1StringView("special") || type == QLatin1StringView("tag")) && !idForm.isEmpty()) return idForm;
    const QString fromDisplay = withoutOneAt(displayName);
    return fromDisplay.isEmpty() ? idForm : fromDisplay;
}

bool MentionTarget::isHere() const {
    return type == QLatin1StringView("special") && (name == QLatin1StringView("here") || id == QLatin1StringView("here"));
}

QString MentionTarget::toString() const {
    return QStringLiteral("MentionTarget(type: %1, id: %2, name: %3)").arg(type, id, name);
}

MentionDetail MentionDetail::fromJson(const QJsonObject &json) {
    MentionDetail d;
    d.type = json::stringOr(json, QLatin1StringView("type"), QStringLiteral("user"));
    d.targetId = json::stringOr(json, QLatin1StringView("target_id"));
    d.displayName = json::stringOr(json, QLatin1StringView("display_name"));
    return d;
}

QJsonObject MentionDetail::toJson() const {
    return {{"type", type}, {"target_id", targetId}, {"display_name", displayName}};
}

QString MentionDetail::toString() const {
    return QStringLiteral("MentionDetail(type: %1, targetId: %2, name: %3)").arg(type, targetId, displayName);
}

// Hashes exactly the fields that operator== compares. Adding the display name would give equal
// mentions different hashes and break lookups in hashed containers.
size_t qHash(const MentionDetail &detail, size_t seed) { return qHashMulti(seed, detail.type, detail.targetId); }
size_t qHash(const MentionTarget &target, size_t seed) { return qHash(target.id, seed); }

} // namespace vintorra
