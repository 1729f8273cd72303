/*
 * Carries out the current user's sends, edits, deletes and re-sends on one message list and brings
 * the list in line with the answers. A send waits for the service and then places either the
 * stored message or a failed local copy. An edit or delete changes the row first and puts the kept
 * message back on refusal. A re-send removes the failed copy and takes the normal send path again.
 * The provider can go away during an await, so coroutines that use it afterwards check it first.
 */
#include "presentation/providers/messages/message_actions_handler.h"

#include "core/exceptions/not_sent.h"
#include "domain/entities/deleted_message.h"
#include "domain/events/integration_events.h"
#include "domain/use_cases/messages/message_use_cases.h"
#include "presentation/providers/messages/message_conversation_link.h"
#include "presentation/providers/messages/message_delivery_helper.h"
#include "presentation/providers/messages/message_realtime_handler.h"
#include "presentation/providers/messages/messages_provider.h"

#include <QDebug>
#include <QPointer>
#include <QUuid>

namespace vintorra {

namespace {

const QLatin1StringView kRetryDisabled("_retryDisabled");
const QLatin1StringView kOutcomeUnknown("_outcomeUnknown");

// Whether the failed request may have reached the service (it was written, and no answer came).
bool mayHaveReachedService(const ApiException &error) {
    if (dynamic_cast<const TimeoutException *>(&error)) return true;
    // A network error counts unless neverSent shows that the request did not go out.
    if (dynamic_cast<const NetworkException *>(&error)) return !neverSent(error);
    // Other errors are taken as a definite refusal, so their copies stay open to automatic
    // re-sending.
    return false;
}

} // namespace

bool MessageActionsHandler::isOutcomeUnknown(const Message &m) {
    return m.systemData && m.systemData->value(kOutcomeUnknown).toBool();
}

bool MessageActionsHandler::isRetryDisabled(const Message &m) {
    return m.systemData && m.systemData->value(kRetryDisabled).toBool();
}

Message MessageActionsHandler::failedLocalCopy(const QString &conversationId, const QString &text,
                                               const QList<MentionDetail> &mentions, const std::optional<QString> &parent,
                                               bool retryDisabled, bool outcomeUnknown) const {
    const MessagesProvider &p = m_provider;
    Message m;
    // A random id keeps two failed copies of the same text apart as separate rows.
    m.id = QStringLiteral("local_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m.conversationId = conversationId;
    // Row 0 holds the newest message, so the copy takes the next index: 41 on top gives 42, an
    // empty list gives 1. This keeps the copy on top when the list is sorted by index.
    m.msgIndex = p.list().count() > 0 ? p.list().at(0).msgIndex + 1 : 1;
    m.authorId = p.currentUserId();
    m.authorName = p.memberNames().value(p.currentUserId());
    m.text = text;
    m.mentionDetails = mentions;
    m.parentMessageId = parent;
    m.sentAt = m_provider.deps().clock.now().toLocalTime();
    m.status = MessageStatus::failed;
    QJsonObject data;
    if (retryDisabled) data.insert(kRetryDisabled, true);
    if (outcomeUnknown) data.insert(kOutcomeUnknown, true);
    // With neither flag set, systemData stays unset, which isRetryDisabled and isOutcomeUnknown
    // both read as false.
    if (!data.isEmpty()) m.systemData = data;
    return m;
}

QCoro::Task<bool> MessageActionsHandler::sendMessage(QString conversationId, QString text, QList<OutgoingAttachment> attachments,
                                                     QList<MentionDetail> mentionDetails, std::optional<QString> parentMessageId) {
    const SendOutcome outcome = co_await send(conversationId, text, attachments, mentionDetails, parentMessageId);
    // Both failure outcomes become false, so a caller that must know whether a copy was kept calls
    // send instead.
    co_return outcome == SendOutcome::sent;
}

// The arguments are taken by value because they are used after awaits, when a caller's originals
// may be gone.
QCoro::Task<SendOutcome> MessageActionsHandler::send(QString conversationId, QString text, QList<OutgoingAttachment> attachments,
                                                     QList<MentionDetail> mentionDetails, std::optional<QString> parentMessageId) {
    MessagesProvider &p = m_provider;
    if (p.isDisposed()) co_return SendOutcome::failedNotKept;
    // Turns null if the provider is destroyed during an await. It is tested before p.isDisposed(),
    // since p would then be a dangling reference.
    QPointer<MessagesProvider> alive(&p);
    m_actionError.reset();

    if (conversationId.startsWith(QLatin1StringView("pending:"))) {
        // The prefix is eight characters long, so "pending:u7" gives the peer id "u7".
        const QString peer = conversationId.mid(8);
        const auto &selected = p.selectedConversation();
        if (!selected || selected->spaceId.isEmpty()) {
            m_actionError = QStringLiteral("Cannot create chat: space context missing");
            p.notifyStateChanged();
            co_return SendOutcome::failedNotKept;
        }
        MessageConversationLink *link = p.conversationLink();
        std::optional<Conversation> created;
        // The name and space are copied into the call's arguments here; the selection is not read
        // again after the await, when another chat may be selected. Without a link, created stays
        // empty and the general error text below is used.
        if (link) created = co_await link->createDirectConversation(selected->name.isEmpty() ? QStringLiteral("Chat") : selected->name,
                                                                     peer, selected->spaceId);
        if (!alive || p.isDisposed()) co_return SendOutcome::failedNotKept;
        if (!created) {
            const QString why = link ? link->errorText() : QString();
            m_actionError = why.isEmpty() ? QStringLiteral("Failed to create direct chat") : why;
            p.notifyStateChanged();
            co_return SendOutcome::failedNotKept;
        }
        // Asked before conversationId is overwritten. Only a list still showing the pending chat
        // moves on to the created one; a list bound elsewhere meanwhile stays where it is.
        const bool wasBound = p.isBoundTo(conversationId);
        conversationId = created->id;
        if (wasBound) p.bindTo(conversationId);
        // The link is fetched again because it may have changed during the await. False asks it to
        // select the chat without loading messages.
        if (p.conversationLink()) p.conversationLink()->selectConversation(conversationId, false);
    }

    OutgoingMessage extras;
    extras.attachments = attachments;
    extras.mentionDetails = mentionDetails;
    extras.parentMessageId = parentMessageId;
    const auto result = co_await p.deps().sendMessage.execute(conversationId, text, extras);
    // With the list gone no copy can be placed, so a failure is reported as not kept, while a
    // success still counts as sent.
    if (!alive || p.isDisposed()) co_return result.isSuccess() ? SendOutcome::sent : SendOutcome::failedNotKept;

    if (result.isSuccess()) {
        const Message &stored = result.value().message;
        // A list bound elsewhere meanwhile is not this message's list.
        if (stored.conversationId != conversationId || !p.isBoundTo(conversationId)) co_return SendOutcome::sent;
        // The row has to be in the list before the steps below, since the delivery update and the
        // lookup by id do nothing for a message that is not loaded.
        p.insertNewest(p.internalEnrichMessageAuthorFromMemberCache(stored));
        p.markAsNew(stored.id);
        p.realtime().applyPendingConfirmations();
        p.delivery().updateMyDeliveryStatus(stored.id, MessageStatus::sent);
        // Looked up again because the delivery update has just replaced the row.
        if (const Message *mine = p.getMessageById(stored.id)) p.trackUploadingAttachments(*mine);
        if (parentMessageId) {
            // Only a loaded parent that already has thread data is updated: a replyCount of 4
            // becomes 5, with the old count and the sender's id passed along.
            if (const Message *parent = p.getMessageById(*parentMessageId); parent && parent->thread) {
                Message::Changes c;
                c.thread = parent->thread->copyWith(std::nullopt, parent->thread->replyCount + 1, std::nullopt,
                                                    parent->thread->replyCount, stored.authorId);
                p.replaceMessage(parent->copyWith(c));
                qDebug().noquote() << QStringLiteral("MessageActionsHandler: Optimistically updated parent thread info for ") +
                                          *parentMessageId;
            }
        }
        p.notifyStateChanged();
        // Emitted after the row is placed and the state announced, so a listener can find the
        // message by this id.
        Q_EMIT p.ownMessagePlaced(stored.id);
        co_return SendOutcome::sent;
    }

    const ApiException &error = result.error();
    // The service's private answer to a slash command arrives as an exception although the command
    // was handled. Its content goes out on the bus, and the send counts as sent without a failed
    // copy.
    if (const auto *ephemeral = dynamic_cast<const EphemeralCommandException *>(&error)) {
        p.bus().emit(SlashCommandEphemeralEvent(ephemeral->content(), ephemeral->conversationId(), ephemeral->threadId()));
        co_return SendOutcome::sent;
    }
    bool recipientDeleted = false;
    if (const auto *gone = dynamic_cast<const RecipientDeletedException *>(&error)) {
        // The failure still takes the path below, but its copy is marked so that
        // retryFailedMessages passes over it.
        recipientDeleted = true;
        if (p.conversationLink()) p.conversationLink()->markCompanionDeleted(gone->conversationId());
    }
    m_actionError = error.message();
    SendOutcome outcome = SendOutcome::failedNotKept;
    QString placedId;
    // A copy needs a known author and a list that still shows this conversation. Otherwise nothing
    // is placed, and failedNotKept tells the caller that the content is not held here.
    if (!p.currentUserId().isEmpty() && p.isBoundTo(conversationId)) {
        const Message copy = failedLocalCopy(conversationId, text, mentionDetails, parentMessageId, recipientDeleted,
                                             mayHaveReachedService(error));
        p.insertNewest(copy);
        // Copies that left the list meanwhile (retried, emptied with it) keep nothing here.
        m_retryAttachments.removeIf([&p](const auto &entry) { return !p.getMessageById(entry.key()); });
        // Copies without attachments get no entry; retryMessage then takes an empty list.
        if (!attachments.isEmpty()) m_retryAttachments.insert(copy.id, attachments);
        // Registers the copy for absorbUnknownOutcomeCopy, which goes through these ids when a
        // stored message arrives.
        if (isOutcomeUnknown(copy)) m_unknownOutcomeIds.insert(copy.id);
        placedId = copy.id;
        outcome = SendOutcome::failedKept;
    }
    p.notifyStateChanged();
    if (outcome == SendOutcome::failedKept) Q_EMIT p.ownMessagePlaced(placedId);
    co_return outcome;
}

// Sends the content of the user's own message as a new one. If that fails as well, send places a
// fresh copy with a new id, so the old id is not found again.
QCoro::Task<> MessageActionsHandler::retryMessage(QString messageId) {
    MessagesProvider &p = m_provider;
    const Message *loaded = p.getMessageById(messageId);
    if (!loaded || p.currentUserId().isEmpty() || loaded->authorId != p.currentUserId()) co_return;
    // Copied because the row behind the pointer is removed before its content is sent.
    const Message copy = *loaded;
    // Taking the entry out moves the attachments into this call; a further kept failure stores
    // them again under the new copy's id.
    const QList<OutgoingAttachment> attachments = m_retryAttachments.take(messageId);
    p.removeMessage(messageId);
    p.notifyStateChanged();
    co_await sendMessage(copy.conversationId, copy.text, attachments, copy.mentionDetails, copy.parentMessageId);
}

QCoro::Task<> MessageActionsHandler::retryFailedMessages() {
    MessagesProvider &p = m_provider;
    // A second call during a run returns at once, so two runs do not work through the same copies.
    if (m_isRetrying) co_return;
    m_isRetrying = true;
    QPointer<MessagesProvider> alive(&p);
    try {
        // The ids are gathered before anything is sent, because each re-send removes a row and may
        // add another. A copy that fails again has a new id and waits for a later run, so this one
        // ends.
        QStringList ids;
        if (!p.currentUserId().isEmpty()) {
            // Rows run from newest to oldest, so walking up from the end puts the oldest first:
            // rows with indexes 9, 8, 7 are sent as 7, 8, 9.
            for (qsizetype i = p.list().count() - 1; i >= 0; --i) {
                const Message &m = p.list().at(i);
                // A copy whose request may have reached the service is left for the user: sending it
                // again on its own could post the message twice. One to a deleted account would only
                // be refused again, at every reconnection.
                if (m.status == MessageStatus::failed && m.authorId == p.currentUserId() && !isOutcomeUnknown(m) &&
                    !isRetryDisabled(m))
                    ids.append(m.id);
            }
        }
        if (!ids.isEmpty()) {
            qDebug().noquote() << QStringLiteral("MessageActionsHandler: Retrying %1 failed messages").arg(ids.size());
            for (const QString &id : ids) {
                // Awaited one at a time to keep the order. An id that has left the list meanwhile
                // is passed over by retryMessage.
                co_await retryMessage(id);
                if (!alive || p.isDisposed()) co_return;
            }
        }
    } catch (...) {
        // Without this reset an exception would leave the flag set and block later runs.
        if (alive) m_isRetrying = false;
        throw;
    }
    m_isRetrying = false;
}

// Matches by content, as the stored message has a different id from the local copy. One arrival
// removes at most one copy, so with two unknown copies of "ok" the first stored "ok" removes one
// and the second removes the other.
bool MessageActionsHandler::absorbUnknownOutcomeCopy(const Message &stored) {
    MessagesProvider &p = m_provider;
    // Looked up by id, so an arrival costs nothing while no such copy is listed (the common case).
    if (m_unknownOutcomeIds.isEmpty() || stored.isLocal() || p.currentUserId().isEmpty() || stored.authorId != p.currentUserId())
        return false;
    for (auto it = m_unknownOutcomeIds.begin(); it != m_unknownOutcomeIds.end();) {
        const Message *m = p.getMessageById(*it);
        if (!m) {  // retried, or the list was emptied
            it = m_unknownOutcomeIds.erase(it);
            continue;
        }
        if (m->conversationId == stored.conversationId && m->text == stored.text && m->parentMessageId == stored.parentMessageId) {
            // Copied first, because erase invalidates the iterator.
            const QString id = *it;
            m_unknownOutcomeIds.erase(it);
            return p.removeMessage(id);
        }
        ++it;
    }
    return false;
}

QCoro::Task<bool> MessageActionsHandler::editMessage(QString messageId, QString text, bool attachmentsChanged,
                                                     QList<FileAttachment> fileAttachments,
                                                     QList<MemeAttachment> memeAttachments,
                                                     std::optional<QList<MentionDetail>> mentionDetails) {
    MessagesProvider &p = m_provider;
    if (!p.currentConversationId() || p.isDisposed()) co_return false;
    // Held as a copy, since the list may be bound to another conversation during the await.
    const QString conversationId = *p.currentConversationId();
    m_actionError.reset();
    std::optional<Message> kept;
    if (const Message *loaded = p.getMessageById(messageId)) {
        // The message as it was before the edit, put back if the service refuses.
        kept = *loaded;
        Message::Changes c;
        c.text = text;
        c.mentionDetails = mentionDetails;
        c.editedAt = p.clock().now().toLocalTime();
        if (attachmentsChanged) {
            c.attachments = fileAttachments;
            c.memeAttachments = memeAttachments;
        }
        p.replaceMessage(loaded->copyWith(c));
        p.notifyStateChanged();
    }
    // This list is empty both for unchanged attachments and for attachments that were all removed;
    // attachmentsChanged is passed along to tell the two apart.
    QList<OutgoingAttachment> attachments;
    if (attachmentsChanged) {
        for (const FileAttachment &f : fileAttachments) attachments.append(OutgoingAttachment::of(f));
        for (const MemeAttachment &m : memeAttachments) attachments.append(OutgoingAttachment::of(m));
    }
    QPointer<MessagesProvider> alive(&p);
    const auto result = co_await p.deps().editMessage.execute(conversationId, messageId, text, attachments, attachmentsChanged,
                                                             mentionDetails.value_or(QList<MentionDetail>()));
    // The result still goes to the caller, but without the provider there is no row or error text
    // left to update.
    if (!alive || p.isDisposed()) co_return result.isSuccess();
    if (result.isSuccess()) co_return true;
    m_actionError = result.errorMessage();
    // The row may have left the list during the await, in which case there is nothing to undo.
    if (kept && p.getMessageById(messageId)) p.replaceMessage(*kept);
    p.notifyStateChanged();
    co_return false;
}

QCoro::Task<> MessageActionsHandler::deleteMessage(QString messageId) {
    MessagesProvider &p = m_provider;
    if (p.isDisposed()) co_return;
    m_actionError.reset();
    std::optional<Message> kept;
    if (const Message *loaded = p.getMessageById(messageId)) {
        kept = *loaded;
        // The row stays in place as a deleted message rather than vanishing, so a refusal can
        // restore it under the same id.
        p.replaceMessage(deletedCopyOf(*loaded));
        p.notifyStateChanged();
    }
    QPointer<MessagesProvider> alive(&p);
    const auto result = co_await p.deps().deleteMessage.execute(messageId);
    // On success the row already shows the deletion and needs no further change.
    if (!alive || p.isDisposed() || result.isSuccess()) co_return;
    m_actionError = result.errorMessage();
    if (kept && p.getMessageById(messageId)) p.replaceMessage(*kept);
    p.notifyStateChanged();
}

} // namespace vintorra
