#pragma once

#include "domain/entities/conversation.h"
#include "domain/entities/thread_info.h"
#include "presentation/utils/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace vintorra {

// One chat, channel or voice channel of the list, with what the list shows beside it: its pinned
// threads, how many of its threads have unread replies, and whether it is selected.
struct ConversationRow {
    Conversation conversation;
    QList<ThreadInfo> pinnedThreads;
    int unreadThreadCount = 0;
    bool selected = false;

    const QString &key() const { return conversation.id; }
    bool operator==(const ConversationRow &other) const {
        // A row does not show the creation time, and a record without one reads as "now" on every
        // load: compared, it would re-tell every such row at each reload.
        Conversation shown = conversation;
        shown.createdAt = other.conversation.createdAt;
        return shown.isSameSnapshot(other.conversation) && pinnedThreads == other.pinnedThreads &&
               unreadThreadCount == other.unreadThreadCount && selected == other.selected;
    }
};

// The chats and channels (or the voice channels) of the current space for the views. The holder
// changes it row by row: a counter, a name, a pin or the selection touches one row and names the
// roles that changed; a new list is diffed.
class ConversationListModel : public KeyedListModel<ConversationRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by ConversationsProvider")
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        TypeRole,
        IsPublicRole,
        UnreadCountRole,
        MentionCountRole,
        ReplyCountRole,
        ReactionCountRole,
        AttentionCursorRole,
        PinnedThreadsRole,
        UnreadThreadCountRole,
        SelectedRole,
        // A voice channel's live state (idle without one).
        VoiceActiveRole,
        ParticipantsCountRole,
        ScreenSharesCountRole,
        VoicePreviewRole,
        VoiceMoreCountRole,
        // The combined badge the row shows (visible, colour, text, tooltip, opacity).
        BadgeRole,
    };
    Q_ENUM(Role)

    using KeyedListModel<ConversationRow>::KeyedListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The holder's side.
    void setRows(QList<ConversationRow> rows) { applyRows(std::move(rows)); }
    // The row with this key takes the new value; an unknown key is appended.
    void putRow(ConversationRow row) { upsertRow(std::move(row)); }
    void removeKey(const QString &id);

protected:
    QList<int> changedRoles(const ConversationRow &before, const ConversationRow &after) const override;
};

namespace conversationpanel {
struct Badge;
}
// A row's badge as the views read it from the BadgeRole map.
QVariantMap badgeToVariant(const conversationpanel::Badge &badge);

// A pinned thread as the views read it from the PinnedThreadsRole list.
QVariantMap pinnedThreadToVariant(const ThreadInfo &thread);

} // namespace vintorra
