/*
 * Sends a button click or a submitted modal form to the repository, and both give the same
 * response type. Each first refuses blank required fields with a failed Result, then awaits the
 * call under guardResult.
 */
#include "domain/use_cases/integration/interactive_use_cases.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<ButtonClickResponse>> ClickInteractiveElementUseCase::execute(ButtonClickRequest request) {
    // The table points into the request, which lives in this coroutine's frame. Its order decides
    // the message: with both the space and action ids blank, "space_id is required" is returned.
    const std::pair<const QString *, const char *> required[] = {
        {&request.spaceId, "space_id is required"},
        {&request.conversationId, "conversation_id is required"},
        {&request.messageId, "message_id is required"},
        {&request.actionId, "action_id is required"},
        {&request.signedToken, "signed_token is required"},
    };
    for (const auto &[field, message] : required)
        if (field->trimmed().isEmpty())
            co_return Result<ButtonClickResponse>::failure(ValidationException(QString::fromUtf8(message)));
    co_return co_await guardResult<ButtonClickResponse>(
        QStringLiteral("Ошибка выполнения действия: "),
        [&]() -> QCoro::Task<ButtonClickResponse> { co_return co_await m_repository.clickButton(request); });
}

// Only the token is checked; the other fields of the form go on unexamined, and the token is sent
// untrimmed.
QCoro::Task<Result<ButtonClickResponse>> SubmitInteractiveModalUseCase::execute(ModalSubmitRequest request) {
    if (request.token.trimmed().isEmpty())
        co_return Result<ButtonClickResponse>::failure(ValidationException(QStringLiteral("modal token is required")));
    co_return co_await guardResult<ButtonClickResponse>(
        QStringLiteral("Ошибка отправки формы: "),
        [&]() -> QCoro::Task<ButtonClickResponse> { co_return co_await m_repository.submitModal(request); });
}

} // namespace vintorra
