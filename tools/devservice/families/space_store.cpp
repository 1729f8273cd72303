/*
 * Keeps the spaces with their members, tags and badge counts in memory and answers the space
 * requests from them. A request that names a space reaches it through visible or named, which turn
 * non-members away; changes are checked in full before the first write. The reply and the frames
 * to push travel back together in a SpaceOutcome, so nothing is sent from here. m_spaces holds the
 * records by id, m_order their creation order, and m_people those members who have no account. An
 * id in m_order must have a record in m_spaces, because loops over it dereference find without a
 * check.
 */
#include "families/space_store.h"

#include "account_store.h"
#include "wire/space_wire.h"

#include "core/utils/clock.h"
#include "core/utils/json_reader.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace vintorra::devservice {

namespace {

using json::optArray;
using json::optBool;
using json::optString;
using json::stringOr;

// These limits are compared with QString::size, which counts UTF-16 units: a character outside the
// basic plane, such as most emoji, counts as two.
constexpr int kMaxSpaceNameLength = 100;
constexpr int kMaxDescriptionLength = 500;
constexpr int kMaxSlugLength = 64;

// These strings serve both as a member's role and, for the first two, as the system key of the
// matching built-in tag.
const QString kOwner = QStringLiteral("owner");
const QString kAdmin = QStringLiteral("admin");
const QString kMember = QStringLiteral("member");

struct CatalogEntry {
    const char *code;
    const char *label;
    const char *group;
    const char *description;
};

// The single source of permission codes: manageTag accepts only codes listed here, and owners and
// admins hold the entire table. Its order is also the order in which permissions are reported, so
// moving a row changes replies.
const CatalogEntry kCatalog[] = {
    {"space:manage", "Управление пространством", "Пространство", "Менять настройки пространства, теги и права"},
    {"space:invite_users", "Приглашать участников", "Пространство", "Отправлять приглашения и принимать заявки"},
    {"space:create_chat", "Создавать каналы", "Каналы", "Создавать чаты и голосовые каналы"},
    {"space:manage_chat_access", "Управлять доступом к каналам", "Каналы", "Решать, кто видит закрытые каналы"},
    {"space:rename_chat", "Переименовывать каналы", "Каналы", "Менять название и описание канала"},
    {"space:delete_chat", "Удалять каналы", "Каналы", "Удалять каналы со всей перепиской"},
    {"space:pin_thread", "Закреплять треды", "Каналы", "Закреплять треды в списке канала"},
    {"voice:moderate", "Модерировать голосовые каналы", "Голос", "Выключать микрофоны и отключать участников"},
    {"voice:manage_soundboard", "Управлять звуковой панелью", "Голос", "Добавлять и удалять звуки пространства"},
    {"voice:use_soundboard", "Использовать звуковую панель", "Голос", "Проигрывать звуки в голосовом канале"},
};

// What every member holds without a tag.
const QStringList &memberBaseline() {
    static const QStringList codes{QStringLiteral("space:create_chat"), QStringLiteral("voice:use_soundboard")};
    return codes;
}

// An empty result means the text fits. The limit itself is allowed: with 100, a text of 100 units
// passes and one of 101 returns the error.
QString errorIfTooLong(const QString &text, int limit, const char *error) {
    return text.size() > limit ? QString::fromLatin1(error) : QString();
}

// Wants the full six-digit form: "#3498db" passes, "#fff" does not. An empty text fails too, so a
// caller that lets a colour be cleared must test for that first.
bool isColour(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    return pattern.match(text).hasMatch();
}

// Upper case is refused rather than lowered, so "Team" fails and "team" passes. The length may be
// 1 to 64.
bool isSlug(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9_]+$"));
    return !text.isEmpty() && text.size() <= kMaxSlugLength && pattern.match(text).hasMatch();
}

