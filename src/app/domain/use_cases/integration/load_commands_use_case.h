/*
 * Declares a coroutine that asks a borrowed repository for the commands of one conversation in a
 * space.
 */
#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_bot_repository.h"

namespace vintorra {

// The commands a conversation offers ("integration.commands.list").
class LoadCommandsUseCase {
public:
    explicit LoadCommandsUseCase(IntegrationBotRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<SlashCommand>>> execute(QString spaceId, QString conversationId);

private:
    // Held by reference, so it must outlive every pending execute.
    IntegrationBotRepository &m_repository;
};

} // namespace vintorra
