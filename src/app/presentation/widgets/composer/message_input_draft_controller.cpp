/*
 * Drafts pass straight through to the bound store, keyed by conversation id, and a message that
 * failed to send is merged with the stored draft instead of being saved over it.
 */
#include "presentation/widgets/composer/message_input_draft_controller.h"

#include "presentation/widgets/composer/composer_mentions.h"

namespace vintorra {

void MessageInputDraftController::save(const QString &conversationId, const MessageDraft &draft) {
    if (m_drafts && !conversationId.isEmpty()) m_drafts->saveDraft(conversationId, draft);
}

std::optional<MessageDraft> MessageInputDraftController::restore(const QString &conversationId) const {
    if (!m_drafts || conversationId.isEmpty()) return std::nullopt;
    std::optional<MessageDraft> draft = m_drafts->getDraft(conversationId);
    // A stored draft that is empty counts as none, so callers need only test the optional.
    if (!draft || draft->isEmpty()) return std::nullopt;
    return draft;
}

void MessageInputDraftController::clear(const QString &conversationId) {
    if (m_drafts) m_drafts->clearDraft(conversationId);
}

void MessageInputDraftController::keepUnsent(const QString &conversationId, const MessageDraft &unsent) {
    if (!m_drafts) return;
    // With no stored draft an empty one stands in, and the merge yields just the unsent message,
    // its text trimmed.
    const MessageDraft existing = m_drafts->getDraft(conversationId).value_or(MessageDraft{});
    MessageDraft draft{unsent.text.trimmed(), unsent.mentionDetails, unsent.memeAttachments + existing.memeAttachments,
                       existing.replyContext ? existing.replyContext : unsent.replyContext};
    // Unsent "hi " and stored "later" give "hi\nlater"; the check avoids a trailing line break
    // when nothing was stored.
    if (!existing.text.isEmpty()) draft.text += QLatin1Char('\n') + existing.text;
    for (const MentionDetail &d : existing.mentionDetails) composermentions::addDetail(draft.mentionDetails, d);
    m_drafts->saveDraft(conversationId, draft);
}

} // namespace vintorra
