/*
 * Converts space records, members, tags, permissions, limits and activity counts into JSON
 * objects. Each function builds its result from its arguments and fixed values, with no shared
 * state, and space() embeds the result of spaceLimits(). Lookups and counting are left to the
 * caller.
 */
#include "wire/space_wire.h"

#include "account_store.h"
#include "wire/wire_time.h"

#include <QJsonArray>

namespace vintorra::devservice::wire {

QJsonObject space(const SpaceRecord &space) {
    QJsonObject out{{"space_id", space.id},
                    {"name", space.name},
                    {"slug", space.slug},
                    {"description", space.description},
                    {"owner_id", space.ownerId},
                    {"created_at", isoTime(space.createdAt)},
                    {"space_type", "private"},
                    {"avatar_url", space.avatarUrl},
                    {"allow_invite_links", space.allowInviteLinks},
                    {"limits", spaceLimits()}};
    // "avatar_url" is written even when empty, but "avatar_urls" appears only when it has content.
    if (!space.avatarUrls.isEmpty()) out.insert("avatar_urls", space.avatarUrls);
    return out;
}

QJsonObject spaceLimits() {
    // Sizes are in bytes: 5 * 1024 * 1024 is 5242880. The quota, 10737418240, does not fit a
    // 32-bit int, so its first factor is widened to qint64 before the multiplication starts;
    // widening the finished product would be too late.
    return {{"avatar_max_size", 5 * 1024 * 1024},
            {"chat_file_max_size", 100 * 1024 * 1024},
            {"chat_attachment_max_count", 10},
            {"allowed_mime_types", QJsonArray{}},
            {"storage_quota", qint64(10) * 1024 * 1024 * 1024},
            {"storage_usage", 0}};
}

// Either pointer may be null. The person wins when both are given, and with neither the result
// holds just the id, role and join time. The account branch writes no "display_name" and sets the
// member type to "user" itself.
QJsonObject member(const SpaceMemberRecord &member, const SpacePerson *person, const DevUser *account) {
    QJsonObject out{{"user_id", member.userId}, {"role", member.role}, {"joined_at", isoTime(member.joinedAt)}};
    if (person) {
        out.insert("username", person->username);
        out.insert("first_name", person->firstName);
        out.insert("last_name", person->lastName);
        out.insert("display_name", person->displayName);
        out.insert("timezone", person->timezone);
        out.insert("avatar_url", person->avatarUrl);
        out.insert("member_type", person->memberType);
    } else if (account) {
        out.insert("username", account->username);
        out.insert("first_name", account->firstName);
        out.insert("last_name", account->lastName);
        out.insert("timezone", account->timezone);
        out.insert("avatar_url", account->avatarUrl);
        out.insert("member_type", "user");
    }
    return out;
}

// Every key is written whatever its value, and a tag without permissions gets an empty array. Note
// that "is_protected" is filled from undeletable.
QJsonObject tag(const SpaceTagRecord &tag) {
    return {{"id", tag.id},
            {"name", tag.name},
            {"permissions", QJsonArray::fromStringList(tag.permissions)},
            {"is_mentionable", tag.mentionable},
            {"color", tag.color},
            {"icon", tag.icon},
            {"system_key", tag.systemKey},
            {"is_system", tag.system},
            {"is_protected", tag.undeletable}};
}

// An empty tag list still yields "tag_ids" as an empty array, so a user with no tags can be told
// apart from a missing entry.
QJsonObject tagAssignment(const QString &userId, const QStringList &tagIds) {
    return {{"user_id", userId}, {"tag_ids", QJsonArray::fromStringList(tagIds)}};
}

// The four leading strings share one type, so swapped arguments would compile and end up under the
// wrong keys. "assignable_to_tag" is fixed to true; only "granted" varies with the caller's flag.
QJsonObject permissionItem(const QString &code, const QString &label, const QString &group, const QString &description,
                           bool granted) {
    return {{"code", code},
            {"label", label},
            {"group", group},
            {"description", description},
            {"assignable_to_tag", true},
            {"granted", granted}};
}

// All four limits are plain ints, so their order at the call decides which key each one lands
// under.
QJsonObject tagLimits(int maxTags, int maxNameLength, int maxPermissions, int maxTargets) {
    return {{"max_tags_per_space", maxTags},
            {"max_tag_name_length", maxNameLength},
            {"max_permissions_per_tag", maxPermissions},
            {"max_target_user_ids_per_request", maxTargets}};
}

// Counts are copied as given, and a zero is written as 0 instead of dropping the key.
QJsonObject spaceActivity(const QString &spaceId, const SpaceActivity &activity) {
    return {{"space_id", spaceId},
            {"unread_count", activity.unread},
            {"mention_count", activity.mentions},
            {"attention_count", activity.attention},
            {"active_voice_channels", activity.voiceChannels},
            {"active_voice_participants", activity.voiceParticipants}};
}

} // namespace vintorra::devservice::wire