// A slug made of the name's Latin letters and digits, Cyrillic transliterated, the rest as "_".
QString slugFrom(const QString &name) {
    // Built once. `from` and `to` are paired by position and must keep the same length. The hard
    // and soft signs map to an empty string, so they vanish without leaving an underscore.
    static const QHash<QChar, QString> cyrillic = [] {
        const QString from = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
        const QStringList to = {"a", "b", "v", "g", "d", "e", "e", "zh", "z", "i", "y", "k", "l", "m", "n", "o", "p",
                                "r", "s", "t", "u", "f", "h", "ts", "ch", "sh", "sch", "", "y", "", "e", "yu", "ya"};
        QHash<QChar, QString> map;
        for (int i = 0; i < from.size(); ++i) map.insert(from.at(i), to.at(i));
        return map;
    }();
    // A run of other characters becomes one underscore, and underscores at the ends are dropped:
    // "Книжный клуб" gives "knizhnyy_klub" and "Q&A — team" gives "q_a_team". A name without
    // usable characters gives an empty string, which uniqueSlug handles.
    QString out;
    for (const QChar c : name.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out.append(c);
        else if (const auto it = cyrillic.constFind(c); it != cyrillic.constEnd())
            out.append(*it);
        else if (!out.endsWith(u'_'))
            out.append(u'_');
    }
    while (out.startsWith(u'_')) out.remove(0, 1);
    while (out.endsWith(u'_')) out.chop(1);
    // Cutting at 60 leaves four characters for the suffix uniqueSlug may add, enough for "_2" up
    // to "_999" within the limit of 64.
    return out.left(kMaxSlugLength - 4);
}

bool matchesSearch(const QStringList &fields, const QString &query) {
    for (const QString &field : fields)
        if (field.contains(query, Qt::CaseInsensitive)) return true;
    return false;
}

} // namespace

SpaceStore::SpaceStore(AccountStore &accounts, Clock &clock) : m_accounts(accounts), m_clock(clock) {}

// Built on first use, in catalog order. effectivePermissions walks this list to put its result in
// the same order.
const QStringList &SpaceStore::permissionCodes() {
    static const QStringList codes = [] {
        QStringList out;
        for (const CatalogEntry &entry : kCatalog) out.append(QString::fromLatin1(entry.code));
        return out;
    }();
    return codes;
}

// Spaces and tags share one counter, so a number is not used twice even across prefixes: at 7 a
// tag becomes "tag-000007" and the next space "space-000008".
QString SpaceStore::newId(const char *prefix) {
    return QStringLiteral("%1-%2").arg(QLatin1StringView(prefix)).arg(m_nextId++, 6, 10, QLatin1Char('0'));
}

// The pointer leads into m_spaces itself, so writes through it change the stored record. Use it
// only until m_spaces next changes.
SpaceStore::Space *SpaceStore::find(const QString &spaceId) {
    const auto it = m_spaces.find(spaceId);
    return it == m_spaces.end() ? nullptr : &*it;
}

const SpaceStore::Space *SpaceStore::find(const QString &spaceId) const {
    const auto it = m_spaces.constFind(spaceId);
    return it == m_spaces.constEnd() ? nullptr : &*it;
}

// Finds the member through the index instead of scanning the list. This holds only while positions
// stay put: code that removes or reorders members would have to rebuild memberIndex.
const SpaceStore::Member *SpaceStore::memberOf(const Space &space, const QString &userId) {
    const auto it = space.memberIndex.constFind(userId);
    return it == space.memberIndex.constEnd() ? nullptr : &space.members.at(*it);
}

// Returns null both for an unknown space and for one the caller is not in, so the two look the
// same to the caller.
const SpaceStore::Space *SpaceStore::visible(const QString &caller, const QString &spaceId) const {
    const Space *space = find(spaceId);
    return space && memberOf(*space, caller) ? space : nullptr;
}

// Writes `refusal` only when it returns null. It tells a missing space_id from a space that was
// not found; handlers that call visible directly answer "space not found" for both.
const SpaceStore::Space *SpaceStore::named(const QString &caller, const QJsonObject &payload, QString &refusal) const {
    const QString spaceId = stringOr(payload, QLatin1StringView("space_id"));
    const Space *space = spaceId.isEmpty() ? nullptr : visible(caller, spaceId);
    if (!space) refusal = spaceId.isEmpty() ? QStringLiteral("space_id is required") : QStringLiteral("space not found");
    return space;
}

void SpaceStore::addMember(Space &space, const QString &userId, const QString &role, const QDateTime &joinedAt) {
    // A repeated user is ignored and keeps the first role and join date. Seeding relies on this
    // when the same person could be added twice.
    if (space.memberIndex.contains(userId)) return;
    // The size before the append is the new member's position, so this line has to come first:
    // with three members stored, the fourth is recorded at 3.
    space.memberIndex.insert(userId, static_cast<int>(space.members.size()));
    space.members.append(Member{userId, role, joinedAt});
}

