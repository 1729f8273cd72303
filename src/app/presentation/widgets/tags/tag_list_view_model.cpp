/*
 * Turns the provider's tags into display rows and short status texts, and passes assignment
 * changes back to it. refresh() is the one place that builds rows: it runs at construction, on a
 * new member or search text, and on the provider's tag and permission signals. The status getters
 * are computed on demand from the provider and the row count, so they rely on changed() to be read
 * again. Assigning and unassigning don't touch the rows here; the list follows when the provider
 * signals.
 */
#include "presentation/widgets/tags/tag_list_view_model.h"

#include "core/di/service_locator.h"
#include "presentation/utils/registered.h"
#include "core/utils/task.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/utils/variant_rows_model.h"
#include "presentation/widgets/tags/tag_view_rules.h"

namespace vintorra {

namespace {


QVariantMap chip(const SpaceTag &tag) {
    // Built-in tags follow the roles and are not taken off by hand.
    return {{"id", tag.id}, {"name", tag.name}, {"color", tag.color}, {"icon", tag.icon}, {"isSystem", tag.isSystem}};
}

} // namespace

TagListViewModel::TagListViewModel(QObject *parent) : TagListViewModel(registeredOrNull<SpaceTagsProvider>(), parent) {}

TagListViewModel::TagListViewModel(SpaceTagsProvider *tags, QObject *parent)
    : QObject(parent), m_tags(tags),
      m_rows(std::make_unique<VariantRowsModel>(
          QList<QByteArray>{"tagId", "name", "tagColor", "tagIcon", "usersText", "permissionsText", "isProtected"})) {
    if (m_tags) {
        connect(m_tags, &SpaceTagsProvider::tagsChanged, this, &TagListViewModel::refresh);
        connect(m_tags, &SpaceTagsProvider::permissionsChanged, this, &TagListViewModel::refresh);
        // Goes straight to changed(): a status change affects the spinner and error texts, so the
        // rows aren't rebuilt and the revision stays the same.
        connect(m_tags, &SpaceTagsProvider::statusChanged, this, &TagListViewModel::changed);
    }
    // Picks up tags the provider already holds instead of waiting for its next signal.
    refresh();
}

TagListViewModel::~TagListViewModel() = default;

QAbstractItemModel *TagListViewModel::rows() const { return m_rows.get(); }

int TagListViewModel::count() const { return m_rows->count(); }

void TagListViewModel::setMemberUserId(const QString &userId) {
    if (m_memberUserId == userId) return;
    m_memberUserId = userId;
    refresh();
}

void TagListViewModel::setSearch(const QString &text) {
    if (m_search == text) return;
    m_search = text;
    refresh();
}

bool TagListViewModel::canManageTags() const { return m_tags && m_tags->canManageTags(); }

// Shown only while there are no rows, so a reload keeps the current list in view.
bool TagListViewModel::showSpinner() const { return m_tags && m_tags->isLoading() && count() == 0; }

QString TagListViewModel::errorText() const {
    // An error is held back while loading and while rows exist, so it never appears together with
    // the spinner.
    return m_tags && !m_tags->isLoading() && count() == 0 ? m_tags->errorText() : QString();
}

QString TagListViewModel::emptyText() const {
    return canManageTags() ? QStringLiteral("Создайте первый тег") : QStringLiteral("Теги не созданы");
}

QString TagListViewModel::limitLine() const {
    if (!m_tags) return {};
    // Uses the provider's full tag count, not count(), which the member filter and the search can
    // narrow.
    return tagviews::tagLimitLine(m_tags->tags().size(), m_tags->limits().maxTagsPerSpace, m_tags->canManageTags());
}

QString TagListViewModel::notFoundLine() const { return tagviews::notFoundLine(count(), m_search); }

QVariantList TagListViewModel::chipsFor(const QString &userId) const {
    QVariantList out;
    if (!m_tags) return out;
    // Chips keep the order tagsForUser() gives; nothing is sorted here.
    for (const SpaceTag &tag : m_tags->tagsForUser(userId)) out.append(chip(tag));
    return out;
}

namespace {

// The outcome stays in the tags holder (its error text), which the views read.
QCoro::Task<> changeAssignment(QPointer<SpaceTagsProvider> tags, QString tagId, QString userId, bool assign) {
    // The parameters are taken by value and this list is a named local, so all of them live in the
    // coroutine frame across the await, after assign() or unassign() has returned. Nothing here
    // refers to the view model.
    const QStringList users{userId};
    if (assign) co_await tags->assignTagToUsers(tagId, users);
    else co_await tags->unassignTagFromUsers(tagId, users);
}

} // namespace

void TagListViewModel::assign(const QString &tagId, const QString &userId) {
    if (m_tags) spawn(changeAssignment(m_tags, tagId, userId, true), "TagListViewModel.assign");
}

void TagListViewModel::unassign(const QString &tagId, const QString &userId) {
    if (m_tags) spawn(changeAssignment(m_tags, tagId, userId, false), "TagListViewModel.unassign");
}

void TagListViewModel::refresh() {
    QList<SpaceTag> tags = m_tags ? m_tags->tags() : QList<SpaceTag>();
    // The search text narrows the list only when a member is set; without one it has no effect on
    // the rows.
    tags = m_memberUserId.isEmpty() ? tagviews::sortedByName(tags)
                                    : tagviews::candidateTags(tags, m_tags->tagIdsForUser(m_memberUserId), m_search);
    QList<VariantRow> rows;
    for (const SpaceTag &tag : tags) {
        const int users = m_tags->usersCountForTag(tag.id);
        // The user count is written even when it is 0, while a tag without permissions gets an
        // empty text.
        rows.append({tag.id,
                     {{"tagId", tag.id},
                      {"name", tag.name},
                      {"tagColor", tag.color},
                      {"tagIcon", tag.icon},
                      {"usersText", QString::number(users) + QStringLiteral(" участн.")},
                      {"permissionsText",
                       tag.permissions.isEmpty() ? QString() : QString::number(tag.permissions.size()) + QStringLiteral(" прав")},
                      {"isProtected", tag.isProtected}}});
    }
    m_rows->setRows(std::move(rows));
    // Raised after the rows are replaced and before the signal, so a listener reads the new rows
    // and the new revision together.
    ++m_revision;
    Q_EMIT changed();
}

} // namespace vintorra
