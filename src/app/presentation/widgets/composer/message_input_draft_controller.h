#pragma once

#include "presentation/services/draft_service.h"

#include <optional>

namespace vintorra {

// The composer's side of the drafts: what a field leaves behind in its conversation and finds there
// again. Works on the registry's DraftService; without one it keeps nothing.
class MessageInputDraftController {
public:
    void bind(DraftService *drafts) { m_drafts = drafts; }

    // Nothing for an empty id; an empty draft removes the stored one.
    void save(const QString &conversationId, const MessageDraft &draft);
    // The stored draft when there is something in it.
    std::optional<MessageDraft> restore(const QString &conversationId) const;
    void clear(const QString &conversationId);
    // A message that could not be sent and has no field to go back to joins its conversation's
    // draft: its text before what the draft held, its memes first, the draft's reply target first.
    void keepUnsent(const QString &conversationId, const MessageDraft &unsent);

private:
    DraftService *m_drafts = nullptr;
};

} // namespace vintorra
