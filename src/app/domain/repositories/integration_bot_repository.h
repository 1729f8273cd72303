#pragma once

#include "domain/entities/slash_command.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The bots of a space ("integration.bot." requests) and the commands a conversation offers. Each
// operation fails with a kind of ApiException. Only the command list is spoken yet; the bot
// administration joins this interface with its screens.
class IntegrationBotRepository {
public:
    virtual ~IntegrationBotRepository() = default;
    // The commands of the space's bots and the service's own, in the service's order.
    virtual QCoro::Task<QList<SlashCommand>> listCommands(QString spaceId, QString conversationId) = 0;
};

} // namespace vintorra
