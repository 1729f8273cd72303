/*
 * Keeps drafts in a hash by conversation id. Changes to text or reply target both end in
 * saveDraft, so an empty draft never stays stored.
 */
#include "presentation/services/draft_service.h"

namespace vintorra {

void DraftService::saveDraft(const QString &conversationId, const MessageDraft &draft) {
    if (draft.isEmpty()) m_drafts.remove(conversationId);
    else m_drafts.insert(conversationId, draft);
}

std::optional<MessageDraft> DraftService::getDraft(const QString &conversationId) const {
    const auto it = m_drafts.constFind(conversationId);
    if (it == m_drafts.constEnd()) return std::nullopt;
    return *it;
}

void DraftService::updateReplyContext(const QString &conversationId, const std::optional<Message> &message) {
    std::optional<MessageDraft> draft = getDraft(conversationId);
    if (!draft && !message) return;
    // A copy is changed and saved whole: dropping the reply of a draft that held nothing else
    // removes its entry.
    MessageDraft next = draft.value_or(MessageDraft{});
    next.replyContext = message;
    saveDraft(conversationId, next);
}

QCoro::Task<> DraftService::resetForSignOut() {
    clearAll();
    co_return;
}

} // namespace vintorra