// Expects a space without tags and with its owner and admins already added. The owner tag must
// land at position 0 and the admin tag at 1, because the loop below picks them by position.
// Somebody who becomes a member later gets nothing from here.
void SpaceStore::addSystemTags(Space &space) {
    space.tags.append(Tag{newId("tag"), QStringLiteral("Владелец"), permissionCodes(), false, QStringLiteral("#F1C40F"),
                          QStringLiteral("star"), kOwner, true, true});
    space.tags.append(Tag{newId("tag"), QStringLiteral("Администратор"), permissionCodes(), true, QStringLiteral("#E74C3C"),
                          QStringLiteral("shield"), kAdmin, true, true});
    for (const Member &member : std::as_const(space.members)) {
        if (member.role == kOwner) space.assignments[member.userId].append(space.tags.at(0).id);
        if (member.role == kAdmin) space.assignments[member.userId].append(space.tags.at(1).id);
    }
}

QStringList SpaceStore::memberIds(const Space &space) const {
    // Only people with an account here have connections to push to.
    QStringList out;
    // Whoever is absent from m_people counts as an account holder, so a seeded person must be
    // entered there to be left out of pushes.
    for (const Member &member : space.members)
        if (!m_people.contains(member.userId)) out.append(member.userId);
    return out;
}

// Passes on both possible sources of a member's name and picture: the seeded person, null for
// others, and the account looked up by the same id.
QJsonObject SpaceStore::memberJson(const Member &member) const {
    const auto person = m_people.constFind(member.userId);
    return wire::member(member, person != m_people.constEnd() ? &*person : nullptr, m_accounts.user(member.userId));
}

// Outsiders hold nothing, and owners and admins hold the entire catalog whatever their tags say.
// For others it is the baseline joined with the codes of their tags, in catalog order. A member
// whose tag grants space:invite_users and space:pin_thread ends up with space:invite_users,
// space:create_chat, space:pin_thread and voice:use_soundboard.
QStringList SpaceStore::effectivePermissions(const Space &space, const QString &userId) const {
    const Member *member = memberOf(space, userId);
    if (!member) return {};
    if (member->role == kOwner || member->role == kAdmin) return permissionCodes();
    QSet<QString> held(memberBaseline().cbegin(), memberBaseline().cend());
    // An id that matches no tag of the space adds nothing.
    for (const QString &tagId : space.assignments.value(userId))
        for (const Tag &tag : space.tags)
            if (tag.id == tagId) held.unite(QSet<QString>(tag.permissions.cbegin(), tag.permissions.cend()));
    QStringList out;
    for (const QString &code : permissionCodes())
        if (held.contains(code)) out.append(code);
    return out;
}

// Follows the permission, not the role: a custom tag that carries space:manage lets an ordinary
// member manage tags as well.
bool SpaceStore::canManageTags(const Space &space, const QString &userId) const {
    return effectivePermissions(space, userId).contains(QStringLiteral("space:manage"));
}

// Tries the plain slug first and then numbers from 2: "team", "team_2", "team_3". A name that
// leaves no usable characters, such as "!!!", starts from "space". The check covers the spaces
// stored at that moment, so the new one has to be inserted before the next slug is chosen.
QString SpaceStore::uniqueSlug(const QString &name) const {
    QString base = slugFrom(name);
    if (base.isEmpty()) base = QStringLiteral("space");
    auto taken = [this](const QString &slug) {
        for (const Space &space : m_spaces)
            if (space.slug == slug) return true;
        return false;
    };
    QString slug = base;
    for (int n = 2; taken(slug); ++n) slug = base + QLatin1Char('_') + QString::number(n);
    return slug;
}

bool SpaceStore::isMember(const QString &spaceId, const QString &userId) const { return visible(userId, spaceId) != nullptr; }

QString SpaceStore::nameOf(const QString &spaceId) const {
    const Space *space = find(spaceId);
    return space ? space->name : QString();
}

// Asking about the same user twice is true as soon as that user is in one space.
bool SpaceStore::shareASpace(const QString &userId, const QString &otherId) const {
    for (const Space &space : m_spaces)
        if (memberOf(space, userId) && memberOf(space, otherId)) return true;
    return false;
}

// Walks m_order rather than m_spaces so that the result comes in creation order. The member count
// includes seeded people without an account.
QList<SpaceStore::OwnedSpace> SpaceStore::ownedBy(const QString &userId) const {
    QList<OwnedSpace> out;
    for (const QString &id : m_order)
        if (const Space &space = *find(id); space.ownerId == userId)
            out.append(OwnedSpace{space.id, space.name, static_cast<int>(space.members.size())});
    return out;
}

// False means an unknown space or an existing member, with nothing changed. A successful join
// pushes no frame and calls no listener; that is left to the caller.
bool SpaceStore::join(const QString &spaceId, const QString &userId) {
    Space *space = find(spaceId);
    if (!space || memberOf(*space, userId)) return false;
    addMember(*space, userId, kMember, m_clock.now());
    return true;
}

