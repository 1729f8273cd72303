#include "presentation/providers/integration_bots_provider.h"

#include "core/utils/task.h"
#include "domain/use_cases/integration/load_commands_use_case.h"

#include <QDebug>
#include <QPointer>

namespace vintorra {

IntegrationBotsProvider::IntegrationBotsProvider(LoadCommandsUseCase &loadCommands, QObject *parent)
    : QObject(parent), m_loadCommands(loadCommands) {}

void IntegrationBotsProvider::loadCommands(const QString &spaceId, const QString &conversationId) {
    spawn(loadCommandsNow(spaceId, conversationId), "IntegrationBotsProvider.loadCommands");
}

QCoro::Task<> IntegrationBotsProvider::loadCommandsNow(QString spaceId, QString conversationId) {
    QPointer<IntegrationBotsProvider> self(this);
    const quint64 generation = ++m_commandsGeneration;
    m_loadingCommands = true;
    m_commandsError.reset();
    Q_EMIT commandsChanged();

    const Result<QList<SlashCommand>> result = co_await m_loadCommands.execute(spaceId, conversationId);
    if (!self || generation != m_commandsGeneration) co_return;
    if (result.isSuccess()) {
        m_commands = result.value();
    } else {
        m_commandsError = result.errorMessage();
        qDebug().noquote() << QStringLiteral("Failed to load slash commands: ") + *m_commandsError;
    }
    m_loadingCommands = false;
    Q_EMIT commandsChanged();
}

QCoro::Task<> IntegrationBotsProvider::resetForSignOut() {
    ++m_commandsGeneration;
    m_commands.clear();
    m_commandsError.reset();
    m_loadingCommands = false;
    Q_EMIT commandsChanged();
    co_return;
}

} // namespace vintorra
