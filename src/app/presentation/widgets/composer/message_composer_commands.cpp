// The composer's side of the built-in command forms: what a form is told when it opens, and how its
// command is sent.
#include "core/utils/task.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/widgets/commands/slash_command_form_model.h"
#include "presentation/widgets/composer/message_composer_model.h"
#include "presentation/widgets/composer/message_input_limits.h"

namespace vintorra {

QVariantMap MessageComposerModel::beginCommandForm(const QString &trigger) {
    QString form;
    if (trigger == QLatin1StringView("/poll")) form = QStringLiteral("poll");
    else if (trigger == QLatin1StringView("/remind")) form = QStringLiteral("remind");
    const bool hasAttachments = !m_pendingMemes.isEmpty() || hasPendingFiles();
    QString text = m_controller.text();
    qsizetype first = 0;
    while (first < text.size() && text.at(first).isSpace()) ++first;
    const bool clearField = text.mid(first).startsWith(QLatin1Char('/'));
    return {{"form", form}, {"hasAttachments", hasAttachments}, {"clearField", clearField}, {"spaceId", currentSpaceId()}};
}

void MessageComposerModel::sendCommandForm(SlashCommandFormModel *form, bool clearField) {
    if (!form || !form->result()) return;
    spawn(sendGeneratedCommand(*form->result(), clearField), "composer command send");
}

QCoro::Task<> MessageComposerModel::sendGeneratedCommand(SlashCommandFormResult result, bool clearField) {
    const QString text = result.text.trimmed();
    if (text.isEmpty() || m_isSending || !enabled()) co_return;
    if (text.size() > composerlimits::kMaxLength) {
        showNotice(composerlimits::tooLongText(int(text.size())), true);
        co_return;
    }
    QPointer<MessageComposerModel> self(this);
    QPointer<MessagesProvider> messages = m_messages;
    const QString conversationId = m_conversationId;
    const quint64 generation = m_generation;
    const std::optional<QString> parent = m_replyTo ? std::optional<QString>(m_replyTo->id) : std::nullopt;
    m_isSending = true;
    m_showMediaPanel = false;
    Q_EMIT changed();

    // Built before the await: a temporary inside a co_await expression may be destroyed twice.
    const QList<OutgoingAttachment> noAttachments;
    const QList<MentionDetail> mentions = result.mentionDetails.value_or(QList<MentionDetail>());
    const SendOutcome outcome = co_await messages->send(conversationId, text, noAttachments, mentions, parent);
    if (!self) co_return;
    if (outcome == SendOutcome::failedNotKept) {
        // The field stays as it was for another try.
        const QString why = messages ? messages->actionErrorText() : QString();
        showNotice(QStringLiteral("Ошибка: ") + (why.isEmpty() ? QStringLiteral("Не удалось отправить сообщение") : why), true);
    } else {
        // Sent (or kept in the list to retry). Another conversation shown by now keeps its own field.
        if (generation == m_generation) {
            if (m_replyTo && parent && m_replyTo->id == *parent) m_replyTo.reset();
            if (clearField) {
                m_controller.clear();
                m_mentionDetails.clear();
                closeMentions();
                replaceTextInView();
            }
        }
        if (clearField) m_drafts.clear(conversationId);
    }
    m_isSending = false;
    Q_EMIT changed();
}

} // namespace vintorra
