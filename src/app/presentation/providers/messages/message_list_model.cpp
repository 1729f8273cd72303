/*
 * Serves a message list to views as roles per row and applies changes to it, newest message in row
 * 0. Messages are wrapped by rowFor and handed to the shared row operations, which insert, replace
 * or exchange rows. For a replaced message, changedRoles compares the old and new content to name
 * the roles that differ. A new role therefore needs its value in data, its name in roleNames and,
 * if it can change in place, a comparison in changedRoles.
 */
#include "presentation/providers/messages/message_list_model.h"

#include <QVariantMap>

namespace vintorra {

namespace {

// The map keys are the names views read from each entry, so renaming one means changing the views
// too.
QVariantList reactionsOf(const Message &m) {
    QVariantList out;
    out.reserve(m.reactions.size());
    for (const ReactionSummary &r : m.reactions)
        out.append(QVariantMap{{"key", r.reactionKey}, {"value", r.reactionValue}, {"count", r.count}, {"byMe", r.reactedByMe}});
    return out;
}

QVariantList attachmentsOf(const Message &m) {
    QVariantList out;
    out.reserve(m.attachments.size());
    for (const FileAttachment &a : m.attachments)
        out.append(QVariantMap{{"fileId", a.fileId},
                               {"fileName", a.fileName},
                               {"mimeType", a.mimeType},
                               {"fileSize", a.fileSize},
                               {"status", fileAttachmentStatusName(a.status)}});
    return out;
}

// Compared position by position, so the same files in another order count as a change.
bool sameAttachments(const QList<FileAttachment> &a, const QList<FileAttachment> &b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!a.at(i).sameAs(b.at(i))) return false;
    return true;
}

// Mentions are equal by whom they name; the body shows their names as well.
bool sameMentionNames(const QList<MentionDetail> &a, const QList<MentionDetail> &b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a.at(i) == b.at(i)) || a.at(i).displayName != b.at(i).displayName) return false;
    return true;
}

// What a meme view needs; the identity is the file id once the service stored the item.
QVariantList memesOf(const Message &m) {
    QVariantList out;
    for (const MemeAttachment &a : m.memeAttachments)
        out.append(QVariantMap{{"identity", a.identity()},
                               {"type", memeContentTypeName(a.type)},
                               {"title", a.title},
                               {"originalUrl", a.originalUrl},
                               {"thumbnailUrl", a.thumbnailUrl},
                               {"width", a.width},
                               {"height", a.height},
                               {"mimeType", a.mimeType}});
    return out;
}

// An item whose identity changes counts as changed even when its addresses stay the same, because
// views receive the identity as well.
bool sameMemes(const QList<MemeAttachment> &a, const QList<MemeAttachment> &b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i).identity() != b.at(i).identity() || a.at(i).originalUrl != b.at(i).originalUrl ||
            a.at(i).thumbnailUrl != b.at(i).thumbnailUrl)
            return false;
    return true;
}

} // namespace

QVariant MessageListModel::data(const QModelIndex &index, int role) const {
    const MessageRow *row = rowAt(index);
    if (!row) return {};
    const Message &m = *row->message;
    switch (role) {
    case IdRole: return m.id;
    case ConversationIdRole: return m.conversationId;
    case MsgIndexRole: return m.msgIndex;
    case AuthorIdRole: return m.authorId;
    case AuthorNameRole: return m.authorDisplayName();
    case AuthorAvatarUrlRole: return m.authorAvatarUrl.value_or(QString());
    case TextRole: return m.text;
    case SentAtRole: return m.sentAt;
    // An unedited message gives an invalid QVariant, which QML sees as undefined.
    case EditedAtRole: return m.editedAt ? QVariant(*m.editedAt) : QVariant();
    // The status shown is a summary, not the plain status field, so changedRoles also compares the
    // recipient entries.
    case StatusRole: return messageStatusName(m.deliveryStatusSummary());
    case IsDeletedRole: return m.isDeleted;
    case IsSystemRole: return m.isSystem;
    case IsLocalRole: return m.isLocal();
    case ParentMessageIdRole: return m.parentMessageId.value_or(QString());
    // No thread reads as 0 replies and, below, an empty thread id; changedRoles uses the same
    // defaults.
    case ThreadReplyCountRole: return m.thread ? m.thread->replyCount : 0;
    case ThreadIdRole: return m.thread ? m.thread->threadId : QString();
    case ReactionsRole: return reactionsOf(m);
    case AttachmentsRole: return attachmentsOf(m);
    case MemeCountRole: return static_cast<int>(m.memeAttachments.size());
    case MemesRole: return memesOf(m);
    default: return {};
    }
}

// Views bind to these names, while C++ code uses the role numbers.
QHash<int, QByteArray> MessageListModel::roleNames() const {
    return {{IdRole, "messageId"},
            {ConversationIdRole, "conversationId"},
            {MsgIndexRole, "msgIndex"},
            {AuthorIdRole, "authorId"},
            {AuthorNameRole, "authorName"},
            {AuthorAvatarUrlRole, "authorAvatarUrl"},
            {TextRole, "text"},
            {SentAtRole, "sentAt"},
            {EditedAtRole, "editedAt"},
            {StatusRole, "status"},
            {IsDeletedRole, "isDeleted"},
            {IsSystemRole, "isSystem"},
            {IsLocalRole, "isLocal"},
            {ParentMessageIdRole, "parentMessageId"},
            {ThreadReplyCountRole, "threadReplyCount"},
            {ThreadIdRole, "threadId"},
            {ReactionsRole, "reactions"},
            {AttachmentsRole, "attachments"},
            {MemeCountRole, "memeCount"},
            {MemesRole, "memes"}};
}