// Does not ask who wants the record, so a caller that serves users has to check membership itself.
std::optional<QJsonObject> SpaceStore::spaceJsonOf(const QString &spaceId) const {
    const Space *space = find(spaceId);
    if (!space) return std::nullopt;
    return wire::space(*space);
}

bool SpaceStore::setAllowInviteLinks(const QString &spaceId, bool allow) {
    Space *space = find(spaceId);
    if (!space) return false;
    space->allowInviteLinks = allow;
    return true;
}

// Unknown spaces, non-members, foreign tag ids and tags already held are skipped silently. The
// lookup may leave an empty list behind, which readers treat the same as no entry.
void SpaceStore::giveTags(const QString &spaceId, const QString &userId, const QStringList &tagIds) {
    Space *space = find(spaceId);
    if (!space || !memberOf(*space, userId)) return;
    QStringList &held = space->assignments[userId];
    for (const QString &tagId : tagIds)
        if (hasTag(spaceId, tagId) && !held.contains(tagId)) held.append(tagId);
}

SpaceOutcome SpaceStore::list(const QString &caller) const {
    QJsonArray spaces;
    for (const QString &id : m_order) {
        const Space &space = *find(id);
        if (memberOf(space, caller)) spaces.append(wire::space(space));
    }
    return SpaceOutcome::ok({{"spaces", spaces}});
}

// The creator becomes owner and sole initial member. Refusals come before newId, so a rejected
// request uses up no number. The new slug is derived from the name and cannot be given here.
SpaceOutcome SpaceStore::create(const QString &caller, const QJsonObject &payload) {
    const QString name = stringOr(payload, QLatin1StringView("name")).trimmed();
    const QString description = stringOr(payload, QLatin1StringView("description")).trimmed();
    if (name.isEmpty()) return SpaceOutcome::refuse(QStringLiteral("name is required"));
    if (QString e = errorIfTooLong(name, kMaxSpaceNameLength, "name is too long"); !e.isEmpty()) return SpaceOutcome::refuse(e);
    if (QString e = errorIfTooLong(description, kMaxDescriptionLength, "description is too long"); !e.isEmpty())
        return SpaceOutcome::refuse(e);

    Space space;
    space.id = newId("space");
    space.name = name;
    space.slug = uniqueSlug(name);
    space.description = description;
    space.ownerId = caller;
    space.createdAt = m_clock.now();
    // The owner has to be a member before addSystemTags runs, or nobody would receive the owner
    // tag.
    addMember(space, caller, kOwner, space.createdAt);
    addSystemTags(space);
    m_order.append(space.id);
    // The reply and the id are taken out first, because the record is moved into m_spaces and must
    // not be read afterwards. The listeners then run with the space already stored and can look it
    // up.
    const QJsonObject record = wire::space(space);
    const QString spaceId = space.id;
    m_spaces.insert(space.id, std::move(space));
    for (const SpaceAddedListener &listener : std::as_const(m_spaceAdded)) listener(spaceId, caller, false);
    return SpaceOutcome::ok(record, {SpacePush{{caller}, QStringLiteral("space.created"), record}});
}

