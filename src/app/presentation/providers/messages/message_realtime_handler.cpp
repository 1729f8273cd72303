/*
 * Turns decoded service events and local upload results into changes of one message list. Most
 * handlers follow one path: check that the event concerns the bound conversation, find the
 * message, build a changed copy, replace the record and notify. Replacing a record frees the old
 * one, so pointers and references into the list must not be used afterwards. New messages may
 * instead be gathered by the provider and listed later in one batch. Two pieces of state last
 * between events: upload confirmations that found no message, and how far each reader's reads were
 * applied.
 */
#include "presentation/providers/messages/message_realtime_handler.h"

#include "core/utils/task.h"
#include "domain/entities/deleted_message.h"
#include "domain/events/conversation_events.h"
#include "domain/events/integration_events.h"
#include "presentation/providers/messages/message_delivery_helper.h"
#include "presentation/providers/messages/messages_provider.h"

#include <QDebug>

namespace vintorra {

namespace {

// With onlyUploading set, an attachment that already reached ready or failed keeps its status;
// without it, each attachment with this file id takes the new one.
Message withFileStatus(const Message &m, const QString &fileId, FileAttachmentStatus status, bool onlyUploading,
                       std::optional<qint64> width = std::nullopt, std::optional<qint64> height = std::nullopt) {
    QList<FileAttachment> files = m.attachments;
    for (FileAttachment &a : files)
        if (a.fileId == fileId && (!onlyUploading || a.status == FileAttachmentStatus::uploading))
            a = a.copyWith(status, width, height);
    Message::Changes c;
    c.attachments = files;
    return m.copyWith(c);
}

bool hasUploading(const Message &m, const QString &fileId) {
    for (const FileAttachment &a : m.attachments)
        if (a.fileId == fileId && a.status == FileAttachmentStatus::uploading) return true;
    return false;
}

} // namespace

bool MessageRealtimeHandler::isBound(const QString &conversationId) const {
    // An empty id never counts as bound, so an event without a conversation is ignored.
    return !conversationId.isEmpty() && m_provider.isBoundTo(conversationId);
}

void MessageRealtimeHandler::handleMessageNew(const Message &incoming) {
    MessagesProvider &p = m_provider;
    // Ids only: message bodies stay out of the log.
    qDebug().noquote() << QStringLiteral("WebSocket: New message %1 in %2").arg(incoming.id, incoming.conversationId);
    if (!isBound(incoming.conversationId)) return;
    if (incoming.parentMessageId) {
        p.flushArrivals();  // the parent may be among them
        if (const Message *parent = p.getMessageById(*incoming.parentMessageId)) {
            // Read before the replacement below frees the record `parent` points at.
            const bool threaded = parent->thread.has_value();
            const bool system = parent->isSystem;
            if (threaded) {
                Message::Changes c;
                // The list counts the reply itself: a thread with 4 replies shows 5 and names this
                // author as the last one, with no need to wait for a thread update.
                c.thread = parent->thread->copyWith(std::nullopt, parent->thread->replyCount + 1, std::nullopt, std::nullopt,
                                                    incoming.authorId);
                p.replaceMessage(parent->copyWith(c));
            }
            // Only replies to a loaded parent that has a thread or is a system message stop here.
            // A reply whose parent is not loaded, or is a plain message without a thread, goes on
            // and is listed like other messages.
            if (threaded || system) {
                p.notifyStateChanged();
                return;  // a thread reply is shown in its thread, not here
            }
        }
    }
    // The same message can be delivered twice. Gathered arrivals are not in the list yet, so they
    // are checked as well.
    if (p.getMessageById(incoming.id) || p.isArriving(incoming.id)) return;
    Message enriched = p.internalEnrichMessageAuthorFromMemberCache(incoming);
    // gatherArrival moves the message only when it accepts it, so `enriched` is still whole below
    // after a false. That happens, among others, for the user's own messages and for those not
    // newer than the newest known one.
    if (p.gatherArrival(std::move(enriched))) return;
    // In its place: after an outage the catch-up may have brought newer messages before this one.
    p.insertInOrder(enriched);
    // The upload may have been confirmed before this message came in; the held confirmation is
    // applied now if the message landed on top.
    applyPendingConfirmations();
    p.markAsNew(incoming.id);
    p.notifyStateChanged();
    // While the list is active, a message counts as read as soon as it is shown. The gathered ones
    // get the same treatment in flushArrivals.
    if (p.isActive()) spawn(p.markAsRead(incoming.conversationId, incoming.msgIndex), "markAsRead");
}

void MessageRealtimeHandler::handleDelivery(const MessageDeliveryFrame &f) {
    if (!isBound(f.conversationId)) return;
    MessageDeliveryHelper::Times times;
    if (f.status == MessageStatus::read) times.readAt = f.at;
    else if (f.status == MessageStatus::failed) times.failedAt = f.at, times.errorMessage = f.errorMessage;
    else times.deliveredAt = f.at;
    m_provider.delivery().updateDeliveryStatus(f.messageId, f.recipientId, f.status, times);
}

void MessageRealtimeHandler::handleConversationRead(const ConversationReadFrame &f) {
    if (m_provider.isDisposed()) return;
    // A read event for a conversation other than the bound one may belong to a thread whose root
    // message is in this list.
    if (isBound(f.conversationId)) processMainConversationRead(f);
    else processThreadRead(f);
}

void MessageRealtimeHandler::processMainConversationRead(const ConversationReadFrame &f) {
    MessagesProvider &p = m_provider;
    // While the user id is still unknown, an event with an empty reader id would otherwise match
    // it and move the user's own read index.
    const bool byMe = !p.currentUserId().isEmpty() && f.readerId == p.currentUserId();
    // The read index only moves forward; a late event with a lower index leaves it alone.
    if (byMe && p.lastReadIndex() < f.lastReadIndex) p.setLastReadIndex(f.lastReadIndex);
    const QDateTime readAt = f.readAt.value_or(p.clock().now().toLocalTime());
    bool changed = false;
    const MessageListModel &list = p.list();
    // Newest first: the messages at or below the index are the tail of the list, and the part of it
    // this reader's earlier reads covered is done already.
    const qint64 covered = m_readApplied.value(f.readerId, -1);
    for (qsizetype i = 0; i < list.count(); ++i) {
        const Message &m = list.at(i);
        if (m.msgIndex > f.lastReadIndex) continue;
        // With reads applied up to 10 and an event for 15, rows 18 and 17 are skipped, 15 down to
        // 11 are updated, and row 10 ends the loop. This relies on the list being sorted newest
        // first.
        if (m.msgIndex <= covered) break;
        bool touched = false;
        std::optional<QList<DeliveryStatus>> statuses = m.deliveryStatuses;
        if (statuses) {
            for (DeliveryStatus &d : *statuses) {
                // Recipients already marked read keep their first read time.
                if (d.recipientId == f.readerId && d.status != MessageStatus::read) {
                    d.status = MessageStatus::read;
                    d.readAt = readAt;
                    touched = true;
                }
            }
        }
        MessageStatus status = m.status;
        // Authors reading their own messages do not make those read; someone else has to.
        if (status != MessageStatus::read && f.readerId != m.authorId) {
            status = MessageStatus::read;
            touched = true;
        }
        // Rows with nothing to change are not replaced, which spares the model needless row
        // updates.
        if (!touched) continue;
        Message::Changes c;
        c.status = status;
        if (statuses) c.deliveryStatuses = *statuses;
        p.model()->replaceAt(i, m.copyWith(c));
        changed = true;
    }
    // The higher value is kept: after 15, a late event for 12 must not lower the coverage and
    // cause rows to be gone through again.
    m_readApplied.insert(f.readerId, std::max(covered, f.lastReadIndex));
    if (changed) p.notifyStateChanged();
}

void MessageRealtimeHandler::processThreadRead(const ConversationReadFrame &f) {
    MessagesProvider &p = m_provider;
    // Unread counts belong to the current user, so thread reads by others change nothing here.
    if (p.currentUserId().isEmpty() || f.readerId != p.currentUserId()) return;
    for (qsizetype i = 0; i < p.list().count(); ++i) {
        const Message &m = p.list().at(i);
        if (!m.thread || m.thread->threadId != f.conversationId) continue;
        // An event at or below the known index was applied already. The search ends as well,
        // because the thread's root has been found.
        if (m.thread->lastReadIndex >= f.lastReadIndex) return;
        Message::Changes c;
        c.thread = m.thread->copyWith(std::nullopt, std::nullopt, 0, f.lastReadIndex, std::nullopt);
        p.model()->replaceAt(i, m.copyWith(c));
        qDebug().noquote() << QStringLiteral("MessagesProvider: Updated thread read index for %1: %2 (unreadCount cleared)")
                                  .arg(f.conversationId)
                                  .arg(f.lastReadIndex);
        p.notifyStateChanged();
        return;
    }
}

bool MessageRealtimeHandler::isStaleAgentRunEdit(const Message &loaded, const MessageEditedFrame &f) {
    const std::optional<AgentRunMetadata> &before = loaded.agentRun;
    // Ordering matters only for messages that already show an agent run; other edits are always
    // taken.
    if (!before) return false;
    // Unreadable metadata must not overwrite a run that is shown correctly.
    if (f.metadata == MessageEditedFrame::Metadata::invalid) return true;
    // An edit that leaves metadata out, or clears it, has no run to compare and is applied.
    if (f.metadata == MessageEditedFrame::Metadata::absent || !f.botMetadataJson) return false;
    const std::optional<AgentRunMetadata> &after = f.agentRun;
    if (!after) return true;
    // With sequence 5 shown, an edit carrying 4 is late and ignored. One carrying 6 is applied,
    // unless the next check holds it back.
    if (after->sequence < before->sequence) return true;
    // A finished run does not start again, even if the edit has a higher sequence.
    if (before->isTerminal && !after->isTerminal) return true;
    if (after->sequence != before->sequence) return false;
    // At the same sequence, an edit passes only if its text and run state equal what is shown. Two
    // different contents under one number cannot be put in order, so the loaded one stays.
    if (f.text != loaded.text) return true;
    return !after->sameStateAs(*before);
}

void MessageRealtimeHandler::handleMessageEdited(const MessageEditedFrame &f) {
    MessagesProvider &p = m_provider;
    if (!isBound(f.conversationId)) return;
    const Message *loaded = p.getMessageById(f.messageId);
    if (!loaded) return;
    if (isStaleAgentRunEdit(*loaded, f)) {
        qDebug().noquote() << QStringLiteral("MessagesProvider: ignored stale agent_run edit for ") + f.messageId;
        return;
    }
    Message::Changes c;
    c.text = f.text;
    // Edit time, mentions and attachments are changed only when the frame has them; text and
    // severity are taken from each applied edit.
    if (f.editedAt) c.editedAt = f.editedAt;
    if (f.mentionDetails) c.mentionDetails = f.mentionDetails;
    if (f.attachments) {
        c.attachments = f.attachments;
        // Meme attachments are taken only together with file attachments, so an edit that names no
        // attachments leaves both kinds alone.
        c.memeAttachments = f.memeAttachments;
    }
    if (f.metadata == MessageEditedFrame::Metadata::given) {
        // Given but empty metadata is passed on as an explicit nullopt. Leaving the field out of
        // the change set would not tell a removal from an untouched value.
        c.botMetadataJson = f.botMetadataJson ? Patch<QString>(*f.botMetadataJson) : Patch<QString>(std::nullopt);
        c.agentRun = f.agentRun ? Patch<AgentRunMetadata>(*f.agentRun) : Patch<AgentRunMetadata>(std::nullopt);
    }
    c.severity = f.severity;
    const QString conversationId = f.conversationId;
    p.replaceMessage(loaded->copyWith(c));
    p.notifyStateChanged();
    // Listeners are told when the frame had metadata, given or invalid, and after the list holds
    // the new record, so they can look it up.
    if (f.metadata != MessageEditedFrame::Metadata::absent)
        p.bus().emit(InteractiveMessageReplacedEvent(f.messageId, conversationId));
}

void MessageRealtimeHandler::handleMessageDeleted(const MessageRefFrame &f) {
    MessagesProvider &p = m_provider;
    if (!isBound(f.conversationId)) return;
    const Message *loaded = p.getMessageById(f.messageId);
    if (!loaded) return;
    // The row stays in place as a deleted copy instead of being removed, so the rows around it do
    // not move.
    p.replaceMessage(deletedCopyOf(*loaded));
    p.notifyStateChanged();
    p.bus().emit(InteractiveMessageDeletedEvent(f.messageId, f.conversationId));
}

void MessageRealtimeHandler::handleMentionRead(const MessageRefFrame &f) {
    MessagesProvider &p = m_provider;
    if (!isBound(f.conversationId)) return;
    bool wasNew = false;
    // markMentionRead adds the id before it asks the service. The service's own report of that
    // mark then finds it known and sends no second event; a mark made elsewhere is new here and
    // does.
    p.addReadMention(f.messageId, &wasNew);
    if (wasNew) p.bus().emit(MentionReadEvent(f.messageId, f.conversationId));
    p.notifyStateChanged();
}

void MessageRealtimeHandler::handleThreadUpdated(const MessageThreadFrame &f) {
    MessagesProvider &p = m_provider;
    if (!isBound(f.conversationId)) return;
    const Message *loaded = p.getMessageById(f.messageId);
    if (!loaded) return;
    Message::Changes c;
    // The thread data is replaced as a whole by what the service sent, which also corrects reply
    // counts added up locally in handleMessageNew.
    c.thread = f.thread;
    p.replaceMessage(loaded->copyWith(c));
    qDebug().noquote() << QStringLiteral("MessagesProvider: Received message.update for message ") + f.messageId;
    qDebug().noquote() << QStringLiteral("  - thread: replies=%1, unread=%2, lastReadIndex=%3, lastAuthorId=%4")
                              .arg(f.thread.replyCount)
                              .arg(f.thread.unreadCount)
                              .arg(f.thread.lastReadIndex)
                              .arg(f.thread.lastAuthorId.value_or(QStringLiteral("null")));
    p.notifyStateChanged();
}

void MessageRealtimeHandler::handleThreadCreated(const ThreadCreatedFrame &f) {
    MessagesProvider &p = m_provider;
    if (p.isDisposed()) return;
    // Having the root message in the list is what ties this event to it; the frame's conversation
    // is not checked.
    const Message *root = p.getMessageById(f.rootMessageId);
    if (!root) return;
    ThreadInfo t;
    t.threadId = f.threadId;
    t.title = f.title;
    Message::Changes c;
    c.thread = t;
    p.replaceMessage(root->copyWith(c));
    p.notifyStateChanged();
}

void MessageRealtimeHandler::handleAttachmentUpdated(const AttachmentUpdatedFrame &f) {
    MessagesProvider &p = m_provider;
    qDebug().noquote() << QStringLiteral("[AttachmentUpdated] messageId=%1, fileId=%2, status=%3, conv=%4, currentConv=%5")
                              .arg(f.messageId, f.fileId, fileAttachmentStatusName(f.status), f.conversationId,
                                   p.currentConversationIdText());
    if (!isBound(f.conversationId)) return;
    const Message *loaded = p.getMessageById(f.messageId);
    if (!loaded) return;
    // The service's status applies whatever the attachment showed before, and brings the width and
    // height when they are known.
    p.replaceMessage(withFileStatus(*loaded, f.fileId, f.status, false, f.width, f.height));
    p.notifyStateChanged();
}

// Looks for the file in three steps: first a message still uploading it, then one that shows it as
// failed, and last the set of held confirmations. The two loops stay apart so that an uploading
// copy anywhere in the list wins over a failed one. At most one message changes per confirmation.
void MessageRealtimeHandler::handleLocalUploadConfirmed(const QString &fileId) {
    MessagesProvider &p = m_provider;
    qDebug().noquote() << QStringLiteral("[UploadConfirm] handleLocalUploadConfirmed: fileId=%1, messages=%2").arg(fileId).arg(p.list().count());
    for (qsizetype i = 0; i < p.list().count(); ++i) {
        const Message &m = p.list().at(i);
        if (!hasUploading(m, fileId)) continue;
        // Copied because replaceAt frees the record `m` refers to, and the log line below still
        // needs the id.
        const QString id = m.id;
        p.model()->replaceAt(i, withFileStatus(m, fileId, FileAttachmentStatus::ready, true));
        qDebug().noquote() << QStringLiteral("[UploadConfirm] Updated message %1, attachment %2 → ready").arg(id, fileId);
        p.notifyStateChanged();
        return;
    }
    // A confirmation for an attachment already shown as failed (the 120 s watch gave up on it)
    // makes it ready: the service has the file after all.
    for (qsizetype i = 0; i < p.list().count(); ++i) {
        const Message &m = p.list().at(i);
        const bool failedHere = std::any_of(m.attachments.cbegin(), m.attachments.cend(), [&](const FileAttachment &a) {
            return a.fileId == fileId && a.status == FileAttachmentStatus::failed;
        });
        if (!failedHere) continue;
        QList<FileAttachment> files = m.attachments;
        for (FileAttachment &a : files)
            if (a.fileId == fileId && a.status == FileAttachmentStatus::failed) a = a.copyWith(FileAttachmentStatus::ready);
        Message::Changes c;
        c.attachments = files;
        p.model()->replaceAt(i, m.copyWith(c));
        p.notifyStateChanged();
        return;
    }
    // The message is not listed yet; applyPendingConfirmations picks the id up once it is on top.
    // Being a set, it holds a repeated confirmation once.
    m_pendingConfirmations.insert(fileId);
    qDebug().noquote() << QStringLiteral("[UploadConfirm] Message not found, cached fileId=%1 (pending: %2)")
                              .arg(fileId)
                              .arg(m_pendingConfirmations.size());
}

bool MessageRealtimeHandler::applyPendingConfirmations() {
    MessagesProvider &p = m_provider;
    if (m_pendingConfirmations.isEmpty() || p.list().count() == 0) return false;
    // Only the newest row is looked at, so this has to run right after an insert, before another
    // row covers it. It works on a copy that is written back once, after the last hit.
    Message top = p.list().at(0);
    QStringList hit;
    // Hits are collected first, because the loop below replaces `top` and with it the attachments
    // being walked here.
    for (const FileAttachment &a : top.attachments)
        if (a.status == FileAttachmentStatus::uploading && m_pendingConfirmations.contains(a.fileId)) hit.append(a.fileId);
    if (hit.isEmpty()) return false;
    for (const QString &fileId : hit) {
        top = withFileStatus(top, fileId, FileAttachmentStatus::ready, true);
        m_pendingConfirmations.remove(fileId);
    }
    p.model()->replaceAt(0, top);
    return true;
}

void MessageRealtimeHandler::clearPendingConfirmations() {
    if (m_pendingConfirmations.isEmpty()) return;
    qDebug().noquote() << QStringLiteral("[UploadConfirm] clearPendingConfirmations: clearing %1 fileIds: %2")
                              .arg(m_pendingConfirmations.size())
                              .arg(QStringList(m_pendingConfirmations.cbegin(), m_pendingConfirmations.cend()).join(QStringLiteral(", ")));
    m_pendingConfirmations.clear();
}

} // namespace vintorra
