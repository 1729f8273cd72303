#pragma once

#include "core/session/session_scoped.h"
#include "domain/entities/slash_command.h"

#include <QList>
#include <QObject>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class LoadCommandsUseCase;

// The bots of the current space and, for the composer, the commands of the conversation being
// written in. One command list per holder: a load replaces what the previous one brought, whatever
// space and conversation it was for. A failed load keeps the last good list and tells only its
// error text. Only the latest load counts: one overtaken by a newer load (another conversation
// opened meanwhile) brings nothing, so the list always belongs to the last request. The bot
// administration joins this holder with its screens. A sign-out forgets the list and drops the
// outcome of loads still running.
class IntegrationBotsProvider : public QObject, public SessionScoped {
    Q_OBJECT

public:
    explicit IntegrationBotsProvider(LoadCommandsUseCase &loadCommands, QObject *parent = nullptr);

    const QList<SlashCommand> &commands() const { return m_commands; }
    bool isLoadingCommands() const { return m_loadingCommands; }
    const std::optional<QString> &commandsError() const { return m_commandsError; }

    // Starts a load without waiting for it.
    void loadCommands(const QString &spaceId, const QString &conversationId);
    QCoro::Task<> loadCommandsNow(QString spaceId, QString conversationId);

    QCoro::Task<> resetForSignOut() override;

Q_SIGNALS:
    // The command list, its loading flag or its error changed.
    void commandsChanged();

private:
    LoadCommandsUseCase &m_loadCommands;
    QList<SlashCommand> m_commands;
    bool m_loadingCommands = false;
    std::optional<QString> m_commandsError;
    quint64 m_commandsGeneration = 0;
};

} // namespace vintorra
