/*
 * Loads slash commands for a space and conversation; both ids reach the repository unaltered, in
 * that order.
 */
#include "domain/use_cases/integration/load_commands_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<SlashCommand>>> LoadCommandsUseCase::execute(QString spaceId, QString conversationId) {
    // The temporary lambda lives until this co_await finishes, so its references hold.
    co_return co_await guardResult<QList<SlashCommand>>(
        QStringLiteral("Ошибка загрузки команд: "), [&]() -> QCoro::Task<QList<SlashCommand>> {
            co_return co_await m_repository.listCommands(spaceId, conversationId);
        });
}

} // namespace vintorra
