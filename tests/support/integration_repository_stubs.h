#pragma once

#include "domain/repositories/integration_bot_repository.h"

#include <stdexcept>

namespace vintorra::testing {

// A bot repository whose every operation fails as a programming error; a test overrides the one it
// scripts.
struct StubIntegrationBotRepository : IntegrationBotRepository {
    [[noreturn]] static void unscripted() { throw std::logic_error("unscripted repository call"); }
    QCoro::Task<QList<SlashCommand>> listCommands(QString, QString) override { unscripted(); }
    QCoro::Task<QList<BotAccount>> listBots(QString) override { unscripted(); }
    QCoro::Task<BotCreationResult> createBot(BotDraft) override { unscripted(); }
    QCoro::Task<BotAccount> updateBot(BotChanges) override { unscripted(); }
    QCoro::Task<> deleteBot(QString, QString) override { unscripted(); }
    QCoro::Task<BotTokenRegenerationResult> regenerateToken(QString, QString) override { unscripted(); }
    QCoro::Task<> inviteBotToConversation(QString, QString, QString) override { unscripted(); }
};

} // namespace vintorra::testing
