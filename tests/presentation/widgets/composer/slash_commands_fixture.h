#pragma once

#include "integration_holders.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vintorra::testing {

inline const QString kCommandList = QStringLiteral("integration.commands.list");

// The bots holder the composer takes its commands from, over the real repository and use case,
// answered by the test's scripted client.
struct ScriptedCommands {
    IntegrationUseCaseSet useCases;
    IntegrationBotsProvider bots{useCases.bots(), useCases.loadCommands, nullptr};

    ScriptedCommands(FakeWebSocketClient &client, const ApiLogger &logger) : useCases(client, logger) {}

    static QJsonObject command(const QString &trigger, const QString &description, bool builtin = false,
                               const QString &hint = {}) {
        QJsonObject c{{"trigger", trigger}, {"description", description}, {"is_builtin", builtin}};
        if (!hint.isEmpty()) c.insert("usage_hint", hint);
        return c;
    }
    static QJsonObject reply(const QJsonArray &commands) { return {{"commands", commands}}; }
};

} // namespace vintorra::testing
