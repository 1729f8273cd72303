// The composer's send and edit: what leaves the field, what waits for the uploads, and what comes
// back when a send fails with nowhere else to keep it.
#include "core/utils/clock.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/widgets/composer/message_composer_model.h"
#include "presentation/widgets/composer/message_input_limits.h"
#include "presentation/widgets/composer/message_input_send_controller.h"

namespace vintorra {

namespace {
constexpr std::chrono::milliseconds kReservingStep{100};
}

QCoro::Task<> MessageComposerModel::sendNow() {
    if (!enabled() || m_isSending) co_return;
    const QString text = m_controller.toMarkdown().trimmed();
    const bool editing = isEditing();
    const bool hasFiles = !editing && hasPendingFiles();
    if (!editing && text.isEmpty() && m_pendingMemes.isEmpty() && !hasFiles) co_return;
    if (text.size() > composerlimits::kMaxLength) {
        showNotice(composerlimits::tooLongText(int(text.size())), true);
        co_return;
    }
    if (editing && text.isEmpty() && m_editFiles.isEmpty() && m_editMemes.isEmpty()) {
        showNotice(QStringLiteral("Сообщение должно содержать текст или вложения"), false);
        co_return;
    }

    QPointer<MessageComposerModel> self(this);
    QPointer<MessagesProvider> messages = m_messages;
    m_isSending = true;
    Q_EMIT changed();

    QPointer<AttachmentProvider> files = attachments();
    std::optional<AttachmentProvider::ReadyFiles> ready;
    if (hasFiles && files) {
        // Files still being reserved get a moment to receive their ids.
        const bool waited = co_await waitForReservations(!text.isEmpty());
        if (!self || !waited || !files || !messages) {
            if (self) {
                m_isSending = false;
                Q_EMIT changed();
            }
            co_return;
        }
        ready = files->readyFiles();
        if (!ready && text.isEmpty() && m_pendingMemes.isEmpty()) {
            showNotice(files->hasFailed() ? files->failedAttachmentMessage()
                                          : QStringLiteral("Файлы подготавливаются, подождите..."),
                       files->hasFailed());
            m_isSending = false;
            Q_EMIT changed();
            co_return;
        }
    }

    if (!editing) {
        // The message as it stood, for taking it back: the Markdown untrimmed, so the field gets
        // exactly what it held.
        const MessageDraft unsent{m_controller.toMarkdown(), composermentions::stillInText(m_mentionDetails, m_controller.text()),
                                  m_pendingMemes, m_replyTo};
        const QList<OutgoingAttachment> outgoing = MessageInputSendController::newMessageAttachments(
            m_pendingMemes, ready ? ready->files : QList<FileAttachment>());
        const QString conversationId = m_conversationId;
        const quint64 generation = m_generation;
        const std::optional<QString> parent = m_replyTo ? std::optional<QString>(m_replyTo->id) : std::nullopt;

        // The field empties at once; the list shows the message (or its failed copy) from here on.
        resetComposition();
        m_replyTo.reset();
        m_drafts.clear(conversationId);
        replaceTextInView();
        Q_EMIT changed();

        // The sent files leave the composer at once; their uploads go on (the message shows them
        // until they are confirmed). Files that were not sent stay for the next message.
        if (ready && files) files->clearSentAttachments(ready->ids);
        const SendOutcome outcome = co_await messages->send(conversationId, text, outgoing, unsent.mentionDetails, parent);
        if (!self) co_return;
        if (outcome == SendOutcome::failedNotKept) {
            takeBack(unsent, conversationId, generation);
            const QString why = messages ? messages->actionErrorText() : QString();
            showNotice(QStringLiteral("Ошибка: ") + why, true);
        }
    } else {
        const QString messageId = m_editing->id;
        const MessageEdit edit = MessageInputSendController::edit(
            m_attachmentsChanged, m_editFiles, m_editMemes, composermentions::stillInText(m_mentionDetails, m_controller.text()));
        const bool saved = co_await messages->editMessage(messageId, text, edit);
        if (!self) co_return;
        if (saved) {
            if (m_editing && m_editing->id == messageId) cancelEdit();
        } else {
            // The edit stays in the field for another try.
            showNotice(QStringLiteral("Ошибка: ") + (messages ? messages->actionErrorText() : QString()), true);
        }
    }
    m_isSending = false;
    Q_EMIT changed();
}

QCoro::Task<bool> MessageComposerModel::waitForReservations(bool hasText) {
    if (!attachments() || !m_messages) co_return true;
    QPointer<MessageComposerModel> self(this);
    QPointer<MessagesProvider> messages = m_messages;
    const quint64 generation = m_generation;
    const auto limit = hasText ? kReservingWaitWithText : kReservingWaitWithoutText;
    for (auto waited = std::chrono::milliseconds(0); attachments() && attachments()->hasReserving() && waited < limit;
         waited += kReservingStep) {
        co_await messages->clock().delay(kReservingStep);
        if (!self || !messages || generation != m_generation) co_return false;
    }
    co_return true;
}

// A send that failed without a failed copy in the list would lose the message: it comes back into
// the field (after anything typed meanwhile), or into the draft of its conversation when the
// composer has moved on.
void MessageComposerModel::takeBack(const MessageDraft &unsent, const QString &conversationId, quint64 generation) {
    if (generation != m_generation || conversationId != m_conversationId) {
        m_drafts.keepUnsent(conversationId, unsent);
        return;
    }
    const QString typed = m_controller.toMarkdown();
    m_controller.loadFromMarkdown(typed.trimmed().isEmpty() ? unsent.text : unsent.text + QLatin1Char('\n') + typed);
    for (const MentionDetail &d : unsent.mentionDetails) composermentions::addDetail(m_mentionDetails, d);
    m_pendingMemes = unsent.memeAttachments + m_pendingMemes;
    if (!m_replyTo) m_replyTo = unsent.replyContext;
    replaceTextInView();
    Q_EMIT changed();
}

} // namespace vintorra