// Changes only the fields the payload carries. Owners and admins may edit the texts and the slug,
// but only the owner may touch the picture.
SpaceOutcome SpaceStore::update(const QString &caller, const QJsonObject &payload) {
    const QString spaceId = stringOr(payload, QLatin1StringView("space_id"));
    if (!visible(caller, spaceId)) return SpaceOutcome::refuse(QStringLiteral("space not found"));
    // visible gives a read-only record, so it is fetched again for writing; it exists, since
    // visible has just found it. The same success makes the memberOf result below safe to
    // dereference.
    Space &space = *find(spaceId);
    const QString role = memberOf(space, caller)->role;
    if (role != kOwner && role != kAdmin) return SpaceOutcome::refuse(QStringLiteral("permission denied"));

    const std::optional<QString> name = optString(payload, QLatin1StringView("name"));
    const std::optional<QString> slug = optString(payload, QLatin1StringView("slug"));
    const std::optional<QString> description = optString(payload, QLatin1StringView("description"));
    const std::optional<QString> fileId = optString(payload, QLatin1StringView("avatar_file_id"));

    // Everything is checked before anything changes: a refused update leaves the space as it was.
    if (name && name->trimmed().isEmpty()) return SpaceOutcome::refuse(QStringLiteral("name is required"));
    if (name && name->trimmed().size() > kMaxSpaceNameLength) return SpaceOutcome::refuse(QStringLiteral("name is too long"));
    if (slug && !isSlug(slug->trimmed())) return SpaceOutcome::refuse(QStringLiteral("invalid slug format"));
    // The space itself is left out of the comparison, so sending its current slug back is not a
    // conflict.
    if (slug)
        for (const Space &other : std::as_const(m_spaces))
            if (other.id != space.id && other.slug == slug->trimmed())
                return SpaceOutcome::refuse(QStringLiteral("slug already exists"));
    if (description && description->trimmed().size() > kMaxDescriptionLength)
        return SpaceOutcome::refuse(QStringLiteral("description is too long"));
    // The file id has three cases: absent leaves the picture alone, empty removes it, and any
    // other value must be resolved by the lookup. Without a lookup installed no file can be found.
    std::optional<QJsonObject> picture;
    if (fileId) {
        if (role != kOwner) return SpaceOutcome::refuse(QStringLiteral("permission denied"));
        if (!fileId->isEmpty()) {
            picture = m_pictures ? m_pictures(caller, space.id, *fileId) : std::nullopt;
            if (!picture) return SpaceOutcome::refuse(QStringLiteral("file not found"));
        }
    }

    if (name) space.name = name->trimmed();
    if (slug) space.slug = slug->trimmed();
    if (description) space.description = description->trimmed();
    if (fileId) {
        // `picture` is unset here only when the file id was empty, so the variants are then
        // cleared. The single address is read from the variants afterwards to keep the two in
        // step.
        space.avatarUrls = picture.value_or(QJsonObject{});
        space.avatarUrl = stringOr(space.avatarUrls, QLatin1StringView("large"));
    }
    const QJsonObject record = wire::space(space);
    const QStringList recipients = memberIds(space);
    QList<SpacePush> pushes{SpacePush{recipients, QStringLiteral("space.updated"), record}};
    // Sent only for a new picture; after a removal the members get space.updated alone.
    if (picture) pushes.append(SpacePush{recipients, QStringLiteral("space.avatar_variants_ready"), {{"space_id", space.id}}});
    return SpaceOutcome::ok({{"space", record}}, pushes);
}

// Pages run in join order and take one of two paths: a filter by user ids, which ignores cursor
// and search, or a walk from the cursor with an optional search. Any member may ask.
SpaceOutcome SpaceStore::members(const QString &caller, const QJsonObject &payload) const {
    const Space *space = visible(caller, stringOr(payload, QLatin1StringView("space_id")));
    if (!space) return SpaceOutcome::refuse(QStringLiteral("space not found"));
    const qint64 limit = json::intOr(payload, QLatin1StringView("limit"), 100);
    if (limit < 1 || limit > kMaxPageSize) return SpaceOutcome::refuse(QStringLiteral("invalid limit"));

    QJsonArray page;
    // The result follows join order, not the order of the ids asked for. Repeated ids count once,
    // ids of non-members are dropped, and matches past `limit` are cut off. An empty set matches
    // nobody.
    if (const auto filter = optArray(payload, QLatin1StringView("filter_user_ids"))) {
        QSet<QString> wanted;
        for (const QJsonValue &id : *filter) wanted.insert(id.toString());
        for (const Member &member : space->members) {
            if (page.size() >= limit) break;
            if (wanted.contains(member.userId)) page.append(memberJson(member));
        }
        return SpaceOutcome::ok({{"members", page}});
    }

    const QString query = stringOr(payload, QLatin1StringView("search_query")).trimmed();
    const QString after = stringOr(payload, QLatin1StringView("after_user_id"));
    // The walk begins at once without a cursor, otherwise just after the named member: with A, B,
    // C, D, a limit of 2 and the cursor at B, the page is C, D. A cursor that is not a member
    // never starts the walk and gives an empty page.
    bool started = after.isEmpty();
    for (const Member &member : space->members) {
        if (page.size() >= limit) break;
        if (!started) {
            // The cursor is matched before the search is applied, so it need not match the query
            // itself.
            started = member.userId == after;
            continue;
        }
        const QJsonObject record = memberJson(member);
        if (!query.isEmpty()) {
            const QString first = stringOr(record, QLatin1StringView("first_name"));
            const QString last = stringOr(record, QLatin1StringView("last_name"));
            // Searches the values the client will be shown. Both orders of the full name are
            // included, so "иван петров" and "петров иван" find the same person.
            const QStringList fields{stringOr(record, QLatin1StringView("username")), first, last,
                                     stringOr(record, QLatin1StringView("display_name")), first + u' ' + last,
                                     last + u' ' + first};
            if (!matchesSearch(fields, query)) continue;
        }
        page.append(record);
    }
    return SpaceOutcome::ok({{"members", page}});
}

