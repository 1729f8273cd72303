#pragma once

#include "domain/entities/integration/bot_account.h"
#include "domain/entities/slash_command.h"
#include "presentation/providers/integrations/bot_list_model.h"
#include "presentation/providers/integrations/integration_state_provider.h"

#include <QHash>
#include <QList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class CreateBotUseCase;
class DeleteBotUseCase;
class IntegrationFrameDecoder;
class InviteBotToConversationUseCase;
class ListBotsUseCase;
class LoadCommandsUseCase;
class RegenerateBotTokenUseCase;
class UpdateBotUseCase;

// The use cases the bots holder runs.
struct BotUseCases {
    ListBotsUseCase &list;
    CreateBotUseCase &create;
    UpdateBotUseCase &update;
    DeleteBotUseCase &remove;
    RegenerateBotTokenUseCase &regenerateToken;
    InviteBotToConversationUseCase &invite;
};

// The bots of the space whose integrations were opened last, kept in step with the service's
// bot events from start-up on, and the changes made to them (IntegrationStateProvider's rules).
// Tokens never stay here: they go to the caller of create and regeneration and nowhere else.
//
// It also keeps, for the composers, the commands of each conversation written in, each list with its
// own flag and error, so a thread's composer and the main one never show each other's: a load
// replaces what the conversation's previous one brought, a failed one keeps its last good list, and
// one overtaken by a newer load of the same conversation brings nothing.
class IntegrationBotsProvider : public vintorra::IntegrationStateProvider {
    Q_OBJECT
    Q_PROPERTY(vintorra::BotListModel *botModel READ botModel CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)

public:
    QStringList entryNames() const override { return m_bots.names(); }
    IntegrationBotsProvider(BotUseCases useCases, LoadCommandsUseCase &loadCommands, IntegrationFrameDecoder *decoder,
                            QObject *parent = nullptr);

    const QList<BotAccount> &bots() const { return m_bots.all(); }
    BotListModel *botModel() { return &m_model; }
    bool isEmpty() const { return m_bots.all().isEmpty(); }
    // The listed bot with that id, else none.
    std::optional<BotAccount> botById(const QString &id) const;

    Q_INVOKABLE void loadBots(const QString &spaceId);
    QCoro::Task<> loadBotsNow(QString spaceId);
    QCoro::Task<std::optional<BotCreationResult>> createBot(BotDraft draft);
    QCoro::Task<std::optional<BotAccount>> updateBot(BotChanges changes);
    QCoro::Task<bool> deleteBot(QString botId, QString spaceId);
    QCoro::Task<std::optional<BotTokenRegenerationResult>> regenerateToken(QString botId, QString spaceId);
    QCoro::Task<bool> inviteBotToConversation(QString botId, QString conversationId, QString spaceId);

    QList<SlashCommand> commands(const QString &conversationId) const { return m_commands.value(conversationId).commands; }
    bool isLoadingCommands(const QString &conversationId) const { return m_commands.value(conversationId).loading; }
    std::optional<QString> commandsError(const QString &conversationId) const { return m_commands.value(conversationId).error; }
    // True when no conversation's commands are kept (after a sign-out).
    bool holdsNoCommands() const { return m_commands.isEmpty(); }
    // Starts a load without waiting for it.
    void loadCommands(const QString &spaceId, const QString &conversationId);
    QCoro::Task<> loadCommandsNow(QString spaceId, QString conversationId);

    QCoro::Task<> resetForSignOut() override;

Q_SIGNALS:
    // The conversation's command list, its loading flag or its error changed.
    void commandsChanged(const QString &conversationId);

protected:
    bool hasEntries() const override { return !m_bots.all().isEmpty(); }
    void clearEntries() override;

private:
    void onCreated(const BotAccount &bot);
    void onUpdated(const BotAccount &bot);
    void onDeleted(const QString &botId);

    BotUseCases m_useCases;
    LoadCommandsUseCase &m_loadCommands;
    IntegrationEntries<BotAccount> m_bots;
    BotListModel m_model;
    struct CommandList {
        QList<SlashCommand> commands;
        bool loading = false;
        std::optional<QString> error;
        quint64 generation = 0;  // of the newest load
    };
    QHash<QString, CommandList> m_commands;  // by conversation
    quint64 m_commandsGeneration = 0;
};

} // namespace vintorra
