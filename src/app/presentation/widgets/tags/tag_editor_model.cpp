/*
 * Keeps a draft of one tag beside a snapshot of its starting values and writes the draft back
 * through the tags provider. open() fills both, the setters change the draft, and comparing the
 * two drives hasUnsavedChanges() and the member batch in runSave(). Changes end in notify(), which
 * rebuilds both row models before emitting changed(). An empty m_tag means a new tag: no member
 * rows, and create instead of update. Saving and deleting are coroutines that the model may not
 * outlive, so they check weak pointers after awaiting.
 */
#include "presentation/widgets/tags/tag_editor_model.h"

#include "core/di/service_locator.h"
#include "presentation/utils/registered.h"
#include "core/utils/task.h"
#include "presentation/providers/space_members_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/utils/variant_rows_model.h"
#include "presentation/widgets/tags/tag_view_rules.h"

#include <QSet>

#include <algorithm>

namespace vintorra {

namespace {


// Ignores order and duplicates, because switching a code off and on again moves it to the end: [a,
// b] and [b, a] count as unchanged.
bool sameSet(const QStringList &a, const QStringList &b) {
    return QSet<QString>(a.cbegin(), a.cend()) == QSet<QString>(b.cbegin(), b.cend());
}

// Keeps the order of the first list: [a, b, c] minus [b, d] gives [a, c].
QStringList minus(const QStringList &from, const QStringList &taken) {
    QStringList out;
    for (const QString &id : from)
        if (!taken.contains(id)) out.append(id);
    return out;
}

} // namespace

QList<QByteArray> permissionRowRoles() { return {"isGroup", "code", "title", "description", "on"}; }

// Serves both the editor (readOnly false) and the member sheet (readOnly true). Headings and items
// fill the same set of roles from permissionRowRoles(), so a role added there needs a value in
// both kinds of row.
void fillPermissionRows(VariantRowsModel &model, const QList<SpacePermissionItem> &items, const QStringList &selected,
                        bool readOnly) {
    QList<VariantRow> rows;
    for (const tagviews::PermissionGroup &group : tagviews::groupPermissions(items)) {
        // The prefix sets a heading's key apart from the item keys, which are bare codes: group
        // "chat" gets the key "group:chat" and the title "CHAT".
        rows.append({QStringLiteral("group:") + group.name,
                     {{"isGroup", true}, {"code", QString()}, {"title", group.name.toUpper()}, {"description", QString()}, {"on", false}}});
        for (const SpacePermissionItem &item : group.items)
            rows.append({item.code,
                         {{"isGroup", false},
                          {"code", item.code},
                          {"title", item.label},
                          {"description", item.description},
                          {"on", tagviews::permissionOn(item, selected, readOnly)}}});
    }
    model.setRows(std::move(rows));
}

TagEditorModel::TagEditorModel(QObject *parent)
    : TagEditorModel(Dependencies{registeredOrNull<SpaceTagsProvider>(), registeredOrNull<SpaceMembersProvider>()}, parent) {}

TagEditorModel::TagEditorModel(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(dependencies),
      m_permissionRows(std::make_unique<VariantRowsModel>(permissionRowRoles())),
      m_memberRows(std::make_unique<VariantRowsModel>(
          QList<QByteArray>{"userId", "displayName", "username", "avatarUrl", "checked"})) {
    // Starts in the new-tag state, so the row models and the snapshot are set up even before a
    // page calls open().
    open(QString());
}

TagEditorModel::~TagEditorModel() = default;

void TagEditorModel::open(const QString &tagId) {
    m_tag.reset();
    if (!tagId.isEmpty() && m_deps.tags) {
        const auto it = m_deps.tags->tagsById().constFind(tagId);
        // Stores a copy, so later changes in the provider don't alter the tag being edited. An
        // unknown id leaves m_tag empty and the editor behaves as for a new tag.
        if (it != m_deps.tags->tagsById().cend()) m_tag = *it;
    }
    m_name = m_tag ? m_tag->name : QString();
    m_color = m_tag ? m_tag->color : QString();
    m_icon = m_tag ? m_tag->icon : QString();
    m_isMentionable = m_tag ? m_tag->isMentionable : true;
    m_permissions = m_tag ? m_tag->permissions : QStringList();
    m_memberIds = m_tag && m_deps.tags ? m_deps.tags->userIdsForTag(m_tag->id) : QStringList();
    // Trimmed because hasUnsavedChanges() compares the trimmed name; otherwise a tag stored as
    // "Mod " would look edited as soon as it is opened.
    m_initialName = m_name.trimmed();
    m_initialColor = m_color;
    m_initialIcon = m_icon;
    m_initialMentionable = m_isMentionable;
    m_initialPermissions = m_permissions;
    m_initialMemberIds = m_memberIds;
    m_error.clear();
    m_saving = false;
    notify();
}

QString TagEditorModel::title() const { return m_tag ? m_tag->name : QStringLiteral("Новый тег"); }

QStringList TagEditorModel::paletteEntries() const { return tagviews::paletteEntries(m_color); }

bool TagEditorModel::hasUnsavedChanges() const {
    // Members count only for an existing tag, as setMember() refuses changes without one.
    return m_name.trimmed() != m_initialName || m_color != m_initialColor || m_icon != m_initialIcon ||
           m_isMentionable != m_initialMentionable || !sameSet(m_permissions, m_initialPermissions) ||
           (m_tag && !sameSet(m_memberIds, m_initialMemberIds));
}

// An empty catalog counts as not loaded, the same as a missing provider.
bool TagEditorModel::catalogLoaded() const { return m_deps.tags && !m_deps.tags->permissionItems().isEmpty(); }

QAbstractItemModel *TagEditorModel::permissionsModel() const { return m_permissionRows.get(); }

QAbstractItemModel *TagEditorModel::membersModel() const { return m_memberRows.get(); }

int TagEditorModel::memberCount() const { return m_memberRows->count(); }

QString TagEditorModel::assignedText() const { return QString::number(m_memberIds.size()) + QStringLiteral(" назначено"); }

QString TagEditorModel::deleteQuestion() const {
    if (!m_tag) return {};
    return tagviews::deleteTagQuestion(m_tag->name, m_deps.tags ? m_deps.tags->usersCountForTag(m_tag->id) : 0);
}

void TagEditorModel::setAssignToUserId(const QString &userId) {
    if (m_assignTo == userId) return;
    m_assignTo = userId;
    notify();
}

void TagEditorModel::setName(const QString &name) {
    if (m_name == name) return;
    m_name = name;
    notify();
}

// No early return on an equal value, unlike setName(): a repeated tap has to get through to clear
// the colour.
void TagEditorModel::chooseColor(const QString &color) {
    m_color = tagviews::colorAfterTap(m_color, color);
    notify();
}

void TagEditorModel::chooseIcon(const QString &key) {
    m_icon = key;
    notify();
}

void TagEditorModel::setMentionable(bool on) {
    if (m_isMentionable == on) return;
    m_isMentionable = on;
    notify();
}

void TagEditorModel::setPermission(const QString &code, bool on) {
    m_permissions = tagviews::toggledPermissions(m_permissions, code, on);
    notify();
}

void TagEditorModel::setMember(const QString &userId, bool on) {
    if (m_saving || !m_tag) return;
    // Removing first keeps the id in the list at most once, however often it is switched on.
    m_memberIds.removeAll(userId);
    if (on) m_memberIds.append(userId);
    notify();
}

void TagEditorModel::resetChanges() {
    m_name = m_initialName;
    m_color = m_initialColor;
    m_icon = m_initialIcon;
    m_isMentionable = m_initialMentionable;
    m_permissions = m_initialPermissions;
    m_memberIds = m_initialMemberIds;
    m_error.clear();
    notify();
}

void TagEditorModel::notify() {
    // Rows come first because memberCount() reads m_memberRows, and a listener of changed() must
    // find the new count there.
    refreshRows();
    Q_EMIT changed();
}

void TagEditorModel::refreshRows() {
    fillPermissionRows(*m_permissionRows, m_deps.tags ? m_deps.tags->permissionItems() : QList<SpacePermissionItem>(),
                       m_permissions, false);
    QList<VariantRow> rows;
    if (m_tag && m_deps.members) {
        QList<SpaceMember> members = m_deps.members->members();
        // Sorts a local copy. Being stable, it leaves members whose names differ only in case in
        // the provider's order.
        std::stable_sort(members.begin(), members.end(), [](const SpaceMember &a, const SpaceMember &b) {
            return a.displayName().toLower() < b.displayName().toLower();
        });
        for (const SpaceMember &m : members)
            rows.append({m.userId,
                         {{"userId", m.userId},
                          {"displayName", m.displayName()},
                          {"username", QStringLiteral("@") + m.username},
                          {"avatarUrl", m.avatarUrl},
                          {"checked", m_memberIds.contains(m.userId)}}});
    }
    m_memberRows->setRows(std::move(rows));
}

void TagEditorModel::save() { spawn(runSave(), "TagEditorModel.save"); }

QCoro::Task<> TagEditorModel::runSave() {
    // A second save while one is pending stops here, since m_saving is set before the first await.
    if (m_saving || !m_deps.tags) co_return;
    const QString name = m_name.trimmed();
    if (name.isEmpty()) {
        m_error = QStringLiteral("Введите название тега");
        notify();
        co_return;
    }
    // The model or the provider can be destroyed while a request is pending. Locals survive in the
    // coroutine frame but members do not, so self must be checked after an await before any member
    // is touched.
    QPointer<TagEditorModel> self(this);
    QPointer<SpaceTagsProvider> tags(m_deps.tags);
    m_saving = true;
    m_error.clear();
    notify();

    // Copied before the first await, because setters such as setPermission() still change the
    // draft while the request runs. The member batch must come from the values held when saving
    // began.
    const std::optional<SpaceTag> editing = m_tag;
    const QStringList permissions = m_permissions;
    const QStringList members = m_memberIds;
    const QStringList initialMembers = m_initialMemberIds;
    bool ok = false;
    if (!editing) {
        ok = co_await tags->createTag(m_color, m_icon, m_isMentionable, name, permissions);
    } else {
        ok = co_await tags->updateTag(m_color, m_icon, m_isMentionable, name, permissions, editing->id);
        if (ok && self && tags && !sameSet(members, initialMembers)) {
            // Sends only the difference: with u1 and u2 at the start and u2 and u3 now, u3 is
            // added and u1 removed. An empty side gets no request.
            QList<SpaceTagManageRequest> batch;
            const QStringList added = minus(members, initialMembers);
            const QStringList removed = minus(initialMembers, members);
            if (!added.isEmpty()) batch.append({SpaceTagAction::addMember, editing->id, {}, {}, {}, {}, {}, added});
            if (!removed.isEmpty()) batch.append({SpaceTagAction::removeMember, editing->id, {}, {}, {}, {}, {}, removed});
            // The batch result replaces the update's, so a failed batch is reported as a failed
            // save although the update itself went through.
            ok = co_await tags->batchMutate(batch);
        }
    }
    if (!self || !tags) co_return;
    if (!ok) {
        // Lets the user try again; the draft and the snapshot stay as they were.
        m_saving = false;
        m_error = tags->errorText().isEmpty() ? QStringLiteral("Не удалось сохранить тег") : tags->errorText();
        notify();
        co_return;
    }
    QString savedId;
    for (const SpaceTag &tag : tags->tags()) {
        // createTag() reports only success, so a new tag is looked up by its trimmed name and an
        // edited one by id. Without a match savedId stays empty, the assignment is skipped and
        // saved() carries the empty id.
        if (editing ? tag.id == editing->id : tag.name == name) {
            savedId = tag.id;
            break;
        }
    }
    if (!editing && !savedId.isEmpty() && !m_assignTo.isEmpty()) {
        const QStringList users{m_assignTo};
        co_await tags->assignTagToUsers(savedId, users);
        // The provider isn't used after this point, so only the model is checked. m_saving stays
        // set after a successful save until open() clears it.
        if (!self) co_return;
    }
    Q_EMIT saved(savedId);
}

void TagEditorModel::deleteTag() { spawn(runDelete(), "TagEditorModel.deleteTag"); }

QCoro::Task<> TagEditorModel::runDelete() {
    if (!m_tag || !m_deps.tags || m_saving) co_return;
    QPointer<TagEditorModel> self(this);
    QPointer<SpaceTagsProvider> tags(m_deps.tags);
    const bool ok = co_await tags->deleteTag(m_tag->id);
    if (!self || !tags) co_return;
    if (ok) {
        Q_EMIT deleted();
        co_return;
    }
    // A failed deletion is reported by signal alone; m_error is left for saving.
    Q_EMIT deleteFailed(tags->errorText().isEmpty() ? QStringLiteral("Не удалось удалить тег") : tags->errorText());
}

} // namespace vintorra