SpaceOutcome SpaceStore::tags(const QString &caller, const QJsonObject &payload) const {
    QString refusal;
    const Space *space = named(caller, payload, refusal);
    if (!space) return SpaceOutcome::refuse(refusal);
    QJsonArray tags;
    for (const Tag &tag : space->tags) tags.append(wire::tag(tag));
    return SpaceOutcome::ok({{"tags", tags}, {"can_manage_tags", canManageTags(*space, caller)}});
}

// Lists only people who hold a tag; somebody absent from the answer has none.
SpaceOutcome SpaceStore::assignments(const QString &caller, const QJsonObject &payload) const {
    QString refusal;
    const Space *space = named(caller, payload, refusal);
    if (!space) return SpaceOutcome::refuse(refusal);
    QJsonArray out;
    auto add = [&](const QString &userId) {
        const QStringList ids = space->assignments.value(userId);
        if (!ids.isEmpty()) out.append(wire::tagAssignment(userId, ids));
    };
    // An empty list means the same as none given: the entire space is reported. Named ids keep
    // their order, and an id without tags, which includes non-members, is left out.
    if (const auto only = optArray(payload, QLatin1StringView("member_user_ids")); only && !only->isEmpty()) {
        for (const QJsonValue &id : *only) add(id.toString());
    } else {
        for (const Member &member : space->members) add(member.userId);
    }
    return SpaceOutcome::ok({{"assignments", out}, {"can_manage_tags", canManageTags(*space, caller)}});
}

// The complete catalog goes to any member, with a mark on the permissions the caller holds. The
// list is worked out once so that the marks, the permission list and can_manage_tags agree.
SpaceOutcome SpaceStore::catalog(const QString &caller, const QJsonObject &payload) const {
    QString refusal;
    const Space *space = named(caller, payload, refusal);
    if (!space) return SpaceOutcome::refuse(refusal);
    const QStringList held = effectivePermissions(*space, caller);
    QJsonArray items;
    for (const CatalogEntry &entry : kCatalog) {
        const QString code = QString::fromLatin1(entry.code);
        items.append(wire::permissionItem(code, QString::fromUtf8(entry.label), QString::fromUtf8(entry.group),
                                          QString::fromUtf8(entry.description), held.contains(code)));
    }
    // The very constants manageTag enforces, so a client can apply the same limits before it asks.
    const QJsonObject limits = wire::tagLimits(kMaxTagsPerSpace, kMaxTagNameLength, kMaxPermissionsPerTag, kMaxTargetsPerRequest);
    return SpaceOutcome::ok({{"role", memberOf(*space, caller)->role},
                             {"effective_permissions", QJsonArray::fromStringList(held)},
                             {"can_manage_tags", held.contains(QStringLiteral("space:manage"))},
                             {"tag_limits", limits},
                             {"permissions", items}});
}

// The frame carries only the space id, not the tags, so what changed has to be read with a new
// request. It goes to members with an account, including the one who made the change.
SpaceOutcome SpaceStore::tagsChanged(const Space &space, QJsonObject reply) const {
    return SpaceOutcome::ok(std::move(reply),
                            {SpacePush{memberIds(space), QStringLiteral("space.tags.updated"), {{"space_id", space.id}}}});
}

