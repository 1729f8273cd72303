#pragma once

#include "core/config/api_config.h"
#include "core/logging/api_logger.h"
#include "data/repositories/integration_bot_repository_impl.h"
#include "domain/use_cases/integration/load_commands_use_case.h"
#include "presentation/providers/integration_bots_provider.h"

#include "fake_websocket_client.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vintorra::testing {

inline const QString kCommandList = QStringLiteral("integration.commands.list");

// The bots holder the composer takes its commands from, over the real repository and use case,
// answered by the test's scripted client.
struct ScriptedCommands {
    ApiConfig config;
    IntegrationBotRepositoryImpl repo;
    LoadCommandsUseCase load{repo};
    IntegrationBotsProvider bots{load};

    ScriptedCommands(FakeWebSocketClient &client, const ApiLogger &logger) : repo(client, config, logger) {}

    static QJsonObject command(const QString &trigger, const QString &description, bool builtin = false,
                               const QString &hint = {}) {
        QJsonObject c{{"trigger", trigger}, {"description", description}, {"is_builtin", builtin}};
        if (!hint.isEmpty()) c.insert("usage_hint", hint);
        return c;
    }
    static QJsonObject reply(const QJsonArray &commands) { return {{"commands", commands}}; }
};

} // namespace vintorra::testing
