/*
 * Translates direct chat rows into role values for the views and works out which roles differ
 * between two states of a row. Reading and comparing share the helpers for the badge and the
 * message text, so the comparison looks at the same values the views are given.
 */
#include "presentation/providers/conversations/direct_chat_list_model.h"

#include "presentation/providers/conversations/conversation_list_model.h"
#include "presentation/utils/conversation_panel_rules.h"

#include <QJsonValue>

namespace vintorra {

namespace {

// The badge depends on the selection as well as on the counts, so selecting a row can change it
// while the counts stay the same.
conversationpanel::Badge badgeOf(const DirectChatRow &row) {
    const DirectChat &c = row.chat;
    return conversationpanel::directBadge({0, c.replyCount, c.reactionCount, c.unreadCount}, {.selected = row.selected});
}

// Gives an empty string when there is no last message, or when its text is missing or not a
// string.
QString lastMessageText(const DirectChat &chat) {
    return chat.lastMessage ? chat.lastMessage->value(QLatin1String("text")).toString() : QString();
}

} // namespace

QVariant DirectChatListModel::data(const QModelIndex &index, int role) const {
    const DirectChatRow *row = rowAt(index);
    // An index without a row gets an invalid QVariant, the same answer as an unknown role.
    if (!row) return {};
    const DirectChat &chat = row->chat;
    switch (role) {
    case IdRole: return chat.id;
    case Qt::DisplayRole:
    case NameRole: return chat.companion.displayName();
    case CompanionIdRole: return chat.companion.id;
    case AvatarUrlRole: return chat.companion.avatarUrl.value_or(QString());
    case IsDeletedRole: return chat.companion.isDeleted;
    case IsBotRole: return chat.companion.isBot();
    case IsPendingRole: return chat.isPending();
    case UnreadCountRole: return chat.unreadCount;
    case ReplyCountRole: return chat.replyCount;
    case ReactionCountRole: return chat.reactionCount;
    case LastMessageTextRole: return lastMessageText(chat);
    case SelectedRole: return row->selected;
    case BadgeRole: return badgeToVariant(badgeOf(*row));
    default: return {};
    }
}

// Views bind to these names, so renaming one breaks its bindings. Qt::DisplayRole has no name
// here; QML reads the same value as "name".
QHash<int, QByteArray> DirectChatListModel::roleNames() const {
    return {{IdRole, "conversationId"},   {NameRole, "name"},         {CompanionIdRole, "companionId"},
            {AvatarUrlRole, "avatarUrl"}, {IsDeletedRole, "isDeleted"}, {IsBotRole, "isBot"},
            {IsPendingRole, "isPending"}, {UnreadCountRole, "unreadCount"}, {ReplyCountRole, "replyCount"},
            {ReactionCountRole, "reactionCount"}, {LastMessageTextRole, "lastMessageText"}, {SelectedRole, "selected"},
            {BadgeRole, "badge"}};
}

// A role left out here is not reported when its value changes, so a new role needs an entry here
// as well as in data() and roleNames(). The id is not compared because it is the key of the row.
QList<int> DirectChatListModel::changedRoles(const DirectChatRow &before, const DirectChatRow &after) const {
    const DirectChat &a = before.chat;
    const DirectChat &b = after.chat;
    QList<int> roles;
    // Compares the name as displayed, and reports both roles because data() answers them with the
    // same value.
    if (a.companion.displayName() != b.companion.displayName()) roles << NameRole << Qt::DisplayRole;
    if (a.companion.id != b.companion.id) roles << CompanionIdRole;
    if (a.companion.avatarUrl != b.companion.avatarUrl) roles << AvatarUrlRole;
    if (a.companion.isDeleted != b.companion.isDeleted) roles << IsDeletedRole;
    if (a.companion.isBot() != b.companion.isBot()) roles << IsBotRole;
    if (a.unreadCount != b.unreadCount) roles << UnreadCountRole;
    if (a.replyCount != b.replyCount) roles << ReplyCountRole;
    if (a.reactionCount != b.reactionCount) roles << ReactionCountRole;
    if (lastMessageText(a) != lastMessageText(b)) roles << LastMessageTextRole;
    if (before.selected != after.selected) roles << SelectedRole;
    // Compares finished badges, not counts: if unread goes from 3 to 4, the count role is
    // reported, but the badge role only if the resulting badge differs.
    if (!(badgeOf(before) == badgeOf(after))) roles << BadgeRole;
    return roles;
}

} // namespace vintorra