// One request covers five actions on a tag. Checks run in a fixed order: space, action,
// permission, then the fields or targets. Each is finished before the first write, so a refusal
// leaves the tags as they were.
SpaceOutcome SpaceStore::manageTag(const QString &caller, const QJsonObject &payload) {
    QString refusal;
    const Space *target = named(caller, payload, refusal);
    if (!target) return SpaceOutcome::refuse(refusal);
    Space &space = *find(target->id);
    const QString action = stringOr(payload, QLatin1StringView("action"));
    static const QStringList actions{"CREATE", "UPDATE", "DELETE", "ADD_MEMBER", "REMOVE_MEMBER"};
    // Action names are compared exactly, so "create" in lower case is refused.
    if (!actions.contains(action)) return SpaceOutcome::refuse(QStringLiteral("invalid action"));
    if (!canManageTags(space, caller)) return SpaceOutcome::refuse(QStringLiteral("permission denied"));

    const QJsonObject given = json::objectOr(payload, QLatin1StringView("tag"));
    const std::optional<QString> name = optString(given, QLatin1StringView("name"));
    const std::optional<QString> colour = optString(given, QLatin1StringView("color"));
    const std::optional<QString> icon = optString(given, QLatin1StringView("icon"));
    const std::optional<bool> mentionable = optBool(given, QLatin1StringView("is_mentionable"));
    // Presence is tested apart from the value, because an empty list is meaningful: it takes away
    // every permission the tag granted, while a missing one leaves them.
    std::optional<QStringList> permissions;
    if (given.contains(QLatin1StringView("permissions"))) permissions = json::stringList(given, QLatin1StringView("permissions"));

    // Returns the first error, or an empty string. `editing` is the tag being changed, left out of
    // the name comparison by address so it can keep its name or change only its case; null on
    // CREATE compares against every tag. Missing fields pass.
    auto checkFields = [&](const Tag *editing) -> QString {
        if (name) {
            const QString trimmed = name->trimmed();
            if (trimmed.isEmpty()) return QStringLiteral("tag name is required");
            if (trimmed.size() > kMaxTagNameLength) return QStringLiteral("tag name is too long");
            for (const Tag &tag : std::as_const(space.tags))
                if (&tag != editing && tag.name.compare(trimmed, Qt::CaseInsensitive) == 0)
                    return QStringLiteral("tag with this name already exists");
        }
        if (permissions) {
            if (permissions->size() > kMaxPermissionsPerTag) return QStringLiteral("too many permissions for tag");
            for (const QString &code : *permissions)
                if (!permissionCodes().contains(code)) return QStringLiteral("unknown permission: ") + code;
        }
        // An empty colour is let through and clears the tag's colour.
        if (colour && !colour->trimmed().isEmpty() && !isColour(colour->trimmed())) return QStringLiteral("invalid tag color");
        return {};
    };
    // Call it only after checkFields has passed, since it stores what it is given. Colours are
    // stored in upper case: "#3498db" becomes "#3498DB".
    auto apply = [&](Tag &tag) {
        if (name) tag.name = name->trimmed();
        if (permissions) tag.permissions = *permissions;
        if (mentionable) tag.mentionable = *mentionable;
        if (colour) tag.color = colour->trimmed().toUpper();
        if (icon) tag.icon = icon->trimmed();
    };

    if (action == QLatin1StringView("CREATE")) {
        // checkFields accepts a missing name, which is right for an update, so a new tag needs
        // this check of its own.
        if (!name) return SpaceOutcome::refuse(QStringLiteral("tag name is required"));
        // The two built-in tags count towards the limit too.
        if (space.tags.size() >= kMaxTagsPerSpace) return SpaceOutcome::refuse(QStringLiteral("tag limit exceeded"));
        if (QString error = checkFields(nullptr); !error.isEmpty()) return SpaceOutcome::refuse(error);
        Tag tag;
        tag.id = newId("tag");
        apply(tag);
        space.tags.append(tag);
        return tagsChanged(space, {{"tag", wire::tag(tag)}});
    }

    const QString tagId = stringOr(given, QLatin1StringView("id"));
    // Searches this space alone, so the id of another space's tag is refused. The iterator and the
    // reference taken from it stay good only while space.tags does not grow or shrink.
    const auto found = std::find_if(space.tags.begin(), space.tags.end(), [&](const Tag &tag) { return tag.id == tagId; });
    if (found == space.tags.end()) return SpaceOutcome::refuse(QStringLiteral("tag does not belong to the specified space"));
    Tag &tag = *found;

    if (action == QLatin1StringView("UPDATE")) {
        // Built-in tags follow the roles: their name and rights are not edited.
        if (tag.system && (name || permissions)) return SpaceOutcome::refuse(QStringLiteral("permission denied"));
        if (QString error = checkFields(&tag); !error.isEmpty()) return SpaceOutcome::refuse(error);
        apply(tag);
        return tagsChanged(space, {{"tag", wire::tag(tag)}});
    }
    if (action == QLatin1StringView("DELETE")) {
        if (tag.undeletable) return SpaceOutcome::refuse(QStringLiteral("permission denied"));
        // Removes the tag from its holders first, so no assignment points at a tag that is gone.
        // After the erase `tag` no longer refers to the deleted record, hence the empty reply.
        for (QStringList &ids : space.assignments) ids.removeAll(tagId);
        space.tags.erase(found);
        return tagsChanged(space, {});
    }

    // ADD_MEMBER / REMOVE_MEMBER
    if (tag.system) return SpaceOutcome::refuse(QStringLiteral("permission denied"));
    const QStringList targets = json::stringList(payload, QLatin1StringView("target_user_ids"));
    if (targets.isEmpty()) return SpaceOutcome::refuse(QStringLiteral("target_user_ids is required"));
    if (targets.size() > kMaxTargetsPerRequest) return SpaceOutcome::refuse(QStringLiteral("too many target users"));
    // The complete list is checked before anybody is changed: one outsider among ten targets
    // refuses the request for all ten.
    for (const QString &userId : targets)
        if (!memberOf(space, userId)) return SpaceOutcome::refuse(QStringLiteral("target user is not a member of this space"));
    for (const QString &userId : targets) {
        // Creates an entry if the member had none. A target listed twice does no harm, because
        // adding is skipped when the tag is held and removing again finds nothing.
        QStringList &ids = space.assignments[userId];
        if (action == QLatin1StringView("ADD_MEMBER") && !ids.contains(tagId)) ids.append(tagId);
        if (action == QLatin1StringView("REMOVE_MEMBER")) ids.removeAll(tagId);
        // Drops the entry with the last tag. It must stay the final step of the pass, as `ids`
        // refers to that entry.
        if (ids.isEmpty()) space.assignments.remove(userId);
    }
    return tagsChanged(space, {{"tag", wire::tag(tag)}});
}

