/*
 * Carries out the message, read-mark, reaction and mention operations as coroutines that check
 * their input where a rule applies, then make one repository call under guardResult. A failed
 * check returns through invalid() and never reaches the repository, so its message carries no
 * prefix. Loading and syncing share loadMessages() and differ only in which fields of
 * MessagePageQuery they fill. The lambdas capture by reference, which relies on parameters and
 * locals staying in the coroutine frame while the call is awaited.
 */
#include "domain/use_cases/messages/message_use_cases.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

namespace {
// T has to be named by the caller, as the message alone does not determine it; with void it yields
// a failure for operations that return no value.
template <typename T>
Result<T> invalid(const char *message) {
    return Result<T>::failure(ValidationException(QString::fromUtf8(message)));
}
} // namespace

QCoro::Task<Result<QList<Message>>> LoadMessagesUseCase::execute(QString conversationId, std::optional<qint64> beforeMsgIndex,
                                                                 std::optional<qint64> aroundMsgIndex) {
    MessagePageQuery query;
    // Both bounds are copied as given, nullopt included. Nothing here stops a caller from setting
    // both, so pass at most one to get one of the documented pages.
    query.beforeMsgIndex = beforeMsgIndex;
    query.aroundMsgIndex = aroundMsgIndex;
    co_return co_await guardResult<QList<Message>>(QStringLiteral("Unexpected error loading messages: "),
                                                   [&] { return m_repository.loadMessages(conversationId, query); });
}

QCoro::Task<Result<QList<Message>>> SyncMessagesUseCase::execute(QString conversationId, qint64 afterMsgIndex, QString updatedSince) {
    MessagePageQuery query;
    // The index is always set here, which is what separates a sync from a plain page load.
    query.afterMsgIndex = afterMsgIndex;
    // An empty string must not be stored: it would count as a given time, whereas leaving the
    // field alone keeps its default.
    if (!updatedSince.isEmpty()) query.updatedSince = updatedSince;
    co_return co_await guardResult<QList<Message>>(QStringLiteral("Unexpected error syncing messages: "),
                                                   [&] { return m_repository.loadMessages(conversationId, query); });
}

QCoro::Task<Result<SendMessageResult>> SendMessageUseCase::execute(QString conversationId, QString text, OutgoingMessage extras) {
    // Blank text is fine as long as there is an attachment. Trimming is only for this test; the
    // text is sent with its blanks.
    if (text.trimmed().isEmpty() && extras.attachments.isEmpty())
        co_return invalid<SendMessageResult>("Message must contain either text or attachments");
    // size() counts UTF-16 units of the untrimmed text, so blanks count and an emoji outside the
    // basic plane counts as two: 2000 of them fit, 2001 make 4002 and are refused. The message
    // repeats the limit, so change both together.
    if (text.size() > kMaxTextLength) co_return invalid<SendMessageResult>("Message text is too long (max 4000 characters)");
    co_return co_await guardResult<SendMessageResult>(QStringLiteral("Unexpected error sending message: "),
                                                      [&] { return m_repository.sendMessage(conversationId, text, extras); });
}

QCoro::Task<Result<void>> EditMessageUseCase::execute(QString conversationId, QString messageId, QString text,
                                                      std::optional<QList<OutgoingAttachment>> attachments, bool attachmentsChanged,
                                                      QList<MentionDetail> mentionDetails) {
    // Blank text needs a new, non-empty attachment list together with attachmentsChanged. With ""
    // and one attachment but the flag false, the edit is refused, because the list does not count
    // as a change.
    if (text.trimmed().isEmpty() && (!attachmentsChanged || !attachments || attachments->isEmpty()))
        co_return invalid<void>("Сообщение должно содержать текст или вложения");
    // A missing list and an empty one look the same after this, so attachmentsChanged is sent
    // along to tell "not touched" from "all removed".
    const QList<OutgoingAttachment> list = attachments.value_or(QList<OutgoingAttachment>());
    // The empty prefix leaves the text of an unexpected error without any lead-in, as in
    // MarkMessageReadUseCase.
    co_return co_await guardResult<void>(QString(), [&] {
        return m_repository.editMessage(conversationId, messageId, text, list, attachmentsChanged, mentionDetails);
    });
}

// The id is not checked here; an empty one is passed to the repository.
QCoro::Task<Result<void>> DeleteMessageUseCase::execute(QString messageId) {
    co_return co_await guardResult<void>(QStringLiteral("Unexpected error deleting message: "),
                                         [&] { return m_repository.deleteMessage(messageId); });
}