QList<int> MessageListModel::changedRoles(const MessageRow &before, const MessageRow &after) const {
    const Message &a = *before.message;
    const Message &b = *after.message;
    QList<int> roles;
    // The body is built from the text and the names its mentions show.
    if (a.text != b.text || !sameMentionNames(a.mentionDetails, b.mentionDetails)) roles << TextRole;
    if (a.editedAt != b.editedAt) roles << EditedAtRole;
    // The has_value comparison comes first, so when the lists are dereferenced, both are known to
    // be set.
    if (a.status != b.status || a.deliveryStatuses.has_value() != b.deliveryStatuses.has_value() ||
        (a.deliveryStatuses && *a.deliveryStatuses != *b.deliveryStatuses) || a.deliveryStatusSummary() != b.deliveryStatusSummary())
        roles << StatusRole;
    if (a.isDeleted != b.isDeleted) roles << IsDeletedRole;
    if (a.authorName != b.authorName || a.authorFirstName != b.authorFirstName || a.authorLastName != b.authorLastName)
        roles << AuthorNameRole;
    if (a.authorAvatarUrl != b.authorAvatarUrl) roles << AuthorAvatarUrlRole;
    // A message that gains a thread with 0 replies keeps its count of 0, so only ThreadIdRole is
    // reported for it, not this role.
    if ((a.thread ? a.thread->replyCount : 0) != (b.thread ? b.thread->replyCount : 0)) roles << ThreadReplyCountRole;
    if ((a.thread ? a.thread->threadId : QString()) != (b.thread ? b.thread->threadId : QString())) roles << ThreadIdRole;
    if (a.reactions != b.reactions || a.reactionCount != b.reactionCount) roles << ReactionsRole;
    if (!sameAttachments(a.attachments, b.attachments)) roles << AttachmentsRole;
    // Separate from the content check below: swapping one meme for another leaves the count at 1
    // and reports MemesRole alone.
    if (a.memeAttachments.size() != b.memeAttachments.size()) roles << MemeCountRole;
    if (!sameMemes(a.memeAttachments, b.memeAttachments)) roles << MemesRole;
    if (a.msgIndex != b.msgIndex) roles << MsgIndexRole;
    // Empty: a change no role names (a thread's unread count, metadata); views re-read the whole row.
    return roles;
}

// Gives null when the id is not listed. The pointer belongs to the row, so callers should copy the
// message if they need it after the list changes.
const Message *MessageListModel::find(const QString &id) const {
    const qsizetype row = rowOf(id);
    return row < 0 ? nullptr : rows().at(row).message.get();
}

// Replaces the whole content, taking the order as given: the caller passes the newest message
// first.
void MessageListModel::resetTo(const QList<Message> &newestFirst) {
    QList<MessageRow> next;
    next.reserve(newestFirst.size());
    for (const Message &m : newestFirst) next.append(rowFor(m));
    applyRows(std::move(next));
}

// Places the message in row 0 without looking at msgIndex, so the caller must know that it is the
// newest; insertInOrder serves the other cases.
void MessageListModel::insertNewest(const Message &message) {
    QList<MessageRow> one;
    one.append(rowFor(message));
    insertRows(0, std::move(one));
}

void MessageListModel::insertNewest(QList<Message> &&newestFirst) {
    QList<MessageRow> batch;
    batch.reserve(newestFirst.size());
    // Each message is moved into its row to spare a copy of its content.
    for (Message &m : newestFirst) batch.append(rowFor(std::move(m)));
    // The caller's list now holds moved-from messages, so it is emptied rather than left with
    // them.
    newestFirst.clear();
    insertRows(0, std::move(batch));
}

void MessageListModel::insertInOrder(const Message &message) {
    // Skips the rows with a higher index. With rows 9, 7, 5 a new 6 goes to position 2, a new 7 to
    // position 1 ahead of the equal one, and a new 3 to the end. The result is right only while
    // the rows run from high to low.
    qsizetype position = 0;
    while (position < count() && at(position).msgIndex > message.msgIndex) ++position;
    QList<MessageRow> one;
    one.append(rowFor(message));
    insertRows(position, std::move(one));
}

// Adds a page below the last row. The page must itself be newest first and older than what is
// listed, as no order is checked here.
void MessageListModel::appendOlder(const QList<Message> &newestFirst) {
    QList<MessageRow> page;
    page.reserve(newestFirst.size());
    for (const Message &m : newestFirst) page.append(rowFor(m));
    insertRows(count(), std::move(page));
}

// The message keeps its row even if its msgIndex is different now; sortByIndex restores the order
// afterwards.
bool MessageListModel::replace(const Message &message) {
    const qsizetype row = rowOf(message.id);
    if (row < 0) return false;
    replaceAt(row, message);
    return true;
}

// Skips the lookup by id, so the row must be a valid position in the present list.
void MessageListModel::replaceAt(qsizetype row, const Message &message) { replaceRow(row, rowFor(message)); }

// False tells the caller that no such message was listed and nothing changed.
bool MessageListModel::remove(const QString &id) {
    const qsizetype row = rowOf(id);
    if (row < 0) return false;
    removeRowsAt(row, 1);
    return true;
}

void MessageListModel::sortByIndex() {
    QList<MessageRow> sorted = rows();
    // A stable sort keeps messages with equal indexes in their present order: rows 5a, 7, 5b
    // become 7, 5a, 5b, so ties do not swap places from one sort to the next.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const MessageRow &a, const MessageRow &b) { return a.message->msgIndex > b.message->msgIndex; });
    // The sorted copy is applied in one step, the same way resetTo puts in new content.
    applyRows(std::move(sorted));
}

} // namespace vintorra