// The caller only has to share the space. The permissions and can_manage_tags in the answer
// describe the user asked about, whereas in tags and assignments the flag describes the caller.
SpaceOutcome SpaceStore::userSpaceTags(const QString &caller, const QJsonObject &payload) const {
    const QString spaceId = stringOr(payload, QLatin1StringView("space_id"));
    const QString userId = stringOr(payload, QLatin1StringView("user_id"));
    if (spaceId.isEmpty()) return SpaceOutcome::refuse(QStringLiteral("invalid space_id"));
    if (userId.isEmpty()) return SpaceOutcome::refuse(QStringLiteral("invalid user_id"));
    const Space *space = visible(caller, spaceId);
    if (!space) return SpaceOutcome::refuse(QStringLiteral("space not found"));
    if (!memberOf(*space, userId)) return SpaceOutcome::refuse(QStringLiteral("user is not a member of this space"));
    QJsonArray tags;
    const QStringList ids = space->assignments.value(userId);
    // Walking the space's tags instead of the held ids gives creation order, whatever order they
    // were assigned in.
    for (const Tag &tag : space->tags)
        if (ids.contains(tag.id)) tags.append(wire::tag(tag));
    return SpaceOutcome::ok({{"user_id", userId},
                             {"tags", tags},
                             {"effective_permissions", QJsonArray::fromStringList(effectivePermissions(*space, userId))},
                             {"can_manage_tags", canManageTags(*space, userId)}});
}

// Includes seeded people without an account; connectableMemberIds leaves them out and is the one
// to use for pushes.
QStringList SpaceStore::memberIdsOf(const QString &spaceId) const {
    QStringList out;
    if (const Space *space = find(spaceId))
        for (const Member &member : space->members) out.append(member.userId);
    return out;
}

QStringList SpaceStore::connectableMemberIds(const QString &spaceId) const {
    const Space *space = find(spaceId);
    return space ? memberIds(*space) : QStringList();
}

// An empty list means an unknown space or a non-member, since a member holds at least the
// baseline.
QStringList SpaceStore::permissionsOf(const QString &spaceId, const QString &userId) const {
    const Space *space = find(spaceId);
    return space ? effectivePermissions(*space, userId) : QStringList();
}

bool SpaceStore::hasTag(const QString &spaceId, const QString &tagId) const {
    const Space *space = find(spaceId);
    if (!space) return false;
    return std::any_of(space->tags.cbegin(), space->tags.cend(), [&](const Tag &tag) { return tag.id == tagId; });
}

// Holders come in join order, seeded people included. An unknown space or tag gives an empty list.
QStringList SpaceStore::tagHolderIds(const QString &spaceId, const QString &tagId) const {
    QStringList out;
    const Space *space = find(spaceId);
    if (!space) return out;
    for (const Member &member : space->members)
        if (space->assignments.value(member.userId).contains(tagId)) out.append(member.userId);
    return out;
}

std::optional<QJsonObject> SpaceStore::memberJsonOf(const QString &spaceId, const QString &userId) const {
    const Space *space = find(spaceId);
    const Member *member = space ? memberOf(*space, userId) : nullptr;
    if (!member) return std::nullopt;
    return memberJson(*member);
}

// One entry for each space the caller belongs to, in creation order. A space without recorded
// counts still appears, with zeros from a default SpaceActivity.
SpaceOutcome SpaceStore::activitySummary(const QString &caller) const {
    QJsonArray out;
    for (const QString &id : m_order) {
        const Space &space = *find(id);
        if (!memberOf(space, caller)) continue;
        out.append(wire::spaceActivity(id, space.activity.value(caller)));
    }
    return SpaceOutcome::ok({{"spaces", out}});
}

} // namespace vintorra::devservice
