/*
 * Presents conversation rows to Qt views: `data` turns a row into the value of one role, and
 * `roleNames` gives the names under which QML reads them. `changedRoles` compares two states of a
 * row and lists the roles whose values may differ. It mirrors `data`, so a role added or computed
 * differently in one has to be followed in the other. The badge goes through one helper in both,
 * which keeps them in step.
 */
#include "presentation/providers/conversations/conversation_list_model.h"

#include "presentation/utils/conversation_panel_rules.h"

namespace vintorra {

// Missing ids become empty strings, so QML gets a string in either case.
QVariantMap pinnedThreadToVariant(const ThreadInfo &t) {
    return {{"threadId", t.threadId},
            {"title", t.title},
            {"replyCount", t.replyCount},
            {"unreadCount", t.unreadCount},
            {"lastAuthorId", t.lastAuthorId.value_or(QString())},
            {"parentConversationId", t.parentConversationId.value_or(QString())}};
}

QVariantMap badgeToVariant(const conversationpanel::Badge &badge) {
    return {{"visible", badge.visible},
            {"colour", badge.colour},
            {"text", badge.text},
            {"tooltip", badge.tooltip},
            {"opacity", badge.opacity}};
}

namespace {

// Depends on the four counts and on whether the row is selected, so a change of selection alone
// can alter the badge.
conversationpanel::Badge badgeOf(const ConversationRow &row) {
    const Conversation &c = row.conversation;
    return conversationpanel::chatBadge({c.mentionCount, c.replyCount, c.reactionCount, c.unreadCount},
                                        {.selected = row.selected});
}

} // namespace

QVariant ConversationListModel::data(const QModelIndex &index, int role) const {
    const ConversationRow *row = rowAt(index);
    // An index without a row gives an invalid QVariant, as does an unknown role.
    if (!row) return {};
    const Conversation &c = row->conversation;
    switch (role) {
    case IdRole: return c.id;
    case Qt::DisplayRole:
    case NameRole: return c.name;
    case TypeRole: return conversationTypeName(c.type);
    case IsPublicRole: return c.isPublic;
    case UnreadCountRole: return c.unreadCount;
    case MentionCountRole: return c.mentionCount;
    case ReplyCountRole: return c.replyCount;
    case ReactionCountRole: return c.reactionCount;
    case AttentionCursorRole: return c.attentionCursorMsgIndex;
    case PinnedThreadsRole: {
        QVariantList out;
        for (const ThreadInfo &t : row->pinnedThreads) out.append(pinnedThreadToVariant(t));
        return out;
    }
    case UnreadThreadCountRole: return row->unreadThreadCount;
    case SelectedRole: return row->selected;
    // A conversation without a voice runtime reads as inactive with zero counts.
    case VoiceActiveRole: return c.voiceRuntime && c.voiceRuntime->active;
    case ParticipantsCountRole: return c.voiceRuntime ? c.voiceRuntime->participantsCount : 0;
    case ScreenSharesCountRole: return c.voiceRuntime ? c.voiceRuntime->screenSharesCount : 0;
    case VoicePreviewRole: {
        // Who is in a live channel, at most three by name; the rest only as a number.
        QVariantList out;
        // An inactive channel gives an empty list even if its runtime still holds a preview.
        if (!c.voiceRuntime || !c.voiceRuntime->active) return out;
        for (const VoiceRuntimePreview &p : c.voiceRuntime->preview.mid(0, 3))
            out.append(QVariantMap{{"userId", p.userId},
                                   {"displayName", p.displayName()},
                                   {"avatarUrl", p.avatarUrl.value_or(QString())},
                                   {"isGuest", p.userId.startsWith(QLatin1StringView("g_"))}});
        return out;
    }
    case VoiceMoreCountRole: {
        // Five participants give 2 and two give 0, since the difference is held at zero. Without
        // any preview the count is 0 too, so no number stands without names beside it.
        const bool listed = c.voiceRuntime && c.voiceRuntime->active && !c.voiceRuntime->preview.isEmpty();
        return listed ? std::max<qint64>(0, c.voiceRuntime->participantsCount - 3) : qint64(0);
    }
    case BadgeRole: return badgeToVariant(badgeOf(*row));
    default: return {};
    }
}

// QML delegates bind to these strings, so a renamed one fails at run time and not in the build.
// The map replaces Qt's default names, so `Qt::DisplayRole` has no name in QML.
QHash<int, QByteArray> ConversationListModel::roleNames() const {
    return {{IdRole, "conversationId"},       {NameRole, "name"},
            {TypeRole, "type"},               {IsPublicRole, "isPublic"},
            {UnreadCountRole, "unreadCount"}, {MentionCountRole, "mentionCount"},
            {ReplyCountRole, "replyCount"},   {ReactionCountRole, "reactionCount"},
            {AttentionCursorRole, "attentionCursor"}, {PinnedThreadsRole, "pinnedThreads"},
            {UnreadThreadCountRole, "unreadThreadCount"}, {SelectedRole, "selected"},
            {VoiceActiveRole, "voiceActive"},         {ParticipantsCountRole, "participantsCount"},
            {ScreenSharesCountRole, "screenSharesCount"}, {VoicePreviewRole, "voicePreview"},
            {VoiceMoreCountRole, "voiceMoreCount"},   {BadgeRole, "badge"}};
}

void ConversationListModel::removeKey(const QString &id) {
    // An unknown id gives a negative row and is ignored.
    const qsizetype at = rowOf(id);
    if (at >= 0) removeRowsAt(at, 1);
}

// A role left out here would keep its old value on screen, while one listed needlessly only costs
// a fresh read.
QList<int> ConversationListModel::changedRoles(const ConversationRow &before, const ConversationRow &after) const {
    const Conversation &a = before.conversation;
    const Conversation &b = after.conversation;
    QList<int> roles;
    // `data` serves both roles from the name, so they change together.
    if (a.name != b.name) roles << NameRole << Qt::DisplayRole;
    if (a.type != b.type) roles << TypeRole;
    if (a.isPublic != b.isPublic) roles << IsPublicRole;
    if (a.unreadCount != b.unreadCount) roles << UnreadCountRole;
    if (a.mentionCount != b.mentionCount) roles << MentionCountRole;
    if (a.replyCount != b.replyCount) roles << ReplyCountRole;
    if (a.reactionCount != b.reactionCount) roles << ReactionCountRole;
    if (a.attentionCursorMsgIndex != b.attentionCursorMsgIndex) roles << AttentionCursorRole;
    if (before.pinnedThreads != after.pinnedThreads) roles << PinnedThreadsRole;
    if (before.unreadThreadCount != after.unreadThreadCount) roles << UnreadThreadCountRole;
    if (before.selected != after.selected) roles << SelectedRole;
    // Stands in for a missing runtime, so going from none to a default one reports no change. It
    // must outlive the two references below, which may point to it.
    const VoiceRuntime idle;
    const VoiceRuntime &ra = a.voiceRuntime ? *a.voiceRuntime : idle;
    const VoiceRuntime &rb = b.voiceRuntime ? *b.voiceRuntime : idle;
    if (ra.active != rb.active) roles << VoiceActiveRole;
    if (ra.participantsCount != rb.participantsCount) roles << ParticipantsCountRole;
    if (ra.screenSharesCount != rb.screenSharesCount) roles << ScreenSharesCountRole;
    // `data` hides the preview of an inactive channel, so switching `active` changes this role
    // even with the same people in it.
    if (ra.preview != rb.preview || ra.active != rb.active) roles << VoicePreviewRole;
    // The number depends on whether a preview exists, not on who is in it. Going from 5 to 6
    // participants turns 2 into 3; going from 1 to 2 is reported as well, though the value stays
    // 0.
    if (ra.preview.isEmpty() != rb.preview.isEmpty() || ra.active != rb.active ||
        ra.participantsCount != rb.participantsCount)
        roles << VoiceMoreCountRole;
    // The finished badges are compared, not the counts, so a count that leaves the badge as it was
    // does not report this role.
    if (!(badgeOf(before) == badgeOf(after))) roles << BadgeRole;
    // A change no role shows (an index, the read mark) tells the views nothing.
    return roles;
}

} // namespace vintorra
