/*
 * Defines the row and the list model through which views read direct chats; the setters hand every
 * change to KeyedListModel, and the model adds the roles and the comparison between two states of
 * a row.
 */
#pragma once

#include "domain/entities/direct_chat.h"
#include "presentation/utils/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace vintorra {

struct DirectChatRow {
    DirectChat chat;
    bool selected = false;

    // When a pending chat is replaced by the created one its id changes, so the two count as
    // different rows.
    const QString &key() const { return chat.id; }
    // Covers the whole chat and the selection, so a change in either makes two rows unequal.
    bool operator==(const DirectChatRow &other) const = default;
};

// The direct chats of the current space (pending ones last) for the views, changed row by row.
class DirectChatListModel : public KeyedListModel<DirectChatRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by ConversationsProvider")
public:
    // Starting above Qt::UserRole keeps these values clear of Qt's built-in roles.
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        CompanionIdRole,
        AvatarUrlRole,
        IsDeletedRole,
        IsBotRole,
        IsPendingRole,
        UnreadCountRole,
        ReplyCountRole,
        ReactionCountRole,
        LastMessageTextRole,
        SelectedRole,
        BadgeRole,
    };
    Q_ENUM(Role)

    using KeyedListModel<DirectChatRow>::KeyedListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(QList<DirectChatRow> rows) { applyRows(std::move(rows)); }
    void putRow(DirectChatRow row) { upsertRow(std::move(row)); }
    // An id that is not in the list is ignored.
    void removeKey(const QString &id) {
        if (const qsizetype at = rowOf(id); at >= 0) removeRowsAt(at, 1);
    }

protected:
    QList<int> changedRoles(const DirectChatRow &before, const DirectChatRow &after) const override;
};

} // namespace vintorra
