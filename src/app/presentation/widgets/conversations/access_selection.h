#pragma once

#include "domain/entities/space_member.h"
#include "domain/entities/space_tag.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace vintorra {

// The people and tags picked on the members-and-tags step and on the access screen, with every
// member and tag the pickers have listed so far (a pick stays named after a new search hides it).
// The signed-in user, when given, is picked from the start and can be neither toggled nor removed.
class AccessSelection {
public:
    explicit AccessSelection(std::optional<QString> myId = std::nullopt);

    const QStringList &userIds() const { return m_userIds; }
    const QStringList &tagIds() const { return m_tagIds; }
    const std::optional<QString> &myId() const { return m_myId; }
    bool isUserSelected(const QString &id) const { return m_userIds.contains(id); }
    bool isTagSelected(const QString &id) const { return m_tagIds.contains(id); }

    // Picks or unpicks; the signed-in user's id is left alone.
    void toggleUser(const QString &id);
    void toggleTag(const QString &id);
    void removeUser(const QString &id);
    void removeTag(const QString &id);

    void noteMember(const SpaceMember &member) { m_knownMembers.insert(member.userId, member); }
    void noteTag(const SpaceTag &tag) { m_knownTags.insert(tag.id, tag); }

    // Enough to create a private conversation: someone besides the signed-in user, or a tag.
    bool hasSelectionBesidesMe() const;
    // Anything to grant (the access screen has no signed-in user of its own).
    bool isEmpty() const { return m_userIds.isEmpty() && m_tagIds.isEmpty(); }

    // "Выбрано (N):" counting every picked id (known or not, the signed-in user too); empty while
    // none of the picks is known yet, when the chips are not shown at all.
    QString caption() const;
    // The chips in order: the signed-in user ("Вы", not removable), the known people, the known
    // tags. Each: kind ("me", "member", "tag"), id, label, name (whose initials an avatar without a
    // picture shows: mine, not the label's), avatarUrl, colour, removable.
    QVariantList chips() const;

    // How a person is named in chips and failure lines: the display name, else first and last name,
    // else the username; the bare id for someone the pickers never listed.
    QString userLabel(const QString &userId) const;
    QString tagLabel(const QString &tagId) const;

private:
    std::optional<QString> m_myId;
    QStringList m_userIds;
    QStringList m_tagIds;
    QHash<QString, SpaceMember> m_knownMembers;
    QHash<QString, SpaceTag> m_knownTags;
};

} // namespace vintorra