// Neither the conversation id nor the index is checked, so the caller must supply an index that
// belongs to this conversation.
QCoro::Task<Result<void>> MarkMessageReadUseCase::execute(QString conversationId, qint64 msgIndex) {
    co_return co_await guardResult<void>(QString(), [&] { return m_repository.markAsRead(conversationId, msgIndex); });
}

QCoro::Task<Result<void>> MarkMentionReadUseCase::execute(QString messageId) {
    co_return co_await guardResult<void>(QStringLiteral("Unexpected error marking mention as read: "),
                                         [&] { return m_repository.markMentionRead(messageId); });
}

QCoro::Task<Result<void>> MarkAttentionSeenUseCase::execute(QString conversationId) {
    // An empty id is refused here, unlike in the two read marks above, which pass theirs on.
    if (conversationId.isEmpty()) co_return invalid<void>("Conversation ID is required");
    co_return co_await guardResult<void>(QStringLiteral("Unexpected error marking attention as seen: "),
                                         [&] { return m_repository.markAttentionSeen(conversationId); });
}

// Both parts are needed to identify a reaction. The Result holds the list of summaries the
// repository returns, so the caller can replace what it shows instead of working out the change.
QCoro::Task<Result<QList<ReactionSummary>>> ToggleReactionUseCase::execute(QString messageId, QString reactionKey) {
    if (messageId.isEmpty()) co_return invalid<QList<ReactionSummary>>("Message ID is required");
    if (reactionKey.isEmpty()) co_return invalid<QList<ReactionSummary>>("Reaction key is required");
    co_return co_await guardResult<QList<ReactionSummary>>(QStringLiteral("Unexpected error toggling reaction: "),
                                                           [&] { return m_repository.toggleReaction(messageId, reactionKey); });
}

QCoro::Task<Result<QList<ReactionSummary>>> GetMessageReactionsUseCase::execute(QString messageId) {
    if (messageId.isEmpty()) co_return invalid<QList<ReactionSummary>>("Message ID is required");
    co_return co_await guardResult<QList<ReactionSummary>>(QStringLiteral("Unexpected error loading reactions: "),
                                                           [&] { return m_repository.getMessageReactions(messageId); });
}

QCoro::Task<Result<ReactionsByMessage>> GetMessageReactionsBatchUseCase::execute(QString conversationId, QStringList messageIds) {
    // Nothing to look up counts as success with an empty map, so callers need no special case for
    // a conversation without loaded messages.
    if (messageIds.isEmpty()) co_return Result<ReactionsByMessage>::success({});
    co_return co_await guardResult<ReactionsByMessage>(QStringLiteral("Unexpected error loading reactions batch: "), [&] {
        return m_repository.getMessageReactionsBatch(conversationId, messageIds);
    });
}

// Presets belong to a space, so the space id is the only input and must be given.
QCoro::Task<Result<QList<ReactionPreset>>> GetReactionPresetsUseCase::execute(QString spaceId) {
    if (spaceId.isEmpty()) co_return invalid<QList<ReactionPreset>>("Space ID is required");
    co_return co_await guardResult<QList<ReactionPreset>>(QStringLiteral("Unexpected error loading reaction presets: "),
                                                          [&] { return m_repository.getReactionPresets(spaceId); });
}

QCoro::Task<Result<ReactionPreset>> UpsertReactionPresetUseCase::execute(QString spaceId, ReactionPreset preset) {
    if (spaceId.isEmpty()) co_return invalid<ReactionPreset>("Space ID is required");
    // Key and value are both mandatory, and each has its own message; other fields of the preset
    // are not checked. On success, use the returned preset, as it is the repository's answer
    // rather than the argument.
    if (preset.reactionKey.isEmpty()) co_return invalid<ReactionPreset>("Reaction key is required");
    if (preset.reactionValue.isEmpty()) co_return invalid<ReactionPreset>("Reaction value (emoji) is required");
    co_return co_await guardResult<ReactionPreset>(QStringLiteral("Unexpected error upserting preset: "),
                                                   [&] { return m_repository.upsertReactionPreset(spaceId, preset); });
}

// Nothing is refused here: a missing conversation, an empty query and an empty space id all reach
// the repository as given.
QCoro::Task<Result<QList<MentionTarget>>> SearchMentionsUseCase::execute(std::optional<QString> conversationId, QString query,
                                                                        QString spaceId) {
    co_return co_await guardResult<QList<MentionTarget>>(QStringLiteral("Unexpected error searching mentions: "), [&] {
        return m_repository.searchMentions(conversationId, query, spaceId);
    });
}

} // namespace vintorra
