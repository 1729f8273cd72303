/*
 * Keeps the picked user and tag ids as ordered lists, apart from the hashes of known members and
 * tags, so a pick can stand before its details are known. Toggling and removing edit the id lists
 * alone, while the caption and chips are worked out from both on each call. The signed-in id, when
 * there is one, sits first in the user list and the editing methods leave it there.
 */
#include "presentation/widgets/conversations/access_selection.h"

#include <QVariantMap>

namespace vintorra {

AccessSelection::AccessSelection(std::optional<QString> myId) : m_myId(std::move(myId)) {
    // An empty id counts as none, so a set m_myId means exactly one entry of m_userIds is the
    // signed-in user.
    if (m_myId && !m_myId->isEmpty()) m_userIds.append(*m_myId);
    else m_myId.reset();
}

void AccessSelection::toggleUser(const QString &id) {
    if (id.isEmpty() || id == m_myId) return;
    // removeOne tells whether the id was there, so one call both tests and unpicks. An id picked
    // again goes to the end, and its chip with it.
    if (!m_userIds.removeOne(id)) m_userIds.append(id);
}

void AccessSelection::toggleTag(const QString &id) {
    if (id.isEmpty()) return;
    if (!m_tagIds.removeOne(id)) m_tagIds.append(id);
}

void AccessSelection::removeUser(const QString &id) {
    if (id == m_myId) return;
    m_userIds.removeAll(id);
}

void AccessSelection::removeTag(const QString &id) { m_tagIds.removeAll(id); }

bool AccessSelection::hasSelectionBesidesMe() const {
    // With my id set, one picked user gives 1 > 1, false, and a second gives 2 > 1, true. Without
    // it a single person is enough.
    const qsizetype mine = m_myId ? 1 : 0;
    return m_userIds.size() > mine || !m_tagIds.isEmpty();
}

QString AccessSelection::caption() const {
    bool anyKnown = false;
    for (const QString &id : m_userIds) anyKnown = anyKnown || m_knownMembers.contains(id);
    for (const QString &id : m_tagIds) anyKnown = anyKnown || m_knownTags.contains(id);
    if (!anyKnown) return {};
    // Three picks with one still unknown read as 3 here, though chips() makes only two.
    return QStringLiteral("Выбрано (%1):").arg(m_userIds.size() + m_tagIds.size());
}

QVariantList AccessSelection::chips() const {
    QVariantList out;
    if (caption().isEmpty()) return out;
    if (m_myId && m_knownMembers.contains(*m_myId)) {
        const SpaceMember &me = m_knownMembers[*m_myId];
        // Labelled "Вы" but drawn with my own picture, or my initials when I have none.
        out.append(QVariantMap{{"kind", "me"}, {"id", me.userId}, {"label", QStringLiteral("Вы")}, {"name", me.displayName()},
                               {"avatarUrl", me.avatarUrl}, {"colour", QString()}, {"removable", false}});
    }
    for (const QString &id : m_userIds) {
        if (id == m_myId || !m_knownMembers.contains(id)) continue;
        const SpaceMember &member = m_knownMembers[id];
        out.append(QVariantMap{{"kind", "member"}, {"id", id}, {"label", userLabel(id)}, {"name", userLabel(id)},
                               {"avatarUrl", member.avatarUrl}, {"colour", QString()}, {"removable", true}});
    }
    for (const QString &id : m_tagIds) {
        if (!m_knownTags.contains(id)) continue;
        const SpaceTag &tag = m_knownTags[id];
        out.append(QVariantMap{{"kind", "tag"}, {"id", id}, {"label", tag.name}, {"name", tag.name}, {"avatarUrl", QString()},
                               {"colour", tag.color}, {"removable", true}});
    }
    return out;
}

QString AccessSelection::userLabel(const QString &userId) const {
    const auto it = m_knownMembers.constFind(userId);
    return it == m_knownMembers.constEnd() ? userId : it->displayName();
}

QString AccessSelection::tagLabel(const QString &tagId) const {
    const auto it = m_knownTags.constFind(tagId);
    return it == m_knownTags.constEnd() ? tagId : it->name;
}

} // namespace vintorra
